#pragma once

#include <QString>
#include <QStringList>

namespace YExtensions {

// The application's data folders, most specific first: each data location of the desktop
// (XDG_DATA_HOME, then XDG_DATA_DIRS) followed by the application's name. Worked out once.
QStringList applicationSupportDirectoryPaths();

// A new, empty folder of its own under the application's cache folder (the place for files the
// system may throw away), named by a fresh UUID. Empty when it cannot be created.
QString uniqueChewableItemsDirectoryPath();

} // namespace YExtensions
