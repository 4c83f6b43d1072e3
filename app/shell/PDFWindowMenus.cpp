// The menu bar of a document window: which commands of the table (PDFWindowCommands.cpp) each
// menu holds, in what order. Each item carries the name of the command it sends and, for a
// choice among values, the value as its tag; the window runs the command and validates the item
// as the table says.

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

QAction* addItem(PDFWindowController* controller, QMenu* menu, const QString& title, const QString& command,
                 const QList<QKeySequence>& keys, int tag)
{
    QAction* item = menu->addAction(title);
    ZVSetMenuItemAction(item, command, tag);
    // A search field or the editors take their own keys first; the window's commands get what
    // they leave.
    item->setShortcuts(keys);
    item->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(item, &QAction::triggered, controller, [controller, item] {
        controller->performAction(PDFWindowController::menuItemAction(item), item);
    });
    return item;
}

// The item of the command named `name`, with the title and keys the table gives it.
QAction* addItem(PDFWindowController* controller, QMenu* menu, const char* name)
{
    const PDFWindowController::Command* command = PDFWindowController::command(QString::fromLatin1(name));
    Q_ASSERT(command);
    return addItem(controller, menu, command->title, command->name, command->keys, 0);
}

// The same, with a check mark while it names the state in force (a zoom).
QAction* addCheckedItem(PDFWindowController* controller, QMenu* menu, const char* name)
{
    QAction* item = addItem(controller, menu, name);
    item->setCheckable(true);
    return item;
}

// One value of a command that chooses among values, titled here.
QAction* addChoice(PDFWindowController* controller, QMenu* menu, const QString& title, const char* name, int tag,
                   const QList<QKeySequence>& keys = {})
{
    QAction* item = addItem(controller, menu, title, QString::fromLatin1(name), keys, tag);
    item->setCheckable(true);
    return item;
}

void buildFileMenu(PDFWindowController* c, QMenu* m)
{
    for (const char* name : {"newDocument:", "onNew:", "openDocument:"})
        addItem(c, m, name);
    m->addSeparator();
    for (const char* name : {"PDF_saveDocument:", "PDF_saveDocumentAs:", "PDF_showInFinder:"})
        addItem(c, m, name);
    m->addSeparator();
    for (const char* name : {"PDF_print:", "PDF_printWithoutAnnotations:"})
        addItem(c, m, name);
    m->addSeparator();
    for (const char* name : {"performCloseTabAction:", "performCloseWindowAction:"})
        addItem(c, m, name);
    m->addSeparator();
    addItem(c, m, "terminate:")->setMenuRole(QAction::QuitRole);
}

void buildEditMenu(PDFWindowController* c, QMenu* m)
{
    for (const char* name : {"undo:", "redo:"})
        addItem(c, m, name);
    m->addSeparator();
    for (const char* name : {"cut:", "copy:", "paste:", "delete:", "selectAll:"})
        addItem(c, m, name);
    m->addSeparator();
    addItem(c, m, "performFindPanelAction:");
    m->addSeparator();
    addItem(c, m, "onShowPrefWindow:")->setMenuRole(QAction::PreferencesRole);
}

void buildViewMenu(PDFWindowController* c, QMenu* m)
{
    addChoice(c, m, QObject::tr("&Single Page"), "PDF_onChangeDisplayMode:", 0);
    addChoice(c, m, QObject::tr("&Two Pages"), "PDF_onChangeDisplayMode:", 1);
    m->addSeparator();
    addChoice(c, m, QObject::tr("&No Split"), "PDF_onChangeSplitMode:", int(PDFSplitViewMode::none));
    addChoice(c, m, QObject::tr("Split Side &by Side"), "PDF_onChangeSplitMode:", int(PDFSplitViewMode::horizontal));
    addChoice(c, m, QObject::tr("Split Stac&ked"), "PDF_onChangeSplitMode:", int(PDFSplitViewMode::vertical));
    addItem(c, m, "PDF_onSplitViewSwap:");
    m->addSeparator();
    // The first item is titled "Show" or "Hide" by validation; its menu says what it shows.
    QMenu* sidebar = m->addMenu(QObject::tr("Si&debar"));
    addItem(c, sidebar, "PDF_onShowSidebar:")->setToolTip(QObject::tr("Show or hide the sidebar"));
    sidebar->addSeparator();
    addChoice(c, sidebar, QObject::tr("&Thumbnails"), "PDF_onChangeSidebarMode:", int(PDFSidebarMode::thumbnails));
    addChoice(c, sidebar, QObject::tr("Table of &Contents"), "PDF_onChangeSidebarMode:", int(PDFSidebarMode::toc));
    addChoice(c, sidebar, QObject::tr("&Annotations"), "PDF_onChangeSidebarMode:", int(PDFSidebarMode::annotations));
    addChoice(c, sidebar, QObject::tr("&Bookmarks"), "PDF_onChangeSidebarMode:", int(PDFSidebarMode::bookmarks));
    m->addSeparator();
    for (const char* name : {"PDF_onZoom100:", "PDF_onZoomFitWidth:", "PDF_onZoomFitPage:"})
        addCheckedItem(c, m, name);
    for (const char* name : {"PDF_onZoomIn:", "PDF_onZoomOut:"})
        addItem(c, m, name);
    m->addSeparator();
    addItem(c, m, "PDF_onShowPagesEditor:");
    m->addSeparator();
    QMenu* themes = m->addMenu(QObject::tr("T&heme"));
    const std::initializer_list<std::pair<int, const char*>> themeNames = {
        {0, "&Red"}, {1, "&Green"}, {2, "&Blue"}, {3, "&Sunset"}, {4, "&Night"}};
    for (const auto& [id, name] : themeNames)
        addChoice(c, themes, QObject::tr(name), "onChangeTheme:", id);
}

void buildGoMenu(PDFWindowController* c, QMenu* m)
{
    for (const char* name :
         {"PDF_onGoToPreviousPage:", "PDF_onGoToNextPage:", "PDF_onGoToFirstPage:", "PDF_onGoToLastPage:"})
        addItem(c, m, name);
    m->addSeparator();
    for (const char* name : {"PDF_onGoBack:", "PDF_onGoForward:"})
        addItem(c, m, name);
    m->addSeparator();
    for (const char* name : {"PDF_onGoToPage:", "PDF_onAddBookmark:"})
        addItem(c, m, name);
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
    for (const char* name :
         {"performSelectNextTabAction:", "performSelectPreviousTabAction:", "performMoveTabToNewWindowAction:"})
        addItem(c, m, name);
    m->addSeparator();
    for (const char* name : {"focusNextArea:", "focusPreviousArea:"})
        addItem(c, m, name);
}

void buildHelpMenu(PDFWindowController* c, QMenu* m)
{
    addItem(c, m, "onSendFeedback:");
    addItem(c, m, "showAboutDialog:")->setMenuRole(QAction::AboutRole);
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
