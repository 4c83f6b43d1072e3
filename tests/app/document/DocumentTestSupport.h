#pragma once

#include "document/ZVAlertPresenter.h"
#include "document/ZVDocument.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFPage.h"

#include "TestSupport.h"
#include "app/RecordingSaver.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace doctest {

// Stands in for the application's PDF view: the delegate of the documents it shows and the
// object of their notifications. Its pages are TestPage objects, so a test can see that the
// delegate was in force when a page was made.
class FakeView : public QObject, public ZVDocumentViewDelegate {
public:
    QObject* documentView() override { return this; }
    std::shared_ptr<PDFPage> makePage() override;
    int pagesMade = 0;
};

// A delegate that is no view (as the pages editor's).
class PlainDelegate : public QObject, public PDFDocumentDelegate {};

class TestPage : public PDFPage {};

// Everything posted under the document's notification names, by anyone, in order.
class NotificationLog : public QObject {
public:
    NotificationLog();
    ~NotificationLog() override;

    struct Entry {
        QString name;
        QObject* object = nullptr;
        QVariantMap userInfo;
    };
    std::vector<Entry> entries;

    QStringList names() const;
    void clear() { entries.clear(); }
};

// Records alerts instead of showing them, for as long as it lives.
class RecordingAlerts : public ZVAlertPresenter {
public:
    RecordingAlerts();
    ~RecordingAlerts() override;
    int runModal(const ZVAlert& alert) override;

    std::vector<ZVAlert> shown;

private:
    ZVAlertPresenter* m_previous = nullptr;
};

using zvtest::RecordingSaver;

// The folder for a test's files, on a file system that keeps extended attributes.
std::unique_ptr<QTemporaryDir> makeTempDir();
using zvtest::copyFixture;

using zvtest::AsOrdinaryUser;

// Waits up to `timeoutMs` for `condition`, turning the event loop.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);

} // namespace doctest
