/*
 * Works out per-application folders under the desktop's standard locations. Data folders are
 * merely listed, not created, whereas the cache folder is really made on disk, and a new one for
 * each successful call.
 */
#include "ZVFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QUuid>

namespace {

QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Zelvado") : name;
}

} // namespace

namespace YExtensions {

QStringList applicationSupportDirectoryPaths()
{
    // Initialised once, on the first call, so an application name set later has no effect on these
    // paths.
    static const QStringList paths = [] {
        QStringList out;
        for (const QString& base : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            out.append(base + u'/' + applicationName());
        return out;
    }();
    return paths;
}

QString uniqueChewableItemsDirectoryPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    const QString root = base + u'/' + applicationName();
    // Creates the missing parents, as mkdir below makes a single level; an existing folder counts
    // as success.
    if (!QDir().mkpath(root))
        return {};
    QDir rootDir(root);
    // mkdir fails on an existing name, so a clash with a folder made meanwhile just tries again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (rootDir.mkdir(name))
            return rootDir.filePath(name);
    }
    return {};
}

} // namespace YExtensions
