#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QUrl>

// One recent file of the start tab's grid: its name without extension, its URL as the recent
// list gives it, and its thumbnail (null while it is being drawn, or when it has none).
struct RecentItem {
    QString title;
    QUrl URL;
    QImage thumb;
    // True once the thumbnail's drawing ended, with or without a picture.
    bool thumbFinished = false;
};

// The picture a grid cell shows: the thumbnail fitted into `size` and centred, with a thin
// frame; a generic page in the same place when there is no thumbnail.
QPixmap recentItemPicture(const QImage& thumb, const QSize& size, qreal devicePixelRatio);
QImage genericPageImage(const QSize& size);
