// The menu bar of a document window. Each item carries the name of the command it sends and,
// for a choice among values, the value as its tag; the window runs the command and validates
// the item (PDFWindowActions.cpp, PDFWindowMenuValidation.cpp).

#include "shell/PDFWindowController.h"

#include "controls/ZVThemedMenus.h"
#include "engine/PDFToolMode.h"
#include "VQNotificationCenter.h"
#include "shell/PDFContents.h"
#include "shell/ZVMenuItem.h"
#include "theme/ZVThemeProvider.h"

#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <initializer_list>
#include <tuple>

namespace {

using Keys = QList<QKeySequence>;

QAction* addItem(PDFWindowController* controller, QMenu* menu, const QString& title, const char* action,
                 const Keys& keys = {}, int tag = 0)
{
    QAction* item = menu->addAction(title);
    ZVSetMenuItemAction(item, QString::fromLatin1(action), tag);
    // A search field or the editors take their own keys first; the window's commands get what
    // they leave.
    item->setShortcuts(keys);
    item->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(item, &QAction::triggered, controller, [controller, item] {
        controller->performAction(PDFWindowController::menuItemAction(item), item);
    });
    return item;
}

QAction* addChoice(PDFWindowController* controller, QMenu* menu, const QString& title, const char* action, int tag,
                   const Keys& keys = {})
{
    QAction* item = addItem(controller, menu, title, action, keys, tag);
    item->setCheckable(true);
    return item;
}

Keys standard(QKeySequence::StandardKey key, const Keys& more = {})
{
    Keys keys = QKeySequence::keyBindings(key);
    for (const QKeySequence& extra : more)
        if (!keys.contains(extra))
            keys.append(extra);
    return keys;
}

void buildFileMenu(PDFWindowController* c, QMenu* m)
{
    addItem(c, m, QObject::tr("New &Tab"),
            "newDocument:", standard(QKeySequence::AddTab, {QKeySequence(Qt::CTRL | Qt::Key_T)}));
    addItem(c, m, QObject::tr("&New Document"), "onNew:", standard(QKeySequence::New));
    addItem(c, m, QObject::tr("&Open…"), "openDocument:", standard(QKeySequence::Open));
    m->addSeparator();
    addItem(c, m, QObject::tr("&Save"), "PDF_saveDocument:", standard(QKeySequence::Save));
    addItem(c, m, QObject::tr("Save &As…"),
            "PDF_saveDocumentAs:", standard(QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}));
    addItem(c, m, QObject::tr("Show in &Files"), "PDF_showInFinder:");
    m->addSeparator();
    addItem(c, m, QObject::tr("&Print…"), "PDF_print:", standard(QKeySequence::Print));
    addItem(c, m, QObject::tr("Print Wit&hout Annotations…"),
            "PDF_printWithoutAnnotations:", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)});
    m->addSeparator();
    addItem(c, m, QObject::tr("&Close Tab"), "performCloseTabAction:", {QKeySequence(Qt::CTRL | Qt::Key_W)});
    addItem(c, m, QObject::tr("Close &Window"),
            "performCloseWindowAction:", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)});
    m->addSeparator();
    QAction* quit = addItem(c, m, QObject::tr("&Quit"),
                            "terminate:", standard(QKeySequence::Quit, {QKeySequence(Qt::CTRL | Qt::Key_Q)}));
    quit->setMenuRole(QAction::QuitRole);
}

void buildEditMenu(PDFWindowController* c, QMenu* m)
{
    addItem(c, m, QObject::tr("&Undo"), "undo:", standard(QKeySequence::Undo));
    addItem(c, m, QObject::tr("&Redo"), "redo:",
            standard(QKeySequence::Redo,
                     {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    m->addSeparator();
    addItem(c, m, QObject::tr("Cu&t"), "cut:", standard(QKeySequence::Cut));
    addItem(c, m, QObject::tr("&Copy"), "copy:", standard(QKeySequence::Copy));
    addItem(c, m, QObject::tr("&Paste"), "paste:", standard(QKeySequence::Paste));
    // Delete and Backspace stay with the view and the text fields, which take them as keys.
    addItem(c, m, QObject::tr("&Delete"), "delete:");
    addItem(c, m, QObject::tr("Select &All"), "selectAll:", standard(QKeySequence::SelectAll));
    m->addSeparator();
    addItem(c, m, QObject::tr("&Find"), "performFindPanelAction:", standard(QKeySequence::Find));
    m->addSeparator();
    QAction* preferences =
        addItem(c, m, QObject::tr("Pr&eferences…"),
                "onShowPrefWindow:", standard(QKeySequence::Preferences, {QKeySequence(Qt::CTRL | Qt::Key_Comma)}));
    preferences->setMenuRole(QAction::PreferencesRole);
}

void buildViewMenu(PDFWindowController* c, QMenu* m)
{
    addChoice(c, m, QObject::tr("&Single Page"), "PDF_onChangeDisplayMode:", 0);
    addChoice(c, m, QObject::tr("&Two Pages"), "PDF_onChangeDisplayMode:", 1);
    m->addSeparator();
    addChoice(c, m, QObject::tr("&No Split"), "PDF_onChangeSplitMode:", int(PDFSplitViewMode::none));
    addChoice(c, m, QObject::tr("Split Side &by Side"), "PDF_onChangeSplitMode:", int(PDFSplitViewMode::horizontal));
    addChoice(c, m, QObject::tr("Split Stac&ked"), "PDF_onChangeSplitMode:", int(PDFSplitViewMode::vertical));
    addItem(c, m, QObject::tr("Swap Split &Views"), "PDF_onSplitViewSwap:");
    m->addSeparator();
    // The first item is titled "Show" or "Hide" by validation; its menu says what it shows.
    QMenu* sidebar = m->addMenu(QObject::tr("Si&debar"));
    QAction* showHide = addItem(c, sidebar, QObject::tr("&Hide"), "PDF_onShowSidebar:", {QKeySequence(Qt::Key_F9)});
    showHide->setToolTip(QObject::tr("Show or hide the sidebar"));
    sidebar->addSeparator();
    addChoice(c, sidebar, QObject::tr("&Thumbnails"), "PDF_onChangeSidebarMode:", int(PDFSidebarMode::thumbnails));
    addChoice(c, sidebar, QObject::tr("Table of &Contents"), "PDF_onChangeSidebarMode:", int(PDFSidebarMode::toc));
    addChoice(c, sidebar, QObject::tr("&Annotations"), "PDF_onChangeSidebarMode:", int(PDFSidebarMode::annotations));
    addChoice(c, sidebar, QObject::tr("&Bookmarks"), "PDF_onChangeSidebarMode:", int(PDFSidebarMode::bookmarks));
    m->addSeparator();
    addChoice(c, m, QObject::tr("&Actual Size"), "PDF_onZoom100:", 0, {QKeySequence(Qt::CTRL | Qt::Key_0)});
    addChoice(c, m, QObject::tr("Fit &Width"), "PDF_onZoomFitWidth:", 0, {QKeySequence(Qt::CTRL | Qt::Key_2)});
    addChoice(c, m, QObject::tr("&Fit Page"), "PDF_onZoomFitPage:", 0, {QKeySequence(Qt::CTRL | Qt::Key_1)});
    addItem(c, m, QObject::tr("Zoom &In"),
            "PDF_onZoomIn:", standard(QKeySequence::ZoomIn, {QKeySequence(Qt::CTRL | Qt::Key_Equal)}));
    addItem(c, m, QObject::tr("Zoom &Out"), "PDF_onZoomOut:", standard(QKeySequence::ZoomOut));
    m->addSeparator();
    addItem(c, m, QObject::tr("&Edit Pages"), "PDF_onShowPagesEditor:");
    m->addSeparator();
    QMenu* themes = m->addMenu(QObject::tr("T&heme"));
    const std::initializer_list<std::pair<int, const char*>> themeNames = {
        {0, "&Red"}, {1, "&Green"}, {2, "&Blue"}, {3, "&Sunset"}, {4, "&Night"}};
    for (const auto& [id, name] : themeNames)
        addChoice(c, themes, QObject::tr(name), "onChangeTheme:", id);
}

void buildGoMenu(PDFWindowController* c, QMenu* m)
{
    // Page Up and Page Down stay with the view, which scrolls by a screen with them; so do Left
    // and Right, which turn the page while nothing is wider than the view.
    addItem(c, m, QObject::tr("&Previous Page"), "PDF_onGoToPreviousPage:", {QKeySequence(Qt::CTRL | Qt::Key_Up)});
    addItem(c, m, QObject::tr("&Next Page"), "PDF_onGoToNextPage:", {QKeySequence(Qt::CTRL | Qt::Key_Down)});
    addItem(c, m, QObject::tr("&First Page"), "PDF_onGoToFirstPage:", {QKeySequence(Qt::Key_Home)});
    addItem(c, m, QObject::tr("&Last Page"), "PDF_onGoToLastPage:", {QKeySequence(Qt::Key_End)});
    m->addSeparator();
    addItem(c, m, QObject::tr("&Back"), "PDF_onGoBack:", {QKeySequence(Qt::ALT | Qt::Key_Left)});
    addItem(c, m, QObject::tr("F&orward"), "PDF_onGoForward:", {QKeySequence(Qt::ALT | Qt::Key_Right)});
    m->addSeparator();
    addItem(c, m, QObject::tr("&Go to Page…"), "PDF_onGoToPage:", {QKeySequence(Qt::CTRL | Qt::Key_G)});
    addItem(c, m, QObject::tr("Add Boo&kmark"), "PDF_onAddBookmark:", {QKeySequence(Qt::CTRL | Qt::Key_D)});
}

void buildToolsMenu(PDFWindowController* c, QMenu* m)
{
    // The digits in the order of the annotation bar's buttons, as the keys lie in their row; each
    // name is the tool's own, with its access letter at the given place.
    const std::initializer_list<std::tuple<PDFToolMode, int, Qt::Key>> tools = {
        {PDFToolModeSelect, 0, Qt::Key_1},    {PDFToolModeHighlight, 0, Qt::Key_2},
        {PDFToolModeUnderline, 0, Qt::Key_3}, {PDFToolModeStrikeOut, 1, Qt::Key_4},
        {PDFToolModeFreeText, 2, Qt::Key_5},  {PDFToolModeText, 0, Qt::Key_6},
        {PDFToolModeCircle, 0, Qt::Key_7},    {PDFToolModeSquare, 1, Qt::Key_8},
        {PDFToolModeLine, 0, Qt::Key_9},      {PDFToolModeInk, 0, Qt::Key_0}};
    for (const auto& [mode, letter, digit] : tools) {
        QString name = QCoreApplication::translate("PDFToolMode", PDFToolModeTitle(mode));
        name.insert(std::min<int>(letter, name.size()), QLatin1Char('&'));
        addChoice(c, m, name, "PDF_onChangeToolMode:", int(mode), {QKeySequence(Qt::ALT | digit)});
    }
}

void buildWindowMenu(PDFWindowController* c, QMenu* m)
{
    addItem(c, m, QObject::tr("Select &Next Tab"), "performSelectNextTabAction:",
            {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    addItem(c, m, QObject::tr("Select &Previous Tab"), "performSelectPreviousTabAction:",
            {QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    addItem(c, m, QObject::tr("&Move Tab to New Window"), "performMoveTabToNewWindowAction:");
    m->addSeparator();
    // As in other programs of the desktop, F6 goes round the window's areas: the toolbar, the
    // annotation bar, the sidebar and the pages.
    addItem(c, m, QObject::tr("Next &Area"), "focusNextArea:", {QKeySequence(Qt::Key_F6)});
    addItem(c, m, QObject::tr("Previous A&rea"), "focusPreviousArea:", {QKeySequence(Qt::SHIFT | Qt::Key_F6)});
}

void buildHelpMenu(PDFWindowController* c, QMenu* m)
{
    addItem(c, m, QObject::tr("Send &Feedback…"), "onSendFeedback:");
    QAction* about = addItem(c, m, QObject::tr("&About Zelvado"), "showAboutDialog:");
    about->setMenuRole(QAction::AboutRole);
}

} // namespace

void PDFWindowController::buildMenus()
{
    QMenuBar* bar = window()->menuBar();
    const std::initializer_list<std::pair<QString, void (*)(PDFWindowController*, QMenu*)>> menus = {
        {tr("&File"), buildFileMenu}, {tr("&Edit"), buildEditMenu},   {tr("&View"), buildViewMenu},
        {tr("&Go"), buildGoMenu},     {tr("&Tools"), buildToolsMenu}, {tr("&Window"), buildWindowMenu},
        {tr("&Help"), buildHelpMenu}};
    for (const auto& [title, build] : menus) {
        QMenu* menu = bar->addMenu(title);
        build(this, menu);
        // Items are judged as the menu opens; nested menus judge themselves the same way.
        const QList<QMenu*> nested = menu->findChildren<QMenu*>();
        for (QMenu* m : QList<QMenu*>{menu} + nested)
            connect(m, &QMenu::aboutToShow, this, [this, m] {
                for (QAction* item : m->actions())
                    if (!item->isSeparator() && !item->menu())
                        validateMenuItem(item);
            });
    }
    // Keys are judged the moment they are pressed, before a shortcut can fire: a command that
    // its menu would show disabled must not run from its key either.
    qApp->installEventFilter(this);
    applyThemeToMenuBar(*bar, *ZVThemeProvider::current());
    followThemeInEveryMenu();
    VQNotificationCenter::addObserver(this, &PDFWindowController::onMenuBarThemeChanged,
                                      QString::fromLatin1(Global_ThemeDidChange), nullptr);
}

void PDFWindowController::onMenuBarThemeChanged(const Notification&)
{
    if (window())
        applyThemeToMenuBar(*window()->menuBar(), *ZVThemeProvider::current());
}
