#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QRect>
#include <QUrl>

class SharingServicePicker;
class QWidget;

// The share menu for a document's file, anchored at a button: one shared service used by every
// share button. It holds each menu it shows until that menu reports the user's choice (or its
// dismissal), so several may be pending at once. Main thread only.
class ZVSharingService : public QObject {
    Q_OBJECT
public:
    static ZVSharingService& shared();

    // The menus shown and not yet finished, in the order shown.
    const QList<SharingServicePicker*>& pickers() const { return m_pickers; }
    void setPickers(const QList<SharingServicePicker*>& pickers) { m_pickers = pickers; }

    // Shows the menu for the file beside `rect` of `view`, below it when there is room.
    void showMenuWithRelativeTo(const QRect& rect, QWidget* view, const QUrl& url);
    // A picker reports the user's choice: it is forgotten, when held.
    void sharingServicePickerDidChoose(SharingServicePicker* picker, const QString& serviceIdentifier);

    // Where the desktop's services are looked for; the session bus unless set.
    void setBus(const QDBusConnection& bus) { m_bus = bus; }

private:
    ZVSharingService();

    QList<SharingServicePicker*> m_pickers;
    QDBusConnection m_bus = QDBusConnection::sessionBus();
};
