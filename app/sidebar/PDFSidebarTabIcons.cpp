/*
 * Draws the sidebar's tab icons as vector strokes on an 18 by 18 canvas with the origin at the
 * upper left. PDFSidebarTabIcon picks the drawing function for a tab value, and
 * PDFSidebarTabPixmap renders its result on first request and keeps it for later calls.
 */
#include "sidebar/PDFSidebarTabIcons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr QSizeF kIconSize(18, 18);

void drawThumbnails(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4.5, 1.5, 9, 6.5));
    p.drawRect(QRectF(4.5, 10, 9, 6.5));
}

void drawTableOfContents(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap));
    // The middle two lines start further right, at 6.0 instead of 2.5, to read as nested entries;
    // all end at 15.5.
    for (const auto& [indent, y] : {std::pair{2.5, 3.5}, {6.0, 7.2}, {6.0, 10.8}, {2.5, 14.5}})
        p.drawLine(QPointF(indent, y), QPointF(15.5, y));
}

void drawAnnotations(QPainter& p)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 2.5, 15, 10), 2.5, 2.5);
    QPainterPath tail;
    // The tail starts at y 12, half a unit inside the bubble's bottom edge at 12.5, so the two
    // shapes overlap and their union has one outline with no line across the joint.
    tail.moveTo(5, 12);
    tail.lineTo(4.5, 16.5);
    tail.lineTo(9.5, 12);
    tail.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bubble.united(tail));
    p.drawLine(QPointF(5, 6.3), QPointF(13, 6.3));
    p.drawLine(QPointF(5, 9), QPointF(11, 9));
}

void drawBookmarks(QPainter& p)
{
    QPainterPath ribbon;
    ribbon.moveTo(4.5, 1.5);
    ribbon.lineTo(13.5, 1.5);
    ribbon.lineTo(13.5, 16.5);
    ribbon.lineTo(9, 12.5);
    ribbon.lineTo(4.5, 16.5);
    ribbon.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(ribbon);
}

} // namespace

ZVDrawnImage PDFSidebarTabIcon(int tab)
{
    switch (tab) {
    case 0:
        return ZVDrawnImage::draw(kIconSize, drawThumbnails, ZVDrawnImage::Origin::UpperLeft);
    case 1:
        return ZVDrawnImage::draw(kIconSize, drawTableOfContents, ZVDrawnImage::Origin::UpperLeft);
    case 2:
        return ZVDrawnImage::draw(kIconSize, drawAnnotations, ZVDrawnImage::Origin::UpperLeft);
    case 3:
        return ZVDrawnImage::draw(kIconSize, drawBookmarks, ZVDrawnImage::Origin::UpperLeft);
    default:
        return {};
    }
}

QPixmap PDFSidebarTabPixmap(int tab)
{
    // Drawn once for the program (the comment bubble's outline is a union of paths, slow to
    // work out): every document tab has the four buttons.
    static QPixmap kept[4];
    // Registered once, on the first call, whatever the tab value. Pixmaps must not outlive the GUI
    // application, and statics are destroyed after it may be gone, so the routine empties them as
    // the application shuts down. The comma expression only supplies a value for the initialiser.
    [[maybe_unused]] static const bool clearedAtExit = (qAddPostRoutine([] {
                                                            for (QPixmap& pixmap : kept)
                                                                pixmap = {};
                                                        }),
                                                        true);
    if (tab < 0 || tab >= 4)
        return {};
    // A null entry means not drawn yet; at scale 2.0 the 18-unit icon becomes 36 pixels a side.
    if (kept[tab].isNull())
        kept[tab] = PDFSidebarTabIcon(tab).pixmap(2.0);
    return kept[tab];
}
