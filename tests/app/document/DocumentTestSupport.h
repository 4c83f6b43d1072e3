#pragma once

#include "document/ZVDocument.h"
#include "document/ZVDocumentNotifications.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFPage.h"

#include "TestSupport.h"
#include "app/NotificationLog.h"
#include "app/RecordingSaver.h"
#include "app/ScriptedAlerts.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace documenttest {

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

// The document's notification names, for a NotificationLog of them.
inline const QStringList kDocumentNotifications = {PDFView_DocumentAnnDidChange, PDFView_DocumentPageDidChange,
                                                   PDFView_URLDidChange};

using zvtest::NotificationLog;
using zvtest::RecordingSaver;
using zvtest::ScriptedAlerts;

// The folder for a test's files, on a file system that keeps extended attributes.
std::unique_ptr<QTemporaryDir> makeTempDir();
using zvtest::copyFixture;

using zvtest::AsOrdinaryUser;

// Waits up to `timeoutMs` for `condition`, turning the event loop.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);

} // namespace documenttest
