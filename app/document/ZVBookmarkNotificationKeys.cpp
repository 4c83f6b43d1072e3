/*
 * Packs a bookmark change into a notification's map and unpacks it again, tolerating a payload
 * that lacks either part.
 */
#include "document/ZVBookmarkNotificationKeys.h"

#include "document/ZVBookmark.h"

ZVBookmarkChangeInfo ZVBookmarkChangeInfo::fromUserInfo(const QVariantMap& userInfo)
{
    ZVBookmarkChangeInfo info;
    bool ok = false;
    if (const int index = userInfo.value(ZVBookmarkIndexKey).toInt(&ok); ok)
        info.index = index;
    if (const QVariant value = userInfo.value(ZVBookmarkKey); value.canConvert<std::shared_ptr<ZVBookmark>>())
        info.bookmark = value.value<std::shared_ptr<ZVBookmark>>();
    return info;
}

QVariantMap ZVBookmarkChangeInfo::toUserInfo() const
{
    QVariantMap userInfo{{ZVBookmarkKey, QVariant::fromValue(bookmark)}};
    // An absent index leaves its key out, so it reads back as absent and not as position 0.
    if (index)
        userInfo.insert(ZVBookmarkIndexKey, *index);
    return userInfo;
}
