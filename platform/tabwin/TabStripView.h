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
class TabStripView : public QWidget {
    Q_OBJECT
public:
    explicit TabStripView(TabStripModel* model, QWidget* parent = nullptr);

    QTabBar* tabBar() const { return m_tabBar; }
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

    QPointer<TabStripModel> m_model;
    QTabBar* m_tabBar;
    QToolButton* m_newTabButton;
    QColor m_background;
    QColor m_bottomLine;
    // True while the bar is being changed to follow the model, so its signals are not echoed.
    bool m_syncing = false;
    bool m_barMovedTab = false;
};
