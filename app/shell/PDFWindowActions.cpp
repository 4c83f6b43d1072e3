// The window's menu commands. Each works on the selected tab and does nothing, without a
// message, when the tab, its view or the view's document that it needs is missing.

#include "foundation/FileNames.h"
#include "shell/PDFWindowController.h"

#include "VQNotificationCenter.h"
#include "controls/ZVControlsNotifications.h"
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "document/ZVPage.h"
#include "engine/YPDFView.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/ZVThemePicker.h"
#include "shell/PDFContents.h"
#include "shell/ZVFeedbackPage.h"
#include "shell/ZVMenuItem.h"
#include "shell/ZVPanelPresenter.h"
#include "shell/ZVWorkspace.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVThemeProvider.h"

#include <QFileInfo>
#include <QMainWindow>

#include <algorithm>
#include <iterator>

namespace {

// Returns null both when no tab is selected and when the selected tab has no selected view, so the
// commands below need a single null test.
ZVPDFView* selectedView(const PDFWindowController& controller)
{
    PDFContents* contents = controller.selectedPDFContents();
    return contents ? contents->selectedPDFView() : nullptr;
}

// Adds the document step to selectedView: the result is also null when the view has no document.
// Callers receive a shared pointer, which keeps the document alive for as long as they hold it.
std::shared_ptr<ZVDocument> selectedDocument(const PDFWindowController& controller)
{
    ZVPDFView* view = selectedView(controller);
    return view ? view->zvDocument() : nullptr;
}

// A sender's tag is a plain integer, and casting it to PDFToolMode would accept any value, so it
// is looked up in this list first. A new tool mode has to be added here too, or choosing it does
// nothing.
bool isKnownToolMode(int tag)
{
    static constexpr int modes[] = {
        PDFToolModeSelect,    PDFToolModeSelectArea, PDFToolModeHand,      PDFToolModeZoom,     PDFToolModeEraser,
        PDFToolModeHighlight, PDFToolModeUnderline,  PDFToolModeStrikeOut, PDFToolModeFreeText, PDFToolModeText,
        PDFToolModeCircle,    PDFToolModeSquare,     PDFToolModeLine,      PDFToolModeInk,      PDFToolModeStamp};
    return std::find(std::begin(modes), std::end(modes), tag) != std::end(modes);
}

} // namespace

void PDFWindowController::onSendFeedback(QObject*)
{
    const QUrl page = ZVFeedbackPage::url();
    if (!page.isEmpty())
        ZVWorkspace::shared().openURL(page);
}

void PDFWindowController::PDF_saveDocument(QObject* sender)
{
    const auto document = selectedDocument(*this);
    if (!document)
        return;
    // This test comes before the change count, so a document without a file gets the save panel
    // even when it has no changes.
    if (document->fileURL().isEmpty()) {
        PDF_saveDocumentAs(sender);
        return;
    }
    // The service puts documents of more than 1000 pages in its slow executor.
    if (document->numberOfChanges() > 0)
        PDFSavingService::shared().addTask(document);
}

void PDFWindowController::PDF_saveDocumentAs(QObject*)
{
    // The shared pointer is held while the panel is open, so the document remains valid for saveAs
    // below.
    const auto document = selectedDocument(*this);
    if (!document)
        return;
    ZVFilePanel panel;
    panel.allowedFileTypes = {QStringLiteral("pdf"), QStringLiteral("PDF")};
    const QUrl current = document->fileURL();
    // completeBaseName drops only the last suffix: for "report.v2.pdf" it gives "report.v2". A
    // document without a file is offered as "Untitled".
    panel.nameFieldStringValue =
        current.isEmpty()
            ? QStringLiteral("Untitled")
            : FileNames::displayedFileName(QFileInfo(FileNames::pathFromFileURL(current)).completeBaseName());
    const QUrl chosen = ZVPanelPresenter::current().runSavePanel(panel);
    // The panel runs the event loop; the tab may have gone meanwhile, the document with it.
    if (!chosen.isEmpty())
        document->saveAs(chosen);
}

void PDFWindowController::PDF_showInFinder(QObject*)
{
    ZVPDFView* view = selectedView(*this);
    if (!view)
        return;
    const auto document = view->zvDocument();
    // Without a document the view's pending URL is used, less its fragment: the part after "#"
    // names a place inside the document and is not part of the file's name. The menu item requires
    // a document with a file, so this branch serves callers that skip validation.
    const QUrl url = document ? document->fileURL() : view->pendingURL().adjusted(QUrl::RemoveFragment);
    if (!url.isEmpty())
        ZVWorkspace::shared().activateFileViewerSelectingURLs({url});
}

void PDFWindowController::PDF_print(QObject*)
{
    if (ZVPDFView* view = selectedView(*this))
        view->printWithAnnotations(true);
}

void PDFWindowController::PDF_printWithoutAnnotations(QObject*)
{
    if (ZVPDFView* view = selectedView(*this))
        view->printWithAnnotations(false);
}

void PDFWindowController::newDocument(QObject*)
{
    openNewTab();
}

void PDFWindowController::performFindPanelAction(QObject*)
{
    // The search field belongs to the views, which the pages editor hides.
    if (PDFContents* contents = selectedPDFContents(); contents && contents->isPagesEditingMode())
        return;
    // Posted also when no tab is selected, which matches the menu item's validation. The window
    // goes along as the notification's object.
    VQNotificationCenter::post(Global_PerformFindPanelAction, window());
}

void PDFWindowController::performSelectNextTabAction(QObject*)
{
    tabStripModel()->selectNextTab();
}

void PDFWindowController::performSelectPreviousTabAction(QObject*)
{
    tabStripModel()->selectPreviousTab();
}

void PDFWindowController::performCloseTabAction(QObject*)
{
    tabStripModel()->closeSelectedTab();
}

void PDFWindowController::performCloseWindowAction(QObject*)
{
    close();
}

void PDFWindowController::performMoveTabToNewWindowAction(QObject*)
{
    // The index is read when the command runs; tabCanMove asks about the same one when the menu
    // item is validated.
    moveTabToNewWindow(tabStripModel()->selectedIndex());
}

void PDFWindowController::PDF_onChangeToolMode(QObject* sender)
{
    // The tag carries the mode's own number. Choosing a markup tool while text is selected may
    // mark that text and leave the current tool in force; setToolMode decides this.
    const int tag = ZVSenderTag(sender);
    PDFContents* contents = selectedPDFContents();
    // Only the modes the program has; a tag naming none would leave the views without a tool.
    if (contents && isKnownToolMode(tag))
        contents->setToolMode(PDFToolMode(tag));
}

void PDFWindowController::PDF_onChangeDisplayMode(QObject* sender)
{
    // Tag 0 means single pages and any other tag means two-up, while otherDisplayMode checks an
    // item only for tags 0 and 1.
    if (ZVPDFView* view = selectedView(*this))
        view->setDisplayMode(ZVSenderTag(sender) == 0 ? kPDFDisplaySinglePageContinuous : kPDFDisplayTwoUpContinuous);
}

void PDFWindowController::PDF_onShowPagesEditor(QObject*)
{
    if (PDFContents* contents = selectedPDFContents()) {
        // The new value is stored before the notification goes out, so observers that read it back
        // see the new state. The menu item is disabled while pages are being edited, so this
        // toggle ends editing only for callers that skip validation.
        contents->storeIsPagesEditingMode(!contents->isPagesEditingMode());
        VQNotificationCenter::post(PDFContents_PagesEditingModeDidChange, contents);
    }
}

void PDFWindowController::PDF_onChangeSplitMode(QObject* sender)
{
    PDFContents* contents = selectedPDFContents();
    // Tags 0 to 2 give a mode; a tag of 3 gives nullopt and the split stays as it is. Any mode
    // other than none also hides the sidebar, through setSplitMode.
    const auto mode = PDFSplitViewModeFromRaw(ZVSenderTag(sender));
    if (contents && mode)
        contents->setSplitMode(*mode);
}

void PDFWindowController::PDF_onSplitViewSwap(QObject*)
{
    if (PDFContents* contents = selectedPDFContents())
        contents->swapPDFViews();
}

void PDFWindowController::PDF_onShowSidebar(QObject*)
{
    if (PDFContents* contents = selectedPDFContents()) {
        // Only the visibility is flipped here; the sidebar's mode is kept, so showing it again
        // brings back the same tab.
        contents->storeIsSidebarHidden(!contents->isSidebarHidden());
        VQNotificationCenter::post(PDFContents_SidebarVisibilityDidChange, contents);
    }
}

void PDFWindowController::PDF_onChangeSidebarMode(QObject* sender)
{
    PDFContents* contents = selectedPDFContents();
    // Tags 0 to 3 are accepted. Choosing a mode also shows a hidden sidebar, because
    // setSidebarMode does so.
    const auto mode = PDFSidebarModeFromRaw(ZVSenderTag(sender));
    if (contents && mode)
        contents->setSidebarMode(*mode);
}

void PDFWindowController::onChangeTheme(QObject* sender)
{
    // A tag for which themeFor returns null leaves the current theme in place.
    if (ZVTheme* theme = ZVThemeProvider::themeFor(ZVSenderTag(sender)))
        ZVThemeProvider::setCurrent(theme);
}

void PDFWindowController::PDF_onGoToPreviousPage(QObject*)
{
    if (ZVPDFView* view = selectedView(*this))
        view->goToPreviousPage();
}

void PDFWindowController::PDF_onGoToNextPage(QObject*)
{
    if (ZVPDFView* view = selectedView(*this))
        view->goToNextPage();
}

void PDFWindowController::PDF_onGoToFirstPage(QObject*)
{
    if (ZVPDFView* view = selectedView(*this))
        view->goToFirstPage();
}

void PDFWindowController::PDF_onGoToLastPage(QObject*)
{
    if (ZVPDFView* view = selectedView(*this))
        view->goToLastPage();
}

void PDFWindowController::PDF_onGoBack(QObject*)
{
    if (ZVPDFView* view = selectedView(*this))
        view->goBack();
}

void PDFWindowController::PDF_onGoForward(QObject*)
{
    if (ZVPDFView* view = selectedView(*this))
        view->goForward();
}

void PDFWindowController::PDF_onGoToPage(QObject*)
{
    // The setter posts PDFView_PageNavigatorVisibilityDidChange.
    if (ZVPDFView* view = selectedView(*this))
        view->setIsPageNavigatorHidden(false);
}

void PDFWindowController::PDF_onAddBookmark(QObject*)
{
    ZVPDFView* view = selectedView(*this);
    if (!view)
        return;
    const auto page = view->currentPage();
    // The cast gives null for a missing page as well as for one that is not a ZVPage. The test
    // repeats pageNotBookmarked, so a page keeps to one bookmark even when the command runs
    // without validation.
    const auto* zvPage = dynamic_cast<const ZVPage*>(page.get());
    if (zvPage && !zvPage->isBookmarked())
        view->bookmarkPage(page);
}

void PDFWindowController::PDF_onZoom100(QObject*)
{
    if (ZVPDFView* view = selectedView(*this)) {
        // Both values matter to the menu: notActualSize checks its item only when the scale mode
        // is none and the factor is exactly 1.0.
        view->setScaleMode(PDFViewScaleMode::none);
        view->setScaleFactor(1.0);
    }
}

void PDFWindowController::PDF_onZoomFitWidth(QObject*)
{
    if (ZVPDFView* view = selectedView(*this)) {
        // Fit Width's check mark follows the scale mode, not the factor, so the mode is set along
        // with the zoom itself.
        view->setScaleMode(PDFViewScaleMode::fitWidth);
        view->zoomToFitWidth();
    }
}

void PDFWindowController::PDF_onZoomFitPage(QObject*)
{
    if (ZVPDFView* view = selectedView(*this)) {
        view->setScaleMode(PDFViewScaleMode::fitPage);
        view->zoomToFitPage();
    }
}

void PDFWindowController::PDF_onZoomIn(QObject*)
{
    if (ZVPDFView* view = selectedView(*this)) {
        // Stepping the zoom ends a fit mode, so neither Fit Width nor Fit Page stays checked
        // afterwards.
        view->setScaleMode(PDFViewScaleMode::none);
        view->zoomIn();
    }
}

void PDFWindowController::PDF_onZoomOut(QObject*)
{
    if (ZVPDFView* view = selectedView(*this)) {
        view->setScaleMode(PDFViewScaleMode::none);
        view->zoomOut();
    }
}

void PDFWindowController::onThemeButtonClickedWithButton(QWidget* button)
{
    if (button)
        ZVPopoverController::shared<ZVThemePicker>().showPopoverRelativeToRect(std::nullopt, button,
                                                                               PopoverEdge::bottom);
}

// Runs a command by its exact name in the table, trailing colon included, as in "PDF_print:". The
// command's validate function is not consulted, which is why the handlers test for missing tabs,
// views and documents themselves. True means the name was found, not that anything happened:
// "PDF_print:" without a tab prints nothing and still returns true.
bool PDFWindowController::performAction(const QString& action, QObject* sender)
{
    const Command* found = command(action);
    if (!found)
        return false;
    found->perform(*this, sender);
    return true;
}
