// A document tab from its creation to its end: following the primary view's document (URL,
// title, table of contents, pages editing for a new document), the close question, and letting
// the documents go so that changed ones are saved.

#include "shell/PDFContents.h"

#include "VQNotificationCenter.h"
#include "document/PDFSavingService.h"
#include "document/ZVAlertPresenter.h"
#include "document/ZVBookmarkLoading.h"
#include "document/ZVDefaults.h"
#include "document/ZVFileChangePrompt.h"
#include "foundation/MainQueue.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pdfview/ZVPDFView.h"
#include "shell/ClosingSaves.h"
#include "shell/bars/PDFContentsConainer.h"
#include "shell/GlobalService.h"
#include "shell/ZVPanelPresenter.h"
#include "tabwin/TabURL.h"

#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

QString documentName(const QUrl& url)
{
    return url.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(url.path()).completeBaseName();
}

std::shared_ptr<ZVDocument> documentOf(const ZVPDFView* view)
{
    return view ? view->zvDocument() : nullptr;
}

} // namespace

void PDFContents::observeViews()
{
    // Both views are observed for their document changes: which of them is the primary one is
    // decided when the notification arrives, so after a swap the tab follows its new primary
    // view.
    for (ZVPDFView* view : {m_primaryPDFView.data(), m_secondaryPDFView.data()}) {
        VQNotificationCenter::addObserver(this, &PDFContents::onPDFDocumentChanged,
                                          QString::fromLatin1(PDFViewDocumentChangedNotification), view);
        for (const QString& name :
             {PDFView_DocumentAnnDidChange, PDFView_DocumentPageDidChange, PDFView_DocumentOutlineDidChange})
            VQNotificationCenter::addObserver(this, &PDFContents::onPDFDocumentContentChanged, name, view);
        VQNotificationCenter::addObserver(this, &PDFContents::onPDFDocumentURLChanged, PDFView_URLDidChange, view);
    }
}

void PDFContents::onPDFDocumentChanged(const Notification& notification)
{
    auto* view = qobject_cast<ZVPDFView*>(notification.object);
    if (!view || view != m_primaryPDFView)
        return;
    updateURL();
    updateTitle();

    const auto document = view->document();
    if (m_splitMode == PDFSplitViewMode::none) {
        // Choosing the sidebar tab shows the sidebar.
        const auto zvDocument = view->zvDocument();
        const bool hasContents = zvDocument ? ZVHasTableOfContents(*zvDocument) : document && document->hasOutline();
        if (hasContents || ZVDefaults::alwaysShowSidebar())
            setSidebarMode(PDFSidebarMode::toc);
        else
            setIsSidebarHidden(true);
    }
    // A new document opens in the pages editor.
    if (document && view->zvDocument() && view->zvDocument()->fileURL().isEmpty())
        setIsPagesEditingMode(true);
}

void PDFContents::onPDFDocumentContentChanged()
{
    updateTitle();
}

void PDFContents::onPDFDocumentURLChanged()
{
    // A document saved into another file keeps its pages: no new document arrives, so the tab's
    // file (its tooltip, and what a later open of that file finds) is taken here. A view without
    // a document (its file unread, or unreadable) keeps the file the tab was made with.
    if (documentOf(m_primaryPDFView))
        updateURL();
    updateTitle();
}

void PDFContents::updateURL()
{
    const auto document = documentOf(m_primaryPDFView);
    const QUrl file = document ? document->fileURL() : QUrl();
    // A view still waiting for its file keeps the URL the tab was made with.
    if (!document && m_primaryPDFView && !m_primaryPDFView->pendingURL().isEmpty())
        return;
    setUrl(file.isEmpty() ? QString() : file.toString(QUrl::FullyEncoded));
}

void PDFContents::updateTitle()
{
    const bool changed = numberOfChanges(Pane::primary) > 0 || numberOfChanges(Pane::secondary) > 0;
    const QString name = m_primaryPDFView ? m_primaryPDFView->title() : documentName(QUrl());
    setTitle((changed ? QStringLiteral("* ") : QString()) + name);
}

// ---- Documents of the panes --------------------------------------------------------------

QUrl PDFContents::paneURL(Pane pane) const
{
    const ZVPDFView* view = pdfView(pane);
    return view ? view->fileURL().adjusted(QUrl::RemoveFragment) : QUrl();
}

void PDFContents::loadSecondaryDocument(const QUrl& url)
{
    if (m_secondaryPDFView)
        m_secondaryPDFView->loadDocument(url);
}

QUrl PDFContents::chooseDocumentFile()
{
    ZVFilePanel panel;
    panel.title = tr("Open");
    panel.allowedFileTypes = {QStringLiteral("pdf"), QStringLiteral("PDF")};
    return ZVPanelPresenter::current().runOpenPanel(panel);
}

qint64 PDFContents::numberOfChanges(Pane pane) const
{
    const auto document = documentOf(pdfView(pane));
    return document ? document->numberOfChanges() : 0;
}

void PDFContents::setNumberOfChanges(Pane pane, qint64 changes)
{
    if (const auto document = documentOf(pdfView(pane))) {
        document->setNumberOfChanges(qMax<qint64>(0, changes));
        updateTitle();
    }
}

// ---- Selecting and closing -------------------------------------------------------------------

void PDFContents::tabDidBecomeSelected()
{
    ZVContents::tabDidBecomeSelected();
    QPointer<PDFContents> self(this);
    MainQueue::async([self] {
        if (!self || self->isDestroyed())
            return;
        if (ZVPDFView* view = self->m_selectedPDFView; view && view->window() && view->isVisible())
            view->setFocus(Qt::OtherFocusReason);
    });
}

bool PDFContents::showsURL(const QUrl& wanted) const
{
    if (ZVContents::showsURL(wanted))
        return true;
    const QUrl secondary = isSplit() ? paneURL(Pane::secondary) : QUrl();
    return !secondary.isEmpty() && tabURLMatches(secondary.toString(QUrl::FullyEncoded), wanted);
}

std::vector<std::shared_ptr<ZVDocument>> PDFContents::paneDocuments() const
{
    std::vector<std::shared_ptr<ZVDocument>> documents;
    for (ZVPDFView* view : {m_primaryPDFView.data(), m_secondaryPDFView.data()})
        if (const auto document = documentOf(view);
            document && std::ranges::find(documents, document) == documents.end())
            documents.push_back(document);
    return documents;
}

bool PDFContents::hasChangesToPromptUser()
{
    for (const auto& document : paneDocuments()) {
        if (document->numberOfChanges() <= 0)
            continue;
        if (ZVDefaults::savingPrompt() || document->fileURL().isEmpty())
            return true;
        // Saved without asking, unless another program changed its file: then the user decides.
        if (document->fileChange() != ZVFileChange::none)
            return true;
    }
    return false;
}

std::vector<std::shared_ptr<ZVDocument>> PDFContents::documentsToSaveWithoutAsking()
{
    std::vector<std::shared_ptr<ZVDocument>> documents = documentsLeaving();
    const PDFSavingService& saver = PDFSavingService::shared();
    std::erase_if(documents, [&](const std::shared_ptr<ZVDocument>& document) {
        if (document->numberOfChanges() <= 0)
            return !saver.hasTaskFor(document.get());
        return ZVDefaults::savingPrompt() || document->fileURL().isEmpty()
               || document->fileChange() != ZVFileChange::none;
    });
    return documents;
}

bool PDFContents::showsDocument(const ZVDocument* document) const
{
    return document && std::ranges::any_of(paneDocuments(), [&](const auto& shown) { return shown.get() == document; });
}

bool PDFContents::shouldClose()
{
    if (m_answeringClose)
        return false;
    const QScopedValueRollback answering(m_answeringClose, true);
    // The prompts run the event loop; a file handed over meanwhile waits until this is decided.
    const GlobalService::ClosingScope closing;
    struct Decision {
        std::shared_ptr<ZVDocument> document;
        CloseAnswer answer = CloseAnswer::cancel;
        QUrl chosenURL;
        bool overwrite = false;
    };
    // A paste under way ends here with the pages already in: the changes asked about and saved
    // are then the ones the document keeps.
    if (PDFPagesEditor* editor = m_contentsContainer ? m_contentsContainer->pagesEditor() : nullptr)
        editor->stopPasting();
    std::vector<Decision> decisions;
    for (const auto& document : paneDocuments()) {
        if (document->numberOfChanges() <= 0)
            continue;
        Decision decision;
        decision.document = document;
        decision.answer = askAboutClosing(*document, &decision.chosenURL);
        // Nothing changes before every document has been asked about: a cancel for a later one
        // leaves the earlier ones with their changes (and without a new file).
        if (decision.answer == CloseAnswer::cancel)
            return false;
        // Asked now, while the tab can still stay: once it has closed, a save that finds the
        // file changed could only keep the changes in a document nothing shows any more.
        if (decision.answer == CloseAnswer::save && decision.chosenURL.isEmpty()) {
            if (const ZVFileChange change = document->fileChange(); change != ZVFileChange::none) {
                switch (ZVAskAboutFileChangeBeforeClosing(document, change, &decision.chosenURL)) {
                case ZVFileChangeCloseAnswer::cancel:
                    return false;
                case ZVFileChangeCloseAnswer::dontSave:
                    decision.answer = CloseAnswer::dontSave;
                    break;
                case ZVFileChangeCloseAnswer::overwrite:
                    decision.overwrite = true;
                    break;
                case ZVFileChangeCloseAnswer::saveAs:
                    break;
                }
            }
        }
        decisions.push_back(decision);
    }
    std::vector<std::pair<std::shared_ptr<ZVDocument>, QUrl>> savedElsewhere;
    for (const Decision& decision : decisions) {
        if (decision.answer == CloseAnswer::dontSave)
            decision.document->setNumberOfChanges(0);
        else if (!decision.chosenURL.isEmpty() && decision.document->fileURL().isEmpty())
            decision.document->setFileURL(decision.chosenURL);
        else if (!decision.chosenURL.isEmpty())
            // Another program's file stays; the document's becomes the chosen one once written.
            savedElsewhere.emplace_back(decision.document, decision.chosenURL);
        else if (decision.overwrite)
            decision.document->acceptFileOnDisk();
    }
    for (const auto& [document, url] : savedElsewhere)
        document->saveAs(url);
    updateTitle();
    // The changes go into the files while the tab is still there: a save that fails keeps it.
    const bool saved = ClosingSaves::saveBeforeClosing(documentsLeaving());
    updateTitle();
    return saved;
}

std::vector<std::shared_ptr<ZVDocument>> PDFContents::documentsLeaving()
{
    std::vector<std::shared_ptr<ZVDocument>> leaving;
    const std::array<ZVPDFView*, 2> panes = {m_primaryPDFView.data(), m_secondaryPDFView.data()};
    for (ZVPDFView* view : panes) {
        const auto document = documentOf(view);
        if (!document || std::ranges::find(leaving, document) != leaving.end())
            continue;
        // A view of another tab still shows it: that one saves it when it lets it go.
        const QList<ZVPDFView*> sharing = view->viewsSharingDocument();
        if (std::ranges::any_of(sharing,
                                [&](ZVPDFView* other) { return std::ranges::find(panes, other) == panes.end(); }))
            continue;
        // What an open editor holds is part of the changes; the reading position goes with them.
        view->commitEditing();
        if (document->numberOfChanges() > 0)
            view->saveStatus();
        leaving.push_back(document);
    }
    return leaving;
}

PDFContents::CloseAnswer PDFContents::askAboutClosing(ZVDocument& document, QUrl* chosenURL)
{
    const QUrl url = document.fileURL();
    if (!ZVDefaults::savingPrompt() && !url.isEmpty())
        return CloseAnswer::save;

    ZVAlert alert;
    alert.messageText =
        QStringLiteral("Do you want to save the changes made to the document \"%1\"?").arg(documentName(url));
    alert.informativeText = QStringLiteral("Your changes will be lost if you don't save them!");
    alert.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
    alert.escapeButton = 1;
    switch (ZVAlertPresenter::current().runModal(alert)) {
    case 0: {
        if (!url.isEmpty())
            return CloseAnswer::save;
        ZVFilePanel panel;
        panel.allowedFileTypes = {QStringLiteral("pdf"), QStringLiteral("PDF")};
        panel.nameFieldStringValue = documentName(url);
        const QUrl chosen = ZVPanelPresenter::current().runSavePanel(panel);
        if (chosen.isEmpty())
            return CloseAnswer::cancel;
        *chosenURL = chosen;
        return CloseAnswer::save;
    }
    case 2:
        return CloseAnswer::dontSave;
    default:
        // Cancel, Escape, the alert's close button: only an explicit choice drops changes.
        return CloseAnswer::cancel;
    }
}

void PDFContents::destroy(QObject* sender)
{
    // The tab is going: letting its documents go below must not set its URL, title or sidebar
    // any more.
    VQNotificationCenter::removeObserver(this);
    for (ZVPDFView* view : {m_primaryPDFView.data(), m_secondaryPDFView.data()}) {
        if (!view)
            continue;
        // A print of a closed tab has lost its progress window, and with it its Cancel button.
        view->cancelPrinting();
        // Nothing will show a file still being read: reading it on would only hold a worker
        // (and the quit that waits for it) for as long as the file takes.
        view->stopReadingFile();
        // A document another view still shows keeps a delegate: the view hands it on as it
        // leaves.
        if (const auto document = view->document();
            document && document->delegate() == view && view->viewsSharingDocument().isEmpty())
            document->setDelegate(nullptr);
        // The view hands a changed document to the saving service as it lets it go.
        view->setDocument(nullptr);
        view->setDelegate(nullptr);
        view->setToolModeDelegate(nullptr);
    }
    m_primaryPDFView = nullptr;
    m_secondaryPDFView = nullptr;
    m_selectedPDFView = nullptr;
    ZVContents::destroy(sender);
}
