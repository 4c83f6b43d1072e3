#pragma once

#include "desktop/SharingServices.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// The share menu for some files, shown next to a rectangle of a view. Choosing an entry
// performs that service on the files; either way the picker then reports once, with the
// chosen service's identifier or an empty one when the menu was dismissed.
class SharingServicePicker : public QObject {
    Q_OBJECT
public:
    // The services are looked for on `bus` (the portal, the file manager).
    explicit SharingServicePicker(const QList<QUrl>& items, QObject* parent = nullptr,
                                  const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~SharingServicePicker() override;

    const QList<QUrl>& items() const { return m_items; }

    // Opens the menu beside `rect` (in `view`'s coordinates) on the preferred edge, when the
    // screen leaves room there. With no service for the items, reports a dismissal at once.
    void showRelativeToRect(const QRect& rect, QWidget* view, Qt::Edge preferredEdge);

    // The open menu, while it is shown.
    QMenu* menu() const { return m_menu; }

signals:
    void didChooseSharingService(SharingServicePicker* picker, const QString& serviceIdentifier);

private:
    void finish(const QString& identifier);

    QList<QUrl> m_items;
    QDBusConnection m_bus;
    QPointer<QMenu> m_menu;
    bool m_reported = false;
};
