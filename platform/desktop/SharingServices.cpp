#include "desktop/SharingServices.h"

#include "desktop/FileManager.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

namespace SharingServices {

namespace {

QList<QUrl> localFiles(const QList<QUrl>& items)
{
    QList<QUrl> files;
    for (const QUrl& url : items)
        if (url.isLocalFile() && url.host().isEmpty() && QFileInfo(url.toLocalFile()).isFile() && !files.contains(url))
            files.append(url);
    return files;
}

bool email(const QString& program, const QList<QUrl>& files)
{
    QStringList arguments;
    for (const QUrl& file : files)
        arguments << QStringLiteral("--attach") << file.toLocalFile();
    return QProcess::startDetached(program, arguments);
}

bool copy(const QList<QUrl>& files)
{
    auto* data = new QMimeData;
    data->setUrls(files);
    // GNOME's file managers paste files only from their own format.
    QByteArray copied = "copy";
    QStringList paths;
    for (const QUrl& file : files) {
        copied += '\n' + file.toEncoded();
        paths.append(file.toLocalFile());
    }
    data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
    data->setText(paths.join(u'\n'));
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

} // namespace

QList<SharingService> servicesForItems(const QList<QUrl>& items)
{
    const QList<QUrl> files = localFiles(items);
    if (files.isEmpty())
        return {};
    QList<SharingService> services;
    const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!xdgEmail.isEmpty()) {
        services.append({kEmail, QCoreApplication::translate("SharingServices", "Email"),
                         [xdgEmail](const QList<QUrl>& f) { return email(xdgEmail, localFiles(f)); }});
    }
    services.append({kCopy, QCoreApplication::translate("SharingServices", "Copy"),
                     [](const QList<QUrl>& f) { return copy(localFiles(f)); }});
    services.append({kShowInFileManager, QCoreApplication::translate("SharingServices", "Show in File Manager"),
                     [](const QList<QUrl>& f) { return FileManager::activateFileViewerSelectingURLs(localFiles(f)); }});
    return services;
}

} // namespace SharingServices
