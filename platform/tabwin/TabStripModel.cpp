#include "tabwin/TabStripModel.h"

#include "tabwin/TabContents.h"
#include "tabwin/TabWindowController.h"

TabStripModel::TabStripModel(TabWindowController* controller)
    : QObject(nullptr)
    , m_controller(controller)
{
}

TabStripModel::~TabStripModel()
{
    // Tabs still here when the window goes away are deleted with it, without hooks: the window
    // was allowed to close, so there is nothing left to ask them.
    const auto tabs = m_tabs;
    m_tabs.clear();
    for (const QPointer<TabContents>& contents : tabs)
        delete contents.data();
}

TabContents* TabStripModel::getTabContentsAtIndex(int index) const
{
    if (index < 0 || index >= m_tabs.size())
        return nullptr;
    return m_tabs.at(index).data();
}

int TabStripModel::getIndexOfTabContents(const TabContents* contents) const
{
    if (!contents)
        return -1;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs.at(i).data() == contents)
            return i;
    return -1;
}

bool TabStripModel::adopt(TabContents* contents)
{
    if (!contents || contents->m_model || contents->m_destroyed)
        return false;
    contents->m_model = this;
    contents->setParent(this);
    connect(contents, &TabContents::appearanceChanged, this, &TabStripModel::onContentsAppearanceChanged);
    connect(contents, &QObject::destroyed, this, &TabStripModel::dropDeletedContents, Qt::QueuedConnection);
    return true;
}

void TabStripModel::release(TabContents* contents)
{
    disconnect(contents, nullptr, this, nullptr);
    contents->destroy(this);
    contents->m_model = nullptr;
    contents->deleteLater();
}

int TabStripModel::appendTabContents(TabContents* contents, bool foreground)
{
    return insertTabContentsAt(contents, count(), foreground);
}

int TabStripModel::insertTabContentsAt(TabContents* contents, int index, bool foreground)
{
    if (!adopt(contents))
        return -1;
    index = qBound(0, index, count());
    m_tabs.insert(index, contents);
    if (m_selectedIndex >= index)
        ++m_selectedIndex;
    emit tabInsertedAt(contents, index, foreground);
    if (foreground || m_selectedIndex < 0) {
        const int now = getIndexOfTabContents(contents);
        if (now >= 0)
            select(now, getSelectedTabContents(), false);
    }
    return getIndexOfTabContents(contents);
}

bool TabStripModel::takeAt(int index)
{
    const bool wasSelected = index == m_selectedIndex;
    m_tabs.removeAt(index);
    if (wasSelected)
        m_selectedIndex = -1;
    else if (index < m_selectedIndex)
        --m_selectedIndex;
    return wasSelected;
}

void TabStripModel::settleAfterTaking(int index, bool wasSelected)
{
    // The tab after the one taken (else the one before) takes its place as the selected one.
    if (wasSelected && m_selectedIndex < 0 && !m_tabs.isEmpty())
        select(qMin(index, count() - 1), nullptr, false);
    if (m_tabs.isEmpty())
        emit tabStripEmpty();
}

TabContents* TabStripModel::detachTabContentsAt(int index)
{
    TabContents* contents = getTabContentsAtIndex(index);
    if (!contents)
        return nullptr;
    const bool wasSelected = takeAt(index);
    disconnect(contents, nullptr, this, nullptr);
    contents->m_model = nullptr;
    contents->setParent(nullptr);
    emit tabDetachedAt(contents, index);

    settleAfterTaking(index, wasSelected);
    return contents;
}

bool TabStripModel::replaceTabContentsAt(int index, TabContents* contents)
{
    TabContents* old = getTabContentsAtIndex(index);
    if (!old || !adopt(contents))
        return false;
    m_tabs[index] = contents;
    emit tabReplacedAt(old, contents, index);
    if (index == m_selectedIndex && getTabContentsAtIndex(index) == contents)
        select(index, old, false);
    release(old);
    return true;
}

void TabStripModel::select(int index, TabContents* previous, bool userGesture)
{
    TabContents* contents = getTabContentsAtIndex(index);
    if (!contents)
        return;
    m_selectedIndex = index;
    emit tabSelectedAt(contents, previous, index, userGesture);
}

void TabStripModel::selectTabContentsAt(int index, bool userGesture)
{
    if (!getTabContentsAtIndex(index))
        return;
    select(index, getSelectedTabContents(), userGesture);
}

void TabStripModel::selectNextTab()
{
    if (count() < 2)
        return;
    selectTabContentsAt((m_selectedIndex + 1) % count(), true);
}

void TabStripModel::selectPreviousTab()
{
    if (count() < 2)
        return;
    selectTabContentsAt((m_selectedIndex - 1 + count()) % count(), true);
}

void TabStripModel::moveTabContents(int from, int to)
{
    TabContents* contents = getTabContentsAtIndex(from);
    if (!contents || to < 0 || to >= count() || from == to)
        return;
    TabContents* selected = getSelectedTabContents();
    m_tabs.move(from, to);
    m_selectedIndex = getIndexOfTabContents(selected);
    emit tabMoved(contents, from, to);
}

bool TabStripModel::selectTabContentsByURL(const QUrl& url)
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        TabContents* contents = m_tabs.at(i).data();
        if (contents && contents->showsURL(url)) {
            selectTabContentsAt(i, true);
            return true;
        }
    }
    return false;
}

bool TabStripModel::selectTabContentsByURL(const QString& url)
{
    return selectTabContentsByURL(QUrl(url));
}

bool TabStripModel::closeTabContentsAtIndex(int index, int closeTypes)
{
    Q_UNUSED(closeTypes);
    QPointer<TabContents> contents = getTabContentsAtIndex(index);
    if (!contents)
        return false;
    if (m_controller && !m_controller->shouldCloseContentsAt(index))
        return false;
    // The hooks may run event loops (prompts) in which anything can happen to the strip.
    if (!contents || getIndexOfTabContents(contents) < 0)
        return true;
    if (!contents->shouldClose())
        return false;
    if (!contents)
        return true;
    index = getIndexOfTabContents(contents);
    if (index < 0)
        return true;

    const bool wasSelected = takeAt(index);
    emit tabDetachedAt(contents, index);

    release(contents);

    settleAfterTaking(index, wasSelected);
    return true;
}

void TabStripModel::removeAllTabs()
{
    while (!m_tabs.isEmpty()) {
        const int index = int(m_tabs.size()) - 1;
        QPointer<TabContents> contents = m_tabs.takeLast();
        if (index == m_selectedIndex)
            m_selectedIndex = -1;
        emit tabDetachedAt(contents, index);
        if (contents)
            release(contents);
    }
    m_selectedIndex = -1;
}

bool TabStripModel::closeSelectedTab()
{
    if (m_selectedIndex < 0)
        return false;
    return closeTabContentsAtIndex(m_selectedIndex, CloseNone);
}

void TabStripModel::dropDeletedContents()
{
    // Contents deleted by someone else while still in the strip: its tab goes without hooks.
    bool selectionLost = false;
    for (int i = int(m_tabs.size()) - 1; i >= 0; --i) {
        if (m_tabs.at(i))
            continue;
        m_tabs.removeAt(i);
        if (i == m_selectedIndex) {
            m_selectedIndex = -1;
            selectionLost = true;
        } else if (i < m_selectedIndex) {
            --m_selectedIndex;
        }
        emit tabDetachedAt(nullptr, i);
    }
    if (selectionLost && !m_tabs.isEmpty())
        select(0, nullptr, false);
    if (selectionLost && m_tabs.isEmpty())
        emit tabStripEmpty();
}

void TabStripModel::onContentsAppearanceChanged(TabContents* contents)
{
    const int index = getIndexOfTabContents(contents);
    if (index >= 0)
        emit tabChangedAt(contents, index);
}
