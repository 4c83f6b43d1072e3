#include "desktop/FileManager.h"

#include "foundation/FileNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

namespace {

QList<QUrl> localFiles(const QList<QUrl>& urls)
{
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || !url.host().isEmpty())
            continue;
        const QString path = QDir::cleanPath(FileNames::pathFromFileURL(url));
        if (!QDir::isAbsolutePath(path) || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
            continue;
        const QUrl file = FileNames::fileURLFromPath(path);
        if (!files.contains(file))
            files.append(file);
    }
    return files;
}

void openFolders(const QList<QUrl>& files)
{
    for (const QUrl& folder : FileManager::containingFolders(files))
        if (!QDesktopServices::openUrl(folder))
            qWarning("Could not open the folder %s", qUtf8Printable(FileNames::pathFromFileURL(folder)));
}

} // namespace

QList<QUrl> FileManager::containingFolders(const QList<QUrl>& urls)
{
    QList<QUrl> folders;
    for (const QUrl& file : localFiles(urls)) {
        const QUrl folder = FileNames::fileURLFromPath(QFileInfo(FileNames::pathFromFileURL(file)).absolutePath());
        if (!folders.contains(folder) && folders.size() < kMaxFoldersOpened)
            folders.append(folder);
    }
    return folders;
}

bool FileManager::activateFileViewerSelectingURLs(const QList<QUrl>& urls, const QDBusConnection& bus)
{
    const QList<QUrl> files = localFiles(urls);
    if (files.isEmpty())
        return false;
    if (!bus.isConnected()) {
        openFolders(files);
        return true;
    }

    QStringList uris;
    for (const QUrl& file : files)
        uris.append(QString::fromLatin1(file.toEncoded()));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asynchronous: a file manager that is slow to start must not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [files](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<> reply = *finished;
        if (reply.isError()) {
            qInfo("No file manager answered (%s); opening the folder instead", qUtf8Printable(reply.error().name()));
            openFolders(files);
        }
        finished->deleteLater();
    });
    return true;
}
