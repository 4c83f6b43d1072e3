#pragma once

#include "shell/GlobalService.h"
#include "shell/ZVPanelPresenter.h"

#include "TestSupport.h"
#include "app/NotificationLog.h"
#include "app/ScriptedAlerts.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

class PDFWindowController;

namespace shelltest {

using zvtest::drainEvents;

using zvtest::NotificationLog;
using zvtest::ScriptedAlerts;

// The title of the frontmost window's selected tab; empty when there is none.
QString frontmostSelectedTitle();

// Answers open and save panels with scripted URLs (empty: cancelled) and records the requests.
class ScriptedPanels : public ZVPanelPresenter {
public:
    ScriptedPanels();
    ~ScriptedPanels() override;
    QUrl runOpenPanel(const ZVFilePanel& panel) override;
    QUrl runSavePanel(const ZVFilePanel& panel) override;

    std::deque<QUrl> answers;
    std::vector<ZVFilePanel> openRequests;
    std::vector<ZVFilePanel> saveRequests;

private:
    ZVPanelPresenter* m_previous;
};

// Each test gets its own settings folder, its own application delegate (with launch steps
// that do nothing but say what ran) and its own files; every window is gone afterwards.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A readable PDF copied into the test's folder under `name`.
    QString pdfFile(const QString& name);
    QUrl pdfURL(const QString& name) { return QUrl::fromLocalFile(pdfFile(name)); }
    // The fixture `fixture` copied into the test's folder under `name`.
    QUrl fixtureCopy(const QString& fixture, const QString& name)
    {
        return QUrl::fromLocalFile(zvtest::copyFixture(fixture, folder(), name));
    }
    QString folder() const { return m_dir->path(); }
    // A new document window, shown.
    static PDFWindowController* newWindow();

    static GlobalService::LaunchServices recordingServices(QStringList* log);
    // Closes every window, answering "Don't Save" to any prompt.
    static void closeAllWindows();
    static QVariantList storedWindowList();
    static QStringList tabTitles(PDFWindowController* controller);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<GlobalService> service;
    QStringList launchLog;
    int quitCount = 0;
};

} // namespace shelltest
