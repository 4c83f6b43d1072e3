#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// What a file can be shared with on this desktop: the entries of the share menu.
struct SharingService {
    QString identifier;
    QString title;
    // False when this desktop has nothing to carry the service out: the entry is shown but
    // cannot be chosen, so the user still learns that it exists.
    bool enabled = true;
    std::function<bool(const QList<QUrl>& files)> perform;
};

namespace SharingServices {

inline const QString kEmail = QStringLiteral("email");
inline const QString kCopy = QStringLiteral("copy");
inline const QString kShowInFileManager = QStringLiteral("show-in-file-manager");
inline const QString kOpenWith = QStringLiteral("open-with");

// The desktop portal's bus name and object, which carry the Email and OpenURI interfaces.
inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kEmailInterface = QStringLiteral("org.freedesktop.portal.Email");
inline const QString kOpenURIInterface = QStringLiteral("org.freedesktop.portal.OpenURI");
inline const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// The services for these items, in menu order, every entry always present; only local files
// are shared, so items without one give an empty list.
// - Email…: a new message with the files attached, through the desktop portal's Email
//   interface (the files handed over as open descriptors), else through xdg-email. Programs are
//   always started with an argument list, never through a shell.
// - Copy: the files onto the clipboard as file managers paste them (a URI list, GNOME's
//   copied-files format, and the paths as text).
// - Show in Files: the file manager's FileManager1 service, else the folder opened.
// - Open With…: the portal's OpenURI with the application chooser, else xdg-open.
// `bus` is where the portal and the file manager are looked for (the session bus normally).
QList<SharingService> servicesForItems(const QList<QUrl>& items,
                                       const QDBusConnection& bus = QDBusConnection::sessionBus());

// Whether a service of that name runs on the bus or can be started by it.
bool busHasService(const QDBusConnection& bus, const QString& name);

} // namespace SharingServices
