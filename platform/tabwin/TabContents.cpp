#include "tabwin/TabContents.h"

#include "tabwin/TabStripModel.h"
#include "tabwin/TabURL.h"

TabContents::TabContents(QObject* parent)
    : QObject(parent)
{
}

TabContents::~TabContents()
{
    // The view is ours even while a window shows it.
    delete m_view.data();
}

QString TabContents::nibName() const
{
    return QString();
}

QWidget* TabContents::view()
{
    if (!m_view && !m_loadingView) {
        m_loadingView = true;
        QWidget* view = loadView();
        m_loadingView = false;
        m_view = view ? view : new QWidget;
    }
    return m_view.data();
}

QWidget* TabContents::loadView()
{
    return new QWidget;
}

void TabContents::setUrl(const QString& url)
{
    if (url == m_url && url.isNull() == m_url.isNull())
        return;
    m_url = url;
    emit appearanceChanged(this);
}

bool TabContents::showsURL(const QUrl& wanted) const
{
    return tabURLMatches(m_url, wanted);
}

void TabContents::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit appearanceChanged(this);
}

void TabContents::setIcon(const QIcon& icon)
{
    m_icon = icon;
    emit appearanceChanged(this);
}

TabWindowController* TabContents::windowController() const
{
    return m_model ? m_model->windowController() : nullptr;
}

void TabContents::destroy(QObject*)
{
    m_destroyed = true;
}

void TabContents::tabDidBecomeSelected() {}

bool TabContents::shouldClose()
{
    return true;
}

bool TabContents::hasChangesToPromptUser()
{
    return false;
}
