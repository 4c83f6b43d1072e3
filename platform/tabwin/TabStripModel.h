#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class TabContents;
class TabWindowController;

// The tabs of one window, in strip order, and which of them is selected. The window's
// controller creates it and answers its questions (may a tab close?) and hears about its
// changes through its hooks; widgets follow the signals.
//
// Every change is made on the main thread. Hooks may re-enter the model (a close prompt runs
// an event loop in which other tabs may close): operations find their tab again after each
// hook rather than trusting an index taken before it.
class TabStripModel : public QObject {
    Q_OBJECT
public:
    // Passed as `closeTypes`; no kind of close is treated differently yet.
    enum CloseType { CloseNone = 0 };

    explicit TabStripModel(TabWindowController* controller);
    ~TabStripModel() override;

    TabWindowController* windowController() const { return m_controller; }

    int count() const { return int(m_tabs.size()); }
    bool empty() const { return m_tabs.isEmpty(); }
    // Negative when no tab is selected.
    int selectedIndex() const { return m_selectedIndex; }
    TabContents* getSelectedTabContents() const { return getTabContentsAtIndex(m_selectedIndex); }
    TabContents* getTabContentsAtIndex(int index) const;
    int getIndexOfTabContents(const TabContents* contents) const;

    // Adds a tab at the end and takes ownership of the contents. With `foreground`, or when no
    // tab is selected yet, the new tab becomes the selected one. Contents already in a strip
    // (this one or another) is refused. Answers the new tab's index, or -1.
    int appendTabContents(TabContents* contents, bool foreground);

    // Adds a tab at `index` (clamped to the strip) and takes ownership of the contents, as
    // `appendTabContents` does. Answers the new tab's index, or -1.
    int insertTabContentsAt(TabContents* contents, int index, bool foreground);

    // Takes the tab at `index` out of the strip without closing it, for another strip to take:
    // nothing is asked, the contents gets no `destroy()`, keeps its view and belongs to the
    // caller until it joins a strip again. A neighbour is selected as when a tab closes. Null
    // when the index is out of range.
    TabContents* detachTabContentsAt(int index);

    // Puts `contents` in the place of the tab at `index`, selected when that tab was. The old
    // contents gets `destroy()` and is deleted later. False (and nothing changes) when the
    // index is out of range or the contents cannot join.
    bool replaceTabContentsAt(int index, TabContents* contents);

    // Selecting the tab that is already selected announces it again.
    void selectTabContentsAt(int index, bool userGesture);
    // Both wrap around the ends; with fewer than two tabs they do nothing.
    void selectNextTab();
    void selectPreviousTab();

    // Moves a tab within the strip; the selection follows its contents.
    void moveTabContents(int from, int to);

    // Selects the first tab whose URL names the same resource as `url` (see TabURL.h).
    bool selectTabContentsByURL(const QUrl& url);
    bool selectTabContentsByURL(const QString& url);

    // Closes a tab: asks the window controller's `shouldCloseContentsAt`, then the contents'
    // `shouldClose`; when both agree the tab is removed, a neighbour (the next tab, else the
    // previous one) is selected if the closed tab was, and the contents gets `destroy()`.
    // True when the tab is gone on return.
    bool closeTabContentsAtIndex(int index, int closeTypes = CloseNone);
    bool closeSelectedTab();

signals:
    void tabInsertedAt(TabContents* contents, int index, bool foreground);
    void tabDetachedAt(TabContents* contents, int index);
    void tabReplacedAt(TabContents* oldContents, TabContents* newContents, int index);
    void tabMoved(TabContents* contents, int from, int to);
    void tabSelectedAt(TabContents* contents, TabContents* previousContents, int index, bool userGesture);
    void tabChangedAt(TabContents* contents, int index);
    // The last tab has gone.
    void tabStripEmpty();

private:
    // Takes the tab at index out of the list, keeping the selected index on its tab; answers
    // whether it was the selected one.
    bool takeAt(int index);
    // After a tab was taken and announced: a new selection, or the strip's emptiness announced.
    void settleAfterTaking(int index, bool wasSelected);
    friend class TabWindowController;
    // Removes every tab, last first, each getting `destroy()`; nothing is asked.
    void removeAllTabs();

    bool adopt(TabContents* contents);
    void release(TabContents* contents);
    void select(int index, TabContents* previous, bool userGesture);
    void onContentsAppearanceChanged(TabContents* contents);
    void dropDeletedContents();

    TabWindowController* m_controller;
    QList<QPointer<TabContents>> m_tabs;
    int m_selectedIndex = -1;
};
