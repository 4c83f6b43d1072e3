#include "shell/ClosingSaves.h"

#include "document/PDFSavingService.h"
#include "document/ZVAlertPresenter.h"
#include "document/ZVDocument.h"
#include "foundation/FileNames.h"
#include "shell/GlobalService.h"
#include "shell/ZVPanelPresenter.h"
#include "shell/ZVSavingWindow.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

enum class WaitEnd { saved, keptOpen, quitAnyway };

QString fileName(const QUrl& url)
{
    return url.isLocalFile() ? FileNames::displayedFileName(QFileInfo(FileNames::pathFromFileURL(url)).fileName())
                             : url.toDisplayString();
}

// Turns the event loop until the service holds no task of the document. A save that ends soon
// ends before the user could do anything else: the windows' input waits until then. One that
// takes longer shows what it writes, in a window that holds the others' input, with a way out.
WaitEnd waitForSaves(PDFSavingService& saver, const std::shared_ptr<ZVDocument>& document)
{
    const auto pending = [&] { return saver.hasTaskFor(document.get()); };
    if (!pending())
        return WaitEnd::saved;
    QEventLoop loop;
    const auto quitWhenDone = [&] {
        if (!pending())
            loop.quit();
    };
    // Queued: the service has finished with the task by the time this runs.
    QObject::connect(&saver, &PDFSavingService::taskDidFinish, &loop, quitWhenDone, Qt::QueuedConnection);
    QTimer::singleShot(GlobalService::kSavingWindowDelay, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!pending())
        return WaitEnd::saved;

    GlobalService* global = GlobalService::shared();
    const bool quitting = global && global->isTerminating();
    WaitEnd end = WaitEnd::saved;
    ZVSavingWindow window(nullptr, quitting ? ZVSavingWindow::Purpose::quit : ZVSavingWindow::Purpose::closeTab);
    window.setWindowModality(Qt::ApplicationModal);
    window.setFileNames({fileName(document->fileURL())});
    QObject::connect(&window, &ZVSavingWindow::quitAnywayRequested, &loop, [&] {
        end = WaitEnd::quitAnyway;
        loop.quit();
        if (QPointer<GlobalService> service = GlobalService::shared())
            service->quitAnyway();
    });
    QObject::connect(&window, &ZVSavingWindow::keepOpenRequested, &loop, [&] {
        end = WaitEnd::keptOpen;
        loop.quit();
    });
    // Closed by the user: the wait goes on, and the window comes back after a while, as the only
    // way out of a write that does not end.
    QTimer comeBack;
    comeBack.setInterval(GlobalService::kSavingWindowDelay);
    QObject::connect(&comeBack, &QTimer::timeout, &window, [&window] {
        if (!window.isVisible())
            window.show();
    });
    comeBack.start();
    window.show();
    window.raise();
    loop.exec();
    return pending() ? end : WaitEnd::saved;
}

QUrl chooseOtherFile(const ZVDocument& document)
{
    ZVFilePanel panel;
    panel.allowedFileTypes = {QStringLiteral("pdf"), QStringLiteral("PDF")};
    const QUrl url = document.fileURL();
    panel.nameFieldStringValue =
        url.isLocalFile() ? FileNames::displayedFileName(QFileInfo(FileNames::pathFromFileURL(url)).completeBaseName())
                          : QStringLiteral("Untitled");
    return ZVPanelPresenter::current().runSavePanel(panel);
}

bool saveOne(PDFSavingService& saver, const std::shared_ptr<ZVDocument>& document)
{
    for (;;) {
        if (document->numberOfChanges() <= 0 && !saver.hasTaskFor(document.get()))
            return true;
        saver.beginAwaiting(document.get());
        const bool queued = document->numberOfChanges() <= 0 || document->save();
        if (!queued) {
            saver.endAwaiting(document.get());
            // Nothing takes it (a document without a file has been asked for one already): it
            // closes as it always did, handed over as its view lets it go.
            return true;
        }
        const WaitEnd end = waitForSaves(saver, document);
        const ZVSaveFailure failure = saver.endAwaiting(document.get());
        if (end != WaitEnd::saved)
            return false;
        if (!failure)
            // Changes that came back without a failure were not written because another
            // program changed the file: the question about it follows, with the tab still there.
            return document->numberOfChanges() <= 0;
        switch (ClosingSaves::answerFailedSave(document, failure)) {
        case ClosingSaves::FailureAnswer::savingElsewhere:
            break;
        case ClosingSaves::FailureAnswer::dropped:
            return true;
        case ClosingSaves::FailureAnswer::cancelled:
            return false;
        }
    }
}

} // namespace

ClosingSaves::FailureAnswer ClosingSaves::answerFailedSave(const std::shared_ptr<ZVDocument>& document,
                                                           const ZVSaveFailure& failure)
{
    ZVAlert alert;
    alert.style = ZVAlert::Style::critical;
    alert.messageText = failure.headline(fileName(document->fileURL()));
    // Another file would be refused the same way: only keeping the changes open or dropping them
    // is left.
    if (failure.isDocumentUnwritable()) {
        alert.informativeText = failure.text()
                                + QStringLiteral("\n\nCancel keeps it open with the changes; Don't Save closes it "
                                                 "without the changes made here.");
        alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
        alert.escapeButton = 0;
        if (ZVAlertPresenter::current().runModal(alert) != 1)
            return FailureAnswer::cancelled;
        document->setNumberOfChanges(0);
        return FailureAnswer::dropped;
    }
    alert.informativeText =
        failure.text()
        + QStringLiteral("\n\nSave As\u2026 writes it into another file; Cancel keeps it open; Don't Save "
                         "closes it without the changes made here.");
    // In the order of the question asked before closing a changed document.
    alert.buttons = {QStringLiteral("Save As\u2026"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
    alert.escapeButton = 1;
    switch (ZVAlertPresenter::current().runModal(alert)) {
    case 0: {
        const QUrl chosen = chooseOtherFile(*document);
        if (chosen.isEmpty() || !document->saveAs(chosen))
            return FailureAnswer::cancelled;
        return FailureAnswer::savingElsewhere;
    }
    case 2:
        document->setNumberOfChanges(0);
        return FailureAnswer::dropped;
    default:
        // Cancel, Escape, the alert's close button: only an explicit choice drops changes.
        return FailureAnswer::cancelled;
    }
}

bool ClosingSaves::saveBeforeClosing(const std::vector<std::shared_ptr<ZVDocument>>& documents)
{
    PDFSavingService& saver = PDFSavingService::shared();
    return std::ranges::all_of(documents, [&](const auto& document) { return !document || saveOne(saver, document); });
}
