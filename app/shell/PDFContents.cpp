#include "shell/PDFContents.h"

#include "VQNotificationCenter.h"
#include "document/ZVAlertPresenter.h"
#include "document/ZVDefaults.h"
#include "pdfview/ZVPDFView.h"
#include "shell/ShellNotifications.h"
#include "shell/ZVPanelPresenter.h"

#include <QFileInfo>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

QString documentName(const QUrl& url)
{
    return url.isEmpty() ? QObject::tr("Untitled") : QFileInfo(url.path()).completeBaseName();
}

} // namespace

PDFContents::PDFContents(const QUrl& url, QObject* parent)
    : ZVContents(parent)
{
    loadViewIfNeeded();
    for (ZVPDFView* view : {m_primaryView, m_secondaryView}) {
        VQNotificationCenter::addObserver(this, &PDFContents::updateTitle, PDFView_DocumentAnnDidChange, view);
        VQNotificationCenter::addObserver(this, &PDFContents::updateTitle, PDFView_DocumentPageDidChange, view);
        VQNotificationCenter::addObserver(this, &PDFContents::updateTitle, PDFView_URLDidChange, view);
    }
    setUrl(url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded));
    m_primaryView->loadDocument(url);
    updateTitle();
}

PDFContents::~PDFContents()
{
    VQNotificationCenter::removeObserver(this);
}

QString PDFContents::nibName() const
{
    return QStringLiteral("PDFContents");
}

QWidget* PDFContents::loadView()
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, view);
    column->addWidget(m_split);
    m_primaryView = new ZVPDFView(m_split);
    m_primaryView->setObjectName(QStringLiteral("primaryPDFView"));
    m_secondaryView = new ZVPDFView(m_split);
    m_secondaryView->setObjectName(QStringLiteral("secondaryPDFView"));
    m_split->addWidget(m_primaryView);
    m_split->addWidget(m_secondaryView);
    updatePanes();
    return view;
}

ZVPDFView* PDFContents::pdfView(Pane pane) const
{
    return pane == Pane::primary ? m_primaryView : m_secondaryView;
}

QUrl PDFContents::paneURL(Pane pane) const
{
    const ZVPDFView* view = pdfView(pane);
    return view ? view->fileURL().adjusted(QUrl::RemoveFragment) : QUrl();
}

bool PDFContents::paneHasDocument(Pane pane) const
{
    const ZVPDFView* view = pdfView(pane);
    return view && (view->document() || !view->pendingURL().isEmpty() || view->pendingNewDocument());
}

void PDFContents::loadSecondaryDocument(const QUrl& url)
{
    m_secondaryView->loadDocument(url);
    updateTitle();
}

qint64 PDFContents::numberOfChanges(Pane pane) const
{
    const ZVPDFView* view = pdfView(pane);
    const auto document = view ? view->zvDocument() : nullptr;
    return document ? document->numberOfChanges() : 0;
}

void PDFContents::setNumberOfChanges(Pane pane, qint64 changes)
{
    const ZVPDFView* view = pdfView(pane);
    if (const auto document = view ? view->zvDocument() : nullptr) {
        document->setNumberOfChanges(qMax<qint64>(0, changes));
        updateTitle();
    }
}

void PDFContents::setSplitMode(PDFSplitViewMode mode)
{
    m_splitMode = mode;
    if (mode != PDFSplitViewMode::none) {
        m_sidebarHidden = true;
        VQNotificationCenter::post(PDFContents_SidebarVisibilityDidChange, this);
    }
    VQNotificationCenter::post(PDFContents_SplitModeDidChange, this);
    updatePanes();
}

bool PDFContents::hasChangesToPromptUser()
{
    for (Pane pane : {Pane::primary, Pane::secondary}) {
        const ZVPDFView* view = pdfView(pane);
        const auto document = view ? view->zvDocument() : nullptr;
        if (document && document->numberOfChanges() > 0 && (ZVDefaults::savingPrompt() || document->fileURL().isEmpty()))
            return true;
    }
    return false;
}

bool PDFContents::shouldClose()
{
    for (Pane pane : {Pane::primary, Pane::secondary}) {
        const ZVPDFView* view = pdfView(pane);
        const auto document = view ? view->zvDocument() : nullptr;
        if (!document || document->numberOfChanges() <= 0)
            continue;
        switch (askAboutClosing(*document)) {
        case CloseAnswer::save:
            break; // written when the tab lets the document go
        case CloseAnswer::dontSave:
            document->setNumberOfChanges(0);
            updateTitle();
            break;
        case CloseAnswer::cancel:
            return false;
        }
    }
    return true;
}

PDFContents::CloseAnswer PDFContents::askAboutClosing(ZVDocument& document)
{
    const QUrl url = document.fileURL();
    if (!ZVDefaults::savingPrompt() && !url.isEmpty())
        return CloseAnswer::save;

    ZVAlert alert;
    alert.messageText = tr("Do you want to save the changes made to the document \"%1\"?").arg(documentName(url));
    alert.informativeText = tr("Your changes will be lost if you don't save them!");
    alert.buttons = {tr("Save"), tr("Cancel"), tr("Don't Save")};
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
        document.setFileURL(chosen);
        return CloseAnswer::save;
    }
    case 1:
        return CloseAnswer::cancel;
    default:
        return CloseAnswer::dontSave;
    }
}

void PDFContents::destroy(QObject* sender)
{
    VQNotificationCenter::removeObserver(this);
    // Letting the documents go hands changed ones to the saving service.
    for (ZVPDFView* view : {m_primaryView, m_secondaryView})
        if (view)
            view->setDocument(nullptr);
    ZVContents::destroy(sender);
}

void PDFContents::updateTitle()
{
    const bool changed = numberOfChanges(Pane::primary) > 0 || numberOfChanges(Pane::secondary) > 0;
    setTitle((changed ? QStringLiteral("* ") : QString()) + (m_primaryView ? m_primaryView->title() : documentName(QUrl())));
}

void PDFContents::updatePanes()
{
    if (!m_split)
        return;
    m_split->setOrientation(m_splitMode == PDFSplitViewMode::vertical ? Qt::Vertical : Qt::Horizontal);
    m_secondaryView->setVisible(m_splitMode != PDFSplitViewMode::none);
}
