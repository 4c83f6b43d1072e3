// How files reach a document window's tabs: the lists of windows and tabs, the lookup that keeps
// one file in one tab, the open panel, and new start, document and compress tabs.

#include "foundation/FileNames.h"
#include "shell/PDFWindowController.h"

#include "desktop/OpenFileArguments.h"
#include "shell/CompressContents.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/ZVPanelPresenter.h"
#include "tabwin/TabStripModel.h"

namespace {

// Puts new `contents` in place of the selected start tab when `reuseNewTab` and a start tab is
// selected, else appends it (selected when `foreground`). When the strip takes it nowhere,
// `contents` is deleted and the answer is false.
bool placeContents(TabStripModel* model, TabContents* contents, bool reuseNewTab, bool foreground)
{
    TabContents* selected = reuseNewTab ? model->getSelectedTabContents() : nullptr;
    const bool placed = qobject_cast<NewTabContents*>(selected)
                            ? model->replaceTabContentsAt(model->getIndexOfTabContents(selected), contents)
                            : model->appendTabContents(contents, foreground) >= 0;
    if (!placed)
        delete contents;
    return placed;
}

} // namespace

// ---- Lists of windows and tabs --------------------------------------------------------------

PDFWindowController* PDFWindowController::main()
{
    return qobject_cast<PDFWindowController*>(TabWindowController::main());
}

QList<PDFWindowController*> PDFWindowController::all()
{
    QList<PDFWindowController*> controllers;
    for (TabWindowController* controller : allControllers())
        if (auto* document = qobject_cast<PDFWindowController*>(controller))
            controllers.append(document);
    return controllers;
}

PDFWindowController* PDFWindowController::fromView(const QWidget* view)
{
    return qobject_cast<PDFWindowController*>(TabWindowController::fromView(view));
}

QList<TabContents*> PDFWindowController::allContents()
{
    QList<TabContents*> contents;
    for (PDFWindowController* controller : all()) {
        TabStripModel* model = controller->tabStripModel();
        for (int i = 0; i < model->count(); ++i)
            if (TabContents* tab = model->getTabContentsAtIndex(i))
                contents.append(tab);
    }
    return contents;
}

bool PDFWindowController::selectContentsBy(const QUrl& url)
{
    for (PDFWindowController* controller : all()) {
        if (controller->tabStripModel()->selectTabContentsByURL(url)) {
            controller->makeKeyAndOrderFront();
            return true;
        }
    }
    return false;
}

// ---- Opening documents --------------------------------------------------------------------

PDFContents* PDFWindowController::openPDFDocumentWithURL(const QUrl& url, bool reuseNewTab, bool foreground)
{
    if (!url.isEmpty() && selectContentsBy(url))
        return nullptr;

    return addPDFContents(new PDFContents(url), reuseNewTab, foreground);
}

PDFContents* PDFWindowController::addPDFContents(PDFContents* contents, bool reuseNewTab, bool foreground)
{
    if (!placeContents(tabStripModel(), contents, reuseNewTab, foreground))
        return nullptr;
    if (foreground)
        makeKeyAndOrderFront();
    return contents;
}

PDFContents* PDFWindowController::newPDFDocument()
{
    return openPDFDocumentWithURL(QUrl(), true, true);
}

void PDFWindowController::openDocument()
{
    ZVFilePanel panel;
    panel.title = tr("Open");
    panel.allowedFileTypes = {QStringLiteral("pdf"), QStringLiteral("PDF")};
    const QUrl chosen = ZVPanelPresenter::current().runOpenPanel(panel);
    if (!chosen.isEmpty())
        openPDFDocumentWithURL(chosen, true, true);
}

void PDFWindowController::openCompressTab()
{
    placeContents(tabStripModel(), new CompressContents, true, true);
}

void PDFWindowController::openNewTab()
{
    if (TabContents* contents = createBlankTabContents())
        tabStripModel()->appendTabContents(contents, true);
}

void PDFWindowController::userDropFileWithURL(const QUrl& url)
{
    if (url.isEmpty()) {
        openPDFDocumentWithURL(QUrl(), true, true);
        return;
    }
    // Only files this process can read; a dropped folder or device is not a document.
    const QUrl accepted =
        url.isLocalFile() ? OpenFileArguments::acceptedFileURL(FileNames::pathFromFileURL(url)) : QUrl();
    if (!accepted.isEmpty())
        openPDFDocumentWithURL(accepted, true, true);
}

void PDFWindowController::onUserDropFile(const Notification& notification)
{
    const QUrl url = UserDidDropFileInfo::fromUserInfo(notification.userInfo).url;
    if (!url.isEmpty())
        userDropFileWithURL(url);
}
