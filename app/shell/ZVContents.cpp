#include "shell/ZVContents.h"

#include "shell/GlobalService.h"

ZVContents::ZVContents(QObject* parent)
    : TabContents(parent)
{
    markWindowListChanged();
}

ZVContents::~ZVContents()
{
    delete m_toolbar;
}

void ZVContents::setToolbar(QWidget* toolbar)
{
    if (m_toolbar == toolbar)
        return;
    delete m_toolbar;
    m_toolbar = toolbar;
}

void ZVContents::destroy(QObject* sender)
{
    TabContents::destroy(sender);
    markWindowListChanged();
}

void ZVContents::tabDidBecomeSelected()
{
    markWindowListChanged();
}

void ZVContents::markWindowListChanged()
{
    if (GlobalService* service = GlobalService::shared())
        service->setOpenedWindowsChanged(true);
}
