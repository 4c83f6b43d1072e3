#pragma once

#include <QDBusConnection>
#include <QList>
#include <QUrl>

// Showing files in the user's file manager.
class FileManager {
public:
    // Asks the file manager to show these local files selected, through the desktop's
    // org.freedesktop.FileManager1 service on `bus`. When that service is missing or fails,
    // the folders holding the files are opened instead. URLs that are not local files are
    // ignored. Returns at once (the request runs on the event loop): false when there was
    // nothing to show, because no URL named a local file in an existing folder.
    static bool activateFileViewerSelectingURLs(const QList<QUrl>& urls,
                                                const QDBusConnection& bus = QDBusConnection::sessionBus());

    // The folders the fallback opens for `urls`, each once, in order.
    static QList<QUrl> containingFolders(const QList<QUrl>& urls);

    // Long enough for a file manager that D-Bus has to start first.
    static constexpr int kCallTimeoutMs = 10000;
    static constexpr int kMaxFoldersOpened = 8;
};
