#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

class ContentsToolbarController;
class QMainWindow;
class QVBoxLayout;
class QWidget;
class TabContents;
class TabStripModel;
class TabStripView;
class TabWindow;

// The controller of one tabbed window: a tab strip on top, the toolbar area of the selected
// tab below it, then the selected tab's view.
//
// Controllers are made with `create<T>()`, which runs `commonInit()` once the object is fully
// constructed (a virtual hook cannot reach a subclass from inside the base constructor):
//
//     auto* controller = TabWindowController::create<MyWindowController>();
//
// Subclass constructors take the `Key` they are given and hand it to the base.
//
// A controller lives until its window closes; it then leaves `allControllers()` at once and
// deletes itself on a later turn of the event loop. Every close of the window — its close
// button, `close()`, a close started by code — asks `windowShouldClose()` first. A window whose
// last tab is closed closes too, one event-loop turn later if it is still empty then, without
// asking `windowShouldClose()`: there is nothing left in it to ask about. When the last window
// has closed, TabWindowRegistry says so.
class TabWindowController : public QObject {
    Q_OBJECT
protected:
    class Key {
        friend class TabWindowController;
        Key() = default;
    };

public:
    explicit TabWindowController(Key key);
    ~TabWindowController() override;

    template <class T, class... Args>
    static T* create(Args&&... args)
    {
        T* controller = new T(Key(), std::forward<Args>(args)...);
        controller->runCommonInit();
        return controller;
    }

    // The frontmost controller: the one whose visible window was activated or brought to the
    // front last; null when no window is visible.
    static TabWindowController* main();
    // Every controller whose window has not closed, in the order they were made.
    static QList<TabWindowController*> allControllers();
    // The controller whose window holds `view` (also through dialogs and popups parented to
    // a widget of that window), or null.
    static TabWindowController* fromView(const QWidget* view);

    TabStripModel* tabStripModel() const { return m_model.get(); }
    ContentsToolbarController* contentsToolbarController() const { return m_toolbarController; }

    QMainWindow* window() const;
    TabStripView* tabStripView() const { return m_tabStripView; }
    // The column below the tab strip: the toolbar area, then the tab content area. Subclasses
    // may insert their own rows (banners and the like) into it.
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    // The widget that holds the selected tab's view.
    QWidget* tabContentArea() const { return m_tabContentArea; }

    void showWindow();
    void makeKeyAndOrderFront();
    void orderOut();
    bool isMainWindow() const;
    bool isClosed() const { return m_closed; }

    // Stores the window's frame in the user defaults under `name` whenever it moves or
    // resizes, and takes the stored frame now if there is one.
    void setWindowFrameAutosaveName(const QString& name);
    QString windowFrameAutosaveName() const { return m_frameAutosaveName; }

    // Shrinks and moves the window, with its frame, into the available area of the screen it is
    // (mostly) on, where it does not fit already. A window not yet shown or moved keeps the
    // place the window system gives it and is only made small enough; once the window manager
    // has framed it, it is fitted again with that frame. Windows are fitted when they are made,
    // take a stored frame or open for a torn-off tab; the program fits those it places itself.
    void fitWindowOnScreen();

    // Closes the window when `windowShouldClose(nullptr)` agrees. True when it closed.
    bool close();

    // ---- Moving tabs between windows -------------------------------------------------------
    // Moves the tab showing `contents` into `target`'s strip before `index` (out of range: at
    // the end), selects it there and brings `target` to the front. A window left without tabs
    // closes, as when its last tab is closed. False (nothing changes) when the contents is in
    // no window, `target` is its own window or has closed.
    static bool moveTabContents(TabContents* contents, TabWindowController* target, int index = -1);
    // Whether the tab at `index` may leave for a window of its own: there is a tab to move, it
    // is not the window's only one, and `createWindowForDetachedTab()` makes windows.
    bool canMoveTabToNewWindow(int index) const;
    // Moves the tab at `index` into a new window (the hook's), placed with its top-left corner at
    // `topLeft` when one is given, and shows it. Null when `canMoveTabToNewWindow` says no.
    TabWindowController* moveTabToNewWindow(int index, std::optional<QPoint> topLeft = std::nullopt);

    // Hooks.
    // Called once by `create()`. Overrides call the base first.
    virtual void commonInit();
    virtual QString nibName() const;
    // A new, empty tab (the strip's "new tab" button appends one). May answer null.
    virtual TabContents* createBlankTabContents();
    // Called once per window by the base `commonInit()`.
    virtual ContentsToolbarController* createToolbarController();
    // False keeps the tab at `index`.
    virtual bool shouldCloseContentsAt(int index);
    virtual void tabSelectedWithContents(TabContents* contents, TabContents* previousContents, int index,
                                         bool userGesture);
    virtual void tabReplacedWithContents(TabContents* contents, int index);
    // A local file dropped on the window, once per file in the order of the drop.
    virtual void userDropFileWithURL(const QUrl& url);
    // A new window, not yet shown and without tabs, for a tab that leaves this one. Null (the
    // default) keeps every tab in the window it was opened in.
    virtual TabWindowController* createWindowForDetachedTab();
    // Asked on every close of the window; false keeps it open. The base closes the tabs from
    // the last to the first and refuses at the first tab that stays.
    virtual bool windowShouldClose(QObject* sender);

private:
    friend class TabWindow;

    void runCommonInit();
    void buildWindow();
    void applyTheme();
    void showSelectedContentsView(TabContents* contents);
    void updateWindowTitle();
    void bringToFront();
    void closeIfStillEmpty();
    bool handleCloseRequest(QObject* sender);
    void finishClose();
    void saveWindowFrame();

    void onTabSelected(TabContents* contents, TabContents* previous, int index, bool userGesture);
    void onTabReplaced(TabContents* oldContents, TabContents* newContents, int index);
    void onTabDetached(TabContents* contents, int index);

    std::unique_ptr<TabStripModel> m_model;
    TabWindow* m_window = nullptr;
    TabStripView* m_tabStripView = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_tabContentArea = nullptr;
    QPointer<QWidget> m_shownView;
    ContentsToolbarController* m_toolbarController = nullptr;
    QString m_frameAutosaveName;
    bool m_initialized = false;
    bool m_closing = false;
    bool m_closed = false;
};
