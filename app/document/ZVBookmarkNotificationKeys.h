#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class ZVBookmark;

// The userInfo keys of the bookmark list's notifications (ZVBookmark.h), for those who post them
// and those who read them.
inline const QString ZVBookmarkIndexKey = QStringLiteral("Index"); // the position in the list (int)
inline const QString ZVBookmarkKey = QStringLiteral("Bookmark");   // the bookmark (std::shared_ptr<ZVBookmark>)

// The payload of those notifications, read and written through the keys above: no index when the
// payload has none that reads as a number, a null bookmark when it has none.
struct ZVBookmarkChangeInfo {
    std::optional<int> index;
    std::shared_ptr<ZVBookmark> bookmark;
    static ZVBookmarkChangeInfo fromUserInfo(const QVariantMap& userInfo);
    QVariantMap toUserInfo() const;
};
