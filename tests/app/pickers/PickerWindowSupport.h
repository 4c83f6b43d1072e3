#pragma once

#include "shell/GlobalService.h"
#include "shell/ZVPanelPresenter.h"

#include "TestSupport.h"

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

class PDFAnnotation;
class PDFContents;
class PDFWindowController;
class ZVPDFView;

namespace pickertest {

using zvtest::drainEvents;

// Answers open panels with scripted URLs (empty: cancelled).
class ScriptedOpenPanels : public ZVPanelPresenter {
public:
    ScriptedOpenPanels();
    ~ScriptedOpenPanels() override;
    QUrl runOpenPanel(const ZVFilePanel& panel) override;
    QUrl runSavePanel(const ZVFilePanel&) override { return {}; }

    std::deque<QUrl> answers;
    int requests = 0;

private:
    ZVPanelPresenter* m_previous;
};

// A real document window, shown, with a document tab on a copy of a fixture and a toolbar
// button of its own to show pickers from, as the window's bars do. Settings and files live in
// the test's own folder; every window is gone afterwards.
class PickerWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of the fixture `fixture` in the test's folder, under `name`.
    QString copyFixture(const QString& fixture, const QString& name);
    QString folder() const { return m_dir->path(); }

    // Adds an annotation of `type` ("Circle", "Line", "FreeText", "Text", "Square", "Ink") as
    // the engine makes one with the tool, on page 0, and selects it.
    std::shared_ptr<PDFAnnotation> addSelected(const QString& type, const QRectF& bounds = QRectF(100, 100, 120, 60));
    // Writes the selected view's document back to its file through the saving service.
    bool save();
    // What qpdf sees of the file's only annotation of `subtype` on page 0 ("/Circle").
    QJsonObject savedAnnotation(const QString& subtype);

    PDFWindowController* window = nullptr;
    PDFContents* contents = nullptr;
    ZVPDFView* view = nullptr;
    QToolButton* button = nullptr;
    QString path;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<GlobalService> m_service;
};

} // namespace pickertest
