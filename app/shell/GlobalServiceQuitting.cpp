// Quitting: the other windows closed first, the window list written once (and put back when a
// window calls the quit off), the documents with unsaved changes written and waited for, and the
// "Saving…" window a long wait shows.

#include "shell/GlobalService.h"

#include "document/PDFSavingService.h"
#include "document/ZVDefaults.h"
#include "document/ZVDocument.h"
#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"
#include "shell/ClosingSaves.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/ZVSavingWindow.h"
#include "tabwin/TabStripModel.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

GlobalService::TerminateReply GlobalService::applicationShouldTerminate()
{
    // A request made while a save prompt of this one is open (a signal, the menu) is the same
    // request: this one goes on when the prompt is answered.
    if (m_answeringTerminate)
        return TerminateReply::terminateCancel;
    QScopedValueRollback answering(m_answeringTerminate, true);
    const ClosingScope closing;
    m_fileArrivedDuringQuit = false;
    // A file handed over while the last window was asking about its changes is waiting to
    // open: the closing of that window is no reason to end the program.
    if (!m_heldFiles.isEmpty()) {
        cancelTermination();
        return TerminateReply::terminateCancel;
    }

    const bool isRetry = m_isTerminating;
    m_isTerminating = true;
    closeAuxiliaryWindows();

    if (!PDFWindowController::all().isEmpty()) {
        // Written before any window closes, so the list holds every window and tab.
        if (!isRetry) {
            m_windowListBeforeQuit =
                UserDefaults::standard().value(QString::fromLatin1(ZVDefaults::LastOpenedWindowsKey));
            saveLastOpenedWindows();
        }
        // The user keeps working: the list goes back to what it said before this quit, and the
        // windows the quit has closed are written with the next change.
        const auto callOff = [this] {
            if (m_windowListBeforeQuit) {
                const QString key = QString::fromLatin1(ZVDefaults::LastOpenedWindowsKey);
                if (m_windowListBeforeQuit->isValid())
                    UserDefaults::standard().setValue(key, *m_windowListBeforeQuit);
                else
                    UserDefaults::standard().removeValue(key);
            }
            cancelTermination();
            setOpenedWindowsChanged(true);
        };
        switch (saveBeforeClosingWindows()) {
        case QuitSaves::pending:
            waitForSaves();
            return TerminateReply::terminateCancel;
        case QuitSaves::cancelled:
            callOff();
            return TerminateReply::terminateCancel;
        case QuitSaves::done:
            break;
        }
        m_isClosingWindowByUser = false;
        for (QPointer<PDFWindowController> controller : PDFWindowController::all()) {
            if (!controller || controller->isClosed())
                continue;
            if (!controller->close()) {
                // A window waiting for its saves was left by "Quit Anyway": the program ends.
                if (m_quittingAnyway)
                    return TerminateReply::terminateCancel;
                callOff();
                return TerminateReply::terminateCancel;
            }
            // The user asked for a file while a window asked about its changes: they want to
            // go on working, so the windows left stay and the file opens once this is over.
            if (m_fileArrivedDuringQuit) {
                cancelTermination();
                return TerminateReply::terminateCancel;
            }
        }
        m_isClosingWindowByUser = true;
    }

    if (m_pendingSaves() > 0) {
        waitForSaves();
        return TerminateReply::terminateCancel;
    }
    endQuitSaves();
    stopWaitingForSaves();
    return TerminateReply::terminateNow;
}

GlobalService::QuitSaves GlobalService::saveBeforeClosingWindows()
{
    PDFSavingService& saver = PDFSavingService::shared();
    for (PDFWindowController* controller : PDFWindowController::all()) {
        if (!controller || controller->isClosed())
            continue;
        TabStripModel* model = controller->tabStripModel();
        for (int i = 0; i < model->count(); ++i) {
            auto* contents = qobject_cast<PDFContents*>(model->getTabContentsAtIndex(i));
            if (!contents)
                continue;
            for (const auto& document : contents->documentsToSaveWithoutAsking()) {
                if (std::ranges::any_of(m_quitSaves, [&](const QuitSave& save) { return save.document == document; }))
                    continue;
                saver.beginAwaiting(document.get());
                m_quitSaves.push_back({document, false});
            }
        }
    }
    bool pending = false;
    for (QuitSave& save : m_quitSaves) {
        ZVDocument& document = *save.document;
        if (saver.hasTaskFor(&document)) {
            pending = true;
            continue;
        }
        // A failed save is asked about once it has given up: the window it is in shows it.
        if (const ZVSaveFailure failure = saver.endAwaiting(&document); failure) {
            saver.beginAwaiting(&document);
            if (m_savingWindow)
                m_savingWindow->close();
            selectTabShowing(&document);
            switch (ClosingSaves::answerFailedSave(save.document, failure)) {
            case ClosingSaves::FailureAnswer::savingElsewhere:
                pending = true;
                continue;
            case ClosingSaves::FailureAnswer::dropped:
                continue;
            case ClosingSaves::FailureAnswer::cancelled:
                return QuitSaves::cancelled;
            }
        }
        saver.beginAwaiting(&document);
        if (document.numberOfChanges() <= 0)
            continue;
        // Changes came back without a save that gave up (another program changed the file; its
        // question follows): the user decides, with the window still there.
        if (save.queued)
            return QuitSaves::cancelled;
        save.queued = true;
        if (document.save())
            pending = true;
    }
    return pending ? QuitSaves::pending : QuitSaves::done;
}

void GlobalService::endQuitSaves()
{
    PDFSavingService& saver = PDFSavingService::shared();
    for (const QuitSave& save : std::exchange(m_quitSaves, {}))
        saver.endAwaiting(save.document.get());
}

void GlobalService::selectTabShowing(const ZVDocument* document)
{
    for (PDFWindowController* controller : PDFWindowController::all()) {
        TabStripModel* model = controller->tabStripModel();
        for (int i = 0; i < model->count(); ++i)
            if (auto* contents = qobject_cast<PDFContents*>(model->getTabContentsAtIndex(i));
                contents && contents->showsDocument(document)) {
                model->selectTabContentsAt(i, true);
                controller->makeKeyAndOrderFront();
                return;
            }
    }
}

void GlobalService::waitForSaves()
{
    if (!m_waitingForSaves.isValid())
        m_waitingForSaves.start();
    // A write that does not end would hold the program for ever; after a while the user sees
    // what it waits for and may leave.
    if (m_waitingForSaves.elapsed() >= kSavingWindowDelay) {
        if (!m_savingWindow) {
            m_savingWindow = new ZVSavingWindow;
            m_savingWindow->setAttribute(Qt::WA_DeleteOnClose);
            connect(m_savingWindow, &ZVSavingWindow::quitAnywayRequested, this, &GlobalService::quitAnyway);
            // Closed by the user: the wait goes on, and the window comes back after a while
            // rather than at the next retry, since no other window is left to quit from.
            connect(m_savingWindow, &QObject::destroyed, this, [this] {
                if (m_waitingForSaves.isValid())
                    m_waitingForSaves.restart();
            });
        }
        m_savingWindow->setFileNames(m_pendingSaveNames());
        m_savingWindow->show();
        m_savingWindow->raise();
    }
    if (m_terminateRetryPlanned)
        return;
    m_terminateRetryPlanned = true;
    const quint64 generation = m_terminateGeneration;
    MainQueue::after(
        std::chrono::milliseconds(kTerminateRetryDelay),
        [this, generation] {
            if (generation != m_terminateGeneration)
                return;
            m_terminateRetryPlanned = false;
            terminate();
        },
        this);
}

void GlobalService::stopWaitingForSaves()
{
    m_waitingForSaves.invalidate();
    m_windowListBeforeQuit.reset();
    if (m_savingWindow)
        m_savingWindow->close();
}

void GlobalService::quitAnyway()
{
    if (!m_isTerminating)
        return;
    m_quittingAnyway = true;
    ++m_terminateGeneration;
    m_terminateRetryPlanned = false;
    stopWaitingForSaves();
    if (m_quit)
        m_quit();
}

void GlobalService::closeAuxiliaryWindows()
{
    // The program's other windows (about, preferences, pickers) go first; document windows
    // close with their prompts, and the window that shows a long wait stays.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget == m_savingWindow || qobject_cast<QMenu*>(widget) || widget->isModal())
            continue;
        if (qobject_cast<QMainWindow*>(widget) && PDFWindowController::fromView(widget))
            continue;
        widget->close();
    }
}

void GlobalService::cancelTermination()
{
    endQuitSaves();
    m_fileArrivedDuringQuit = false;
    m_isTerminating = false;
    m_isClosingWindowByUser = true;
    m_terminateRetryPlanned = false;
    ++m_terminateGeneration;
    stopWaitingForSaves();
}

void GlobalService::terminate()
{
    if (applicationShouldTerminate() == TerminateReply::terminateNow && m_quit)
        m_quit();
}

void GlobalService::onLastWindowClosed()
{
    // A quit under way closed it and finishes by itself.
    if (m_isTerminating)
        return;
    if (applicationShouldTerminateAfterLastWindowClosed())
        terminate();
}
