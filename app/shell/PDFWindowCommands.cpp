// The window's menu commands in one table: for each, the name its menu items send, its item's
// title and keys, what runs it and whether it can run now. The menu bar (PDFWindowMenus.cpp),
// the commands (PDFWindowActions.cpp) and their validation (PDFWindowMenuValidation.cpp) read it.

#include "shell/PDFWindowController.h"

#include "document/ZVDocument.h"
#include "document/ZVPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/AuxiliaryWindows.h"
#include "shell/GlobalService.h"
#include "shell/PDFContents.h"
#include "shell/ZVEditMenuCommands.h"
#include "shell/ZVFeedbackPage.h"
#include "shell/ZVMenuItem.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVThemeProvider.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>

namespace {

using Command = PDFWindowController::Command;
using Keys = QList<QKeySequence>;
using Handler = void (PDFWindowController::*)(QObject*);

// The platform's keys for `key`, and `more` beside them where the platform lacks them.
Keys standard(QKeySequence::StandardKey key, const Keys& more = {})
{
    Keys keys = QKeySequence::keyBindings(key);
    for (const QKeySequence& extra : more)
        if (!keys.contains(extra))
            keys.append(extra);
    return keys;
}

Keys ctrl(Qt::Key key)
{
    return {QKeySequence(Qt::CTRL | key)};
}

Command::Perform run(Handler handler)
{
    return [handler](PDFWindowController& window, QObject* sender) { (window.*handler)(sender); };
}

bool always(PDFWindowController&, QAction*)
{
    return true;
}

// An item of a group: checked and disabled while it names the state in force.
bool chooseUnlessCurrent(QAction* item, bool isCurrent)
{
    item->setChecked(isCurrent);
    return !isCurrent;
}

// What a command on the shown document asks of it, beyond its being there.
using DocumentCheck = bool (*)(QAction* item, PDFContents& contents, ZVPDFView& view, ZVDocument& document);

bool anyDocument(QAction*, PDFContents&, ZVPDFView&, ZVDocument&)
{
    return true;
}

// A command on the document the selected tab shows: never while the tab edits its pages (the
// views are hidden then), nor without a view and its document.
Command::Validate onDocument(DocumentCheck check = anyDocument)
{
    return [check](PDFWindowController& window, QAction* item) {
        item->setChecked(false);
        PDFContents* contents = window.selectedPDFContents();
        ZVPDFView* view = contents ? contents->selectedPDFView() : nullptr;
        const auto document = view ? view->zvDocument() : nullptr;
        return contents && view && document && !contents->isPagesEditingMode()
               && check(item, *contents, *view, *document);
    };
}

bool hasChanges(QAction*, PDFContents&, ZVPDFView&, ZVDocument& document)
{
    return document.numberOfChanges() > 0;
}

bool hasFile(QAction*, PDFContents&, ZVPDFView&, ZVDocument& document)
{
    return !document.fileURL().isEmpty();
}

bool otherToolMode(QAction* item, PDFContents& contents, ZVPDFView&, ZVDocument&)
{
    return chooseUnlessCurrent(item, ZVSenderTag(item) == int(contents.toolMode()));
}

bool otherDisplayMode(QAction* item, PDFContents&, ZVPDFView& view, ZVDocument&)
{
    const int tag = ZVSenderTag(item);
    const PDFDisplayMode mode = view.displayMode();
    return chooseUnlessCurrent(item, (tag == 0 && mode == kPDFDisplaySinglePageContinuous)
                                         || (tag == 1 && mode == kPDFDisplayTwoUpContinuous));
}

bool otherSplitMode(QAction* item, PDFContents& contents, ZVPDFView&, ZVDocument&)
{
    return chooseUnlessCurrent(item, ZVSenderTag(item) == int(contents.splitMode()));
}

bool otherSidebarMode(QAction* item, PDFContents& contents, ZVPDFView&, ZVDocument&)
{
    return chooseUnlessCurrent(item, ZVSenderTag(item) == int(contents.sidebarMode()));
}

bool titleShowOrHide(QAction* item, PDFContents& contents, ZVPDFView&, ZVDocument&)
{
    item->setText(contents.isSidebarHidden() ? QObject::tr("&Show") : QObject::tr("&Hide"));
    return true;
}

bool notActualSize(QAction* item, PDFContents&, ZVPDFView& view, ZVDocument&)
{
    return chooseUnlessCurrent(item, view.scaleMode() == PDFViewScaleMode::none && view.scaleFactor() == 1.0);
}

bool notFitWidth(QAction* item, PDFContents&, ZVPDFView& view, ZVDocument&)
{
    return chooseUnlessCurrent(item, view.scaleMode() == PDFViewScaleMode::fitWidth);
}

bool notFitPage(QAction* item, PDFContents&, ZVPDFView& view, ZVDocument&)
{
    return chooseUnlessCurrent(item, view.scaleMode() == PDFViewScaleMode::fitPage);
}

// One bookmark per page.
bool pageNotBookmarked(QAction*, PDFContents&, ZVPDFView& view, ZVDocument&)
{
    const auto page = view.currentPage();
    const auto* zvPage = dynamic_cast<const ZVPage*>(page.get());
    return zvPage && !zvPage->isBookmarked();
}

bool otherTheme(PDFWindowController&, QAction* item)
{
    const ZVTheme* current = ZVThemeProvider::current();
    return chooseUnlessCurrent(item, current && ZVSenderTag(item) == current->id());
}

bool feedbackPageKnown(PDFWindowController&, QAction*)
{
    return !ZVFeedbackPage::url().isEmpty();
}

// The search field belongs to the views, which the pages editor hides.
bool viewsShown(PDFWindowController& window, QAction*)
{
    const PDFContents* contents = window.selectedPDFContents();
    return !contents || !contents->isPagesEditingMode();
}

bool tabCanMove(PDFWindowController& window, QAction*)
{
    return window.canMoveTabToNewWindow(window.tabStripModel()->selectedIndex());
}

// An Edit menu command, run on what has the keyboard (ZVEditMenuCommands).
Command editCommand(ZVEditCommand edit, const QString& title, const Keys& keys = {})
{
    auto target = [edit](PDFWindowController& window) {
        QWidget* fallback = ZVEditMenuCommands::fallback(window.selectedPDFContents());
        return ZVEditMenuCommands::target(edit, window.window(), fallback);
    };
    auto perform = [edit, target](PDFWindowController& window, QObject*) {
        ZVEditMenuCommands::perform(edit, target(window));
    };
    auto validate = [edit, target](PDFWindowController& window, QAction* item) {
        QString title = item->text();
        const bool enabled = ZVEditMenuCommands::validate(edit, target(window), &title);
        // Undo and Redo are renamed after the step they take ("Undo Move"); their access letter
        // stays first, and an ampersand in the step's name is shown as one.
        if (edit == ZVEditCommand::undo || edit == ZVEditCommand::redo)
            title = u'&' + QString(title).replace(u'&', QStringLiteral("&&"));
        item->setText(title);
        return enabled;
    };
    return {QString::fromLatin1(ZVEditMenuCommands::name(edit)), title, keys, perform, validate};
}

std::vector<Command> makeCommands()
{
    using W = PDFWindowController;
    // Choices among values (tools, layouts, splits, sidebar tabs, themes) have an item per value,
    // titled where the menu is built.
    return {
        // File
        {"newDocument:", QObject::tr("New &Tab"), standard(QKeySequence::AddTab, ctrl(Qt::Key_T)), run(&W::newDocument),
         always},
        {"onNew:", QObject::tr("&New Document"), standard(QKeySequence::New),
         [](W& window, QObject*) {
             if (GlobalService* service = GlobalService::shared())
                 service->onNew();
             else
                 window.newPDFDocument();
         },
         always},
        {"openDocument:", QObject::tr("&Open…"), standard(QKeySequence::Open),
         [](W& window, QObject*) { window.openDocument(); }, always},
        {"PDF_saveDocument:", QObject::tr("&Save"), standard(QKeySequence::Save), run(&W::PDF_saveDocument),
         onDocument(hasChanges)},
        {"PDF_saveDocumentAs:", QObject::tr("Save &As…"),
         standard(QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}), run(&W::PDF_saveDocumentAs),
         onDocument(hasFile)},
        {"PDF_showInFinder:", QObject::tr("Show in &Files"), {}, run(&W::PDF_showInFinder), onDocument(hasFile)},
        {"PDF_print:", QObject::tr("&Print…"), standard(QKeySequence::Print), run(&W::PDF_print), onDocument()},
        {"PDF_printWithoutAnnotations:",
         QObject::tr("Print Wit&hout Annotations…"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
         run(&W::PDF_printWithoutAnnotations),
         onDocument()},
        {"performCloseTabAction:", QObject::tr("&Close Tab"), ctrl(Qt::Key_W), run(&W::performCloseTabAction), always},
        {"performCloseWindowAction:",
         QObject::tr("Close &Window"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)},
         run(&W::performCloseWindowAction),
         always},
        {"terminate:", QObject::tr("&Quit"), standard(QKeySequence::Quit, ctrl(Qt::Key_Q)),
         [](W&, QObject*) {
             if (GlobalService* service = GlobalService::shared())
                 service->terminate();
         },
         always},
        // Edit. Delete and Backspace stay with the view and the text fields, which take them as
        // keys.
        editCommand(ZVEditCommand::undo, QObject::tr("&Undo"), standard(QKeySequence::Undo)),
        editCommand(ZVEditCommand::redo, QObject::tr("&Redo"),
                    standard(QKeySequence::Redo,
                             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})),
        editCommand(ZVEditCommand::cut, QObject::tr("Cu&t"), standard(QKeySequence::Cut)),
        editCommand(ZVEditCommand::copy, QObject::tr("&Copy"), standard(QKeySequence::Copy)),
        editCommand(ZVEditCommand::paste, QObject::tr("&Paste"), standard(QKeySequence::Paste)),
        editCommand(ZVEditCommand::remove, QObject::tr("&Delete")),
        editCommand(ZVEditCommand::selectAll, QObject::tr("Select &All"), standard(QKeySequence::SelectAll)),
        {"performFindPanelAction:", QObject::tr("&Find"), standard(QKeySequence::Find), run(&W::performFindPanelAction),
         viewsShown},
        {"onShowPrefWindow:", QObject::tr("Pr&eferences…"), standard(QKeySequence::Preferences, ctrl(Qt::Key_Comma)),
         [](W&, QObject*) { showPreferencesWindow(); }, always},
        // View
        {"PDF_onChangeDisplayMode:", {}, {}, run(&W::PDF_onChangeDisplayMode), onDocument(otherDisplayMode)},
        {"PDF_onChangeSplitMode:", {}, {}, run(&W::PDF_onChangeSplitMode), onDocument(otherSplitMode)},
        {"PDF_onSplitViewSwap:", QObject::tr("Swap Split &Views"), {}, run(&W::PDF_onSplitViewSwap), onDocument()},
        // Titled "Show" or "Hide" by its validation.
        {"PDF_onShowSidebar:",
         QObject::tr("&Hide"),
         {QKeySequence(Qt::Key_F9)},
         run(&W::PDF_onShowSidebar),
         onDocument(titleShowOrHide)},
        {"PDF_onChangeSidebarMode:", {}, {}, run(&W::PDF_onChangeSidebarMode), onDocument(otherSidebarMode)},
        {"PDF_onZoom100:", QObject::tr("&Actual Size"), ctrl(Qt::Key_0), run(&W::PDF_onZoom100),
         onDocument(notActualSize)},
        {"PDF_onZoomFitWidth:", QObject::tr("Fit &Width"), ctrl(Qt::Key_2), run(&W::PDF_onZoomFitWidth),
         onDocument(notFitWidth)},
        {"PDF_onZoomFitPage:", QObject::tr("&Fit Page"), ctrl(Qt::Key_1), run(&W::PDF_onZoomFitPage),
         onDocument(notFitPage)},
        {"PDF_onZoomIn:", QObject::tr("Zoom &In"), standard(QKeySequence::ZoomIn, ctrl(Qt::Key_Equal)),
         run(&W::PDF_onZoomIn), onDocument()},
        {"PDF_onZoomOut:", QObject::tr("Zoom &Out"), standard(QKeySequence::ZoomOut), run(&W::PDF_onZoomOut),
         onDocument()},
        {"PDF_onShowPagesEditor:", QObject::tr("&Edit Pages"), {}, run(&W::PDF_onShowPagesEditor), onDocument()},
        {"onChangeTheme:", {}, {}, run(&W::onChangeTheme), otherTheme},
        // Go. Page Up and Page Down stay with the view, which scrolls by a screen with them; so
        // do Left and Right, which turn the page while nothing is wider than the view.
        {"PDF_onGoToPreviousPage:", QObject::tr("&Previous Page"), ctrl(Qt::Key_Up), run(&W::PDF_onGoToPreviousPage),
         onDocument()},
        {"PDF_onGoToNextPage:", QObject::tr("&Next Page"), ctrl(Qt::Key_Down), run(&W::PDF_onGoToNextPage),
         onDocument()},
        {"PDF_onGoToFirstPage:",
         QObject::tr("&First Page"),
         {QKeySequence(Qt::Key_Home)},
         run(&W::PDF_onGoToFirstPage),
         onDocument()},
        {"PDF_onGoToLastPage:",
         QObject::tr("&Last Page"),
         {QKeySequence(Qt::Key_End)},
         run(&W::PDF_onGoToLastPage),
         onDocument()},
        {"PDF_onGoBack:",
         QObject::tr("&Back"),
         {QKeySequence(Qt::ALT | Qt::Key_Left)},
         run(&W::PDF_onGoBack),
         onDocument()},
        {"PDF_onGoForward:",
         QObject::tr("F&orward"),
         {QKeySequence(Qt::ALT | Qt::Key_Right)},
         run(&W::PDF_onGoForward),
         onDocument()},
        {"PDF_onGoToPage:", QObject::tr("&Go to Page…"), ctrl(Qt::Key_G), run(&W::PDF_onGoToPage), onDocument()},
        {"PDF_onAddBookmark:", QObject::tr("Add Boo&kmark"), ctrl(Qt::Key_D), run(&W::PDF_onAddBookmark),
         onDocument(pageNotBookmarked)},
        // Tools
        {"PDF_onChangeToolMode:", {}, {}, run(&W::PDF_onChangeToolMode), onDocument(otherToolMode)},
        // Window
        {"performSelectNextTabAction:",
         QObject::tr("Select &Next Tab"),
         {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)},
         run(&W::performSelectNextTabAction),
         always},
        {"performSelectPreviousTabAction:",
         QObject::tr("Select &Previous Tab"),
         {QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
         run(&W::performSelectPreviousTabAction),
         always},
        {"performMoveTabToNewWindowAction:",
         QObject::tr("&Move Tab to New Window"),
         {},
         run(&W::performMoveTabToNewWindowAction),
         tabCanMove},
        // As in other programs of the desktop, F6 goes round the window's areas: the toolbar, the
        // annotation bar, the sidebar and the pages.
        {"focusNextArea:", QObject::tr("Next &Area"), {QKeySequence(Qt::Key_F6)}, run(&W::focusNextArea), always},
        {"focusPreviousArea:",
         QObject::tr("Previous A&rea"),
         {QKeySequence(Qt::SHIFT | Qt::Key_F6)},
         run(&W::focusPreviousArea),
         always},
        // Help
        {"onSendFeedback:", QObject::tr("Send &Feedback…"), {}, run(&W::onSendFeedback), feedbackPageKnown},
        {"showAboutDialog:", QObject::tr("&About Zelvado"), {}, [](W&, QObject*) { showAboutWindow(); }, always},
    };
}

} // namespace

const std::vector<PDFWindowController::Command>& PDFWindowController::commands()
{
    static const std::vector<Command> table = makeCommands();
    return table;
}

const PDFWindowController::Command* PDFWindowController::command(const QString& name)
{
    static const QHash<QString, const Command*> byName = [] {
        QHash<QString, const Command*> index;
        for (const Command& c : commands())
            index.insert(c.name, &c);
        return index;
    }();
    return byName.value(name);
}
