#pragma once

#include "tabwin/TabWindowController.h"

#include <QWidget>

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <vector>

class QAction;
struct Notification;
class PDFContents;
class ZVContents;
class ZVToolbarController;

// The controller of one document window: its start tab, its toolbar area, the rules for
// closing a tab and the whole window (changed documents are asked about first), opening files
// dropped on it, and the banner area across its top.
//
// Made with TabWindowController::create<PDFWindowController>(). Announces itself with
// PDFWindow_DidCreate one event-loop turn after it is set up, and its closing with
// PDFWindow_ShouldClose.
class PDFWindowController : public TabWindowController {
    Q_OBJECT
public:
    explicit PDFWindowController(Key key);
    ~PDFWindowController() override;

    // The framework's lists, as document windows.
    static PDFWindowController* main();
    static QList<PDFWindowController*> all();
    static PDFWindowController* fromView(const QWidget* view);
    // The contents of every tab of every window, window by window, tab by tab.
    static QList<TabContents*> allContents();
    // Selects the tab of any window that shows `url` and brings its window to the front;
    // false when no tab shows it.
    static bool selectContentsBy(const QUrl& url);

    // ---- Opening documents -------------------------------------------------------------
    // Selects a tab that already shows `url` (in any window; answers null then), else makes a
    // document tab for it (an empty URL: a new untitled document) that takes the place of a
    // selected start tab when `reuseNewTab`, or is appended.
    PDFContents* openPDFDocumentWithURL(const QUrl& url, bool reuseNewTab, bool foreground);
    // Puts a document tab made elsewhere where openPDFDocumentWithURL puts a new one, and
    // answers it; null when the strip took it nowhere (it is deleted then).
    PDFContents* addPDFContents(PDFContents* contents, bool reuseNewTab, bool foreground);
    PDFContents* newPDFDocument();
    // Asks for one PDF file with the open panel and opens it.
    void openDocument();
    // Appends a new start tab and selects it.
    void openNewTab();
    // A compress tab in place of a selected start tab (the window is not brought forward), or
    // appended and selected.
    void openCompressTab();

    // ---- State -------------------------------------------------------------------------
    bool isClosingTabByUser() const { return m_isClosingTabByUser; }
    ZVContents* selectedContents() const;
    PDFContents* selectedPDFContents() const;
    ZVToolbarController* toolbarController() const;

    // ---- Info banner -------------------------------------------------------------------
    static constexpr int kInfoBannerHeight = 40;
    // The area across the window for one banner; hidden while none shows.
    QWidget* infoBannerContainer() const { return m_infoBannerContainer; }
    // Puts `banner` into the area (replacing another banner there) and opens the area. A
    // banner that already sits in another view is left where it is.
    void showInfoBanner(QWidget* banner);
    // Closes the area; the banner stays in it.
    void hideInfoBanner();

    // ---- Hooks -------------------------------------------------------------------------
    void commonInit() override;
    QString nibName() const override;
    TabContents* createBlankTabContents() override;
    ContentsToolbarController* createToolbarController() override;
    // A tab dragged out of the strip, or sent away by the Window menu, gets a document window.
    TabWindowController* createWindowForDetachedTab() override;
    bool shouldCloseContentsAt(int index) override;
    void userDropFileWithURL(const QUrl& url) override;
    // Closes the tabs with changes to ask about first, each selected while it asks, then the
    // others from the last; any Cancel keeps the window open with the tabs left.
    bool windowShouldClose(QObject* sender) override;

    // ---- Menu commands (PDFWindowActions.cpp) -------------------------------------------
    // Each acts on the window's selected tab and does nothing when what it needs is missing.
    // Commands that choose one value of a group read it from the sender's tag (ZVSenderTag).
    void onSendFeedback(QObject* sender = nullptr);
    void PDF_saveDocument(QObject* sender = nullptr);
    void PDF_saveDocumentAs(QObject* sender = nullptr);
    void PDF_showInFinder(QObject* sender = nullptr);
    void PDF_print(QObject* sender = nullptr);
    void PDF_printWithoutAnnotations(QObject* sender = nullptr);
    void newDocument(QObject* sender = nullptr);
    void performFindPanelAction(QObject* sender = nullptr);
    void performSelectNextTabAction(QObject* sender = nullptr);
    void performSelectPreviousTabAction(QObject* sender = nullptr);
    void performCloseTabAction(QObject* sender = nullptr);
    void performCloseWindowAction(QObject* sender = nullptr);
    // The selected tab into a window of its own (the keyboard's way to tear a tab off).
    void performMoveTabToNewWindowAction(QObject* sender = nullptr);
    void PDF_onChangeToolMode(QObject* sender);
    void PDF_onChangeDisplayMode(QObject* sender);
    void PDF_onShowPagesEditor(QObject* sender = nullptr);
    void PDF_onChangeSplitMode(QObject* sender);
    void PDF_onSplitViewSwap(QObject* sender = nullptr);
    void PDF_onShowSidebar(QObject* sender = nullptr);
    void PDF_onChangeSidebarMode(QObject* sender);
    void onChangeTheme(QObject* sender);
    void PDF_onGoToPreviousPage(QObject* sender = nullptr);
    void PDF_onGoToNextPage(QObject* sender = nullptr);
    void PDF_onGoToFirstPage(QObject* sender = nullptr);
    void PDF_onGoToLastPage(QObject* sender = nullptr);
    void PDF_onGoBack(QObject* sender = nullptr);
    void PDF_onGoForward(QObject* sender = nullptr);
    void PDF_onGoToPage(QObject* sender = nullptr);
    void PDF_onAddBookmark(QObject* sender = nullptr);
    void PDF_onZoom100(QObject* sender = nullptr);
    void PDF_onZoomFitWidth(QObject* sender = nullptr);
    void PDF_onZoomFitPage(QObject* sender = nullptr);
    void PDF_onZoomIn(QObject* sender = nullptr);
    void PDF_onZoomOut(QObject* sender = nullptr);
    void onThemeButtonClickedWithButton(QWidget* button);
    // F6 and Shift+F6 (PDFWindowFocus.cpp): the keyboard to the first control of the next or
    // previous of the window's areas, going round.
    void focusNextArea(QObject* sender = nullptr);
    void focusPreviousArea(QObject* sender = nullptr);
    // Runs the command named `action` ("PDF_saveDocument:", "copy:", ...) with `sender`;
    // false for a name the window does not know.
    bool performAction(const QString& action, QObject* sender);

    // ---- The menu commands (PDFWindowCommands.cpp) ------------------------------------------
    // One command of the menu bar: the name its items send, its item's title (with its access
    // letter) and keys, what runs it and whether it can run now (which may check its item and
    // title it). A command that chooses among values (a tool, a layout, a theme) has an item per
    // value, titled where the menu is built, and no title here.
    struct Command {
        using Perform = std::function<void(PDFWindowController& window, QObject* sender)>;
        using Validate = std::function<bool(PDFWindowController& window, QAction* item)>;
        QString name;
        QString title;
        QList<QKeySequence> keys;
        Perform perform;
        Validate validate;
    };
    // Every command, grouped by menu.
    static const std::vector<Command>& commands();
    // The command named `name`; null for none.
    static const Command* command(const QString& name);

    // ---- Menu validation (PDFWindowMenuValidation.cpp) -----------------------------------
    // Sets the item's enabled state, check mark and, for the sidebar item, title from the
    // selected tab, and answers whether it is enabled.
    bool validateMenuItem(QAction* item);
    // Every item of the menu bar, as the selected tab is now.
    void validateMenuItems();
    // The action name a menu item sends ("PDF_saveDocument:"); empty for none.
    static QString menuItemAction(const QAction* item);

    // ---- The keyboard's way round (PDFWindowFocus.cpp) ---------------------------------------
    // The areas shown now, in the order F6 visits them: the tab strip, the toolbar, the
    // annotation bar, the sidebar, the page views and the search results of a document tab; the
    // tab strip, the toolbar and the tab's view otherwise.
    QList<QWidget*> keyboardAreas() const;
    // Puts the window's controls in that order for Tab: the tab strip, then area by area.
    void arrangeTabOrder();

private:
    void onUserDropFile(const Notification& notification);
    void focusArea(int step);
    void buildMenus();
    void onMenuBarThemeChanged(const Notification& notification);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool closeTabsForWindowClose();

    QPointer<QWidget> m_infoBannerContainer;
    bool m_isClosingTabByUser = true;
};
