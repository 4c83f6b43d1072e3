#pragma once

#include <QString>

// The userInfo keys of the bookmark list's notifications (ZVBookmark.h), for those who post them
// and those who read them.
inline const QString ZVBookmarkIndexKey = QStringLiteral("Index"); // the position in the list (int)
inline const QString ZVBookmarkKey = QStringLiteral("Bookmark");   // the bookmark (std::shared_ptr<ZVBookmark>)
