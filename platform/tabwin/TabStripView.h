#pragma once

#include <QPointer>
#include <QWidget>

class QTabBar;
class QToolButton;
class TabContents;
class TabStripModel;
class VQTheme;

// The strip of tabs at the top of a tabbed window: one tab per contents with its icon, title
// and close button, tabs that can be dragged into another order, and a button for a new tab.
// It only mirrors its model and hands the user's clicks back to it.
//
// A tab dragged away from the strip follows the pointer as a picture of itself; let go over
// another window's strip it moves there (before the tab under the pointer, or at the end), over
// another window elsewhere to the end of that window's strip, and anywhere else into a new
// window of its own (see TabWindowController::moveTabToNewWindow). Escape puts it back.
class TabStripView : public QWidget {
    Q_OBJECT
public:
    explicit TabStripView(TabStripModel* model, QWidget* parent = nullptr);
    ~TabStripView() override;

    // Every tab is at least this wide, so a click on a tab finds its title, not its close button.
    static constexpr int kMinimumTabWidth = 120;
    static constexpr int kMaximumTabWidth = 240;
    // How far past the strip a tab is dragged before it leaves it.
    static constexpr int kTearOffDistance = 30;

    QTabBar* tabBar() const { return m_tabBar; }
    // Where a tab let go at `pos` (in the tab bar's coordinates) is put: before the tab under it,
    // after it when on its right half, and at the end past the last tab.
    int dropIndexAt(QPoint pos) const;
    // Whether a tab is being dragged away from the strip now.
    bool isTearingOff() const { return m_tearing; }
    QToolButton* newTabButton() const { return m_newTabButton; }

    void applyTheme(const VQTheme* theme);

signals:
    void newTabRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void updateTab(int index, TabContents* contents);
    void onInserted(TabContents* contents, int index);
    void onDetached(int index);
    void onMoved(int from, int to);
    void onSelected(int index);
    void onUserChangedCurrent(int index);
    void onUserMovedTab(int from, int to);
    bool filterTabBarMouse(QEvent* event);
    void beginTearOff(QPoint globalPos);
    void moveTearOffImage(QPoint globalPos);
    void endTearOff();
    void finishTearOff(QPoint globalPos);

    QPointer<TabStripModel> m_model;
    QTabBar* m_tabBar;
    QToolButton* m_newTabButton;
    QColor m_background;
    QColor m_bottomLine;
    // True while the bar is being changed to follow the model, so its signals are not echoed.
    bool m_syncing = false;
    bool m_barMovedTab = false;
    // The tab pressed, and where (tab bar coordinates), while the button is down.
    int m_pressIndex = -1;
    QPoint m_pressPos;
    bool m_tearing = false;
    // Lets the bar see the release that ends its own move when a tab leaves the strip.
    bool m_passToBar = false;
    QPointer<QWidget> m_tearOffImage;
};
