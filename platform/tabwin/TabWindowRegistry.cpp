#include "tabwin/TabWindowRegistry.h"

#include "foundation/MainQueue.h"
#include "tabwin/TabWindowController.h"

#include <QMainWindow>

TabWindowRegistry* TabWindowRegistry::instance()
{
    static TabWindowRegistry* registry = new TabWindowRegistry; // lives for the whole run
    return registry;
}

QList<TabWindowController*> TabWindowRegistry::controllers() const
{
    QList<TabWindowController*> all;
    for (const QPointer<TabWindowController>& controller : m_creationOrder)
        if (controller && !controller->isClosed())
            all.append(controller.data());
    return all;
}

TabWindowController* TabWindowRegistry::frontmost() const
{
    for (const QPointer<TabWindowController>& controller : m_frontOrder)
        if (controller && !controller->isClosed() && controller->window()->isVisible())
            return controller.data();
    return nullptr;
}

void TabWindowRegistry::add(TabWindowController* controller)
{
    m_creationOrder.removeAll(nullptr);
    if (!m_creationOrder.contains(controller))
        m_creationOrder.append(controller);
}

void TabWindowRegistry::bringToFront(TabWindowController* controller)
{
    m_frontOrder.removeAll(nullptr);
    m_frontOrder.removeAll(controller);
    m_frontOrder.prepend(controller);
}

void TabWindowRegistry::remove(TabWindowController* controller)
{
    m_creationOrder.removeAll(controller);
    m_frontOrder.removeAll(controller);
    m_creationOrder.removeAll(nullptr);
    m_frontOrder.removeAll(nullptr);
}

void TabWindowRegistry::closed(TabWindowController* controller)
{
    remove(controller);
    emit controllerClosed(controller);
    if (!controllers().isEmpty())
        return;
    MainQueue::async(
        [this] {
            if (controllers().isEmpty())
                emit lastWindowClosed();
        },
        this);
}
