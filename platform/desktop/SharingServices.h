#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// What a file can be shared with on this desktop: the entries of the share menu.
struct SharingService {
    QString identifier;
    QString title;
    std::function<bool(const QList<QUrl>& files)> perform;
};

namespace SharingServices {

inline const QString kEmail = QStringLiteral("email");
inline const QString kCopy = QStringLiteral("copy");
inline const QString kShowInFileManager = QStringLiteral("show-in-file-manager");

// The services that accept these items, in menu order; only local files are shared.
// - Email: a new message with the files attached, through xdg-email (offered when installed).
//   The files are passed as arguments, never through a shell.
// - Copy: the files onto the clipboard, as file managers paste them.
// - Show in File Manager.
QList<SharingService> servicesForItems(const QList<QUrl>& items);

} // namespace SharingServices
