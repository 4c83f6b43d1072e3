/*
 * Builds a popup menu of the services that apply to the given files, places it beside a rectangle
 * and turns whatever happens to it into one signal. Showing the menu resets the reported flag; a
 * chosen action and the hiding of the menu both lead to finish(), where the first to arrive wins.
 */
#include "desktop/SharingServicePicker.h"

#include <QMenu>
#include <QScreen>
#include <QWidget>

SharingServicePicker::SharingServicePicker(const QList<QUrl>& items, QObject* parent, const QDBusConnection& bus)
    : QObject(parent)
    , m_items(items)
    , m_bus(bus)
{
}

SharingServicePicker::~SharingServicePicker()
{
    // The menu is a child of the view, not of the picker, so it has to be deleted here; the
    // pointer is already null when a closed menu has deleted itself.
    delete m_menu.data();
}

void SharingServicePicker::showRelativeToRect(const QRect& rect, QWidget* view, Qt::Edge preferredEdge)
{
    delete m_menu.data();
    m_reported = false;
    const QList<SharingService> services = SharingServices::servicesForItems(m_items, m_bus);
    if (services.isEmpty()) {
        finish(QString());
        return;
    }

    m_menu = new QMenu(view);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const SharingService& service : services) {
        QAction* action = m_menu->addAction(service.title);
        action->setObjectName(service.identifier);
        action->setEnabled(service.enabled);
        connect(action, &QAction::triggered, this, [this, service] {
            if (!service.perform(m_items))
                qWarning("Sharing through %s failed", qUtf8Printable(service.identifier));
            finish(service.identifier);
        });
    }
    // A triggered action closes the menu after reporting; a menu closed any other way was dismissed.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        // Queued so that an action triggered by the same click reports its identifier first; this
        // empty report then finds m_reported set and is dropped.
        QMetaObject::invokeMethod(
            this, [this] { finish(QString()); }, Qt::QueuedConnection);
    });

    const QSize size = m_menu->sizeHint();
    const QRect anchor = view ? QRect(view->mapToGlobal(rect.topLeft()), rect.size()) : rect;
    QPoint at;
    switch (preferredEdge) {
    case Qt::TopEdge:
        at = QPoint(anchor.left(), anchor.top() - size.height());
        break;
    case Qt::LeftEdge:
        at = QPoint(anchor.left() - size.width(), anchor.top());
        break;
    case Qt::RightEdge:
        // QRect::right() is left + width - 1: a rectangle at 100 that is 50 wide gives 149, so the
        // menu starts at 150.
        at = QPoint(anchor.right() + 1, anchor.top());
        break;
    case Qt::BottomEdge:
        at = QPoint(anchor.left(), anchor.bottom() + 1);
        break;
    }
    // QMenu::popup keeps the menu on the screen, moving it to the other side when it must.
    m_menu->popup(at);
}

void SharingServicePicker::finish(const QString& identifier)
{
    if (m_reported)
        return;
    m_reported = true;
    emit didChooseSharingService(this, identifier);
}
