#include "graphics/ZVCursors.h"

#include "graphics/ZVNamedImages.h"
#include "graphics/ZVSystemCursorImages.h"

#include <QHash>
#include <QPoint>

#include <map>
#include <optional>

namespace {

std::optional<QPoint> hotSpotForImage(const QString& name)
{
    static const QHash<QString, QPoint> fixed = {
        {"ZoomInCursor", {6, 6}},           {"ZoomOutCursor", {6, 6}},
        {"ResizeDiagonal45Cursor", {8, 8}}, {"ResizeDiagonal135Cursor", {8, 8}},
        {"CameraCursor", {8, 8}},
    };
    if (const auto it = fixed.find(name); it != fixed.end())
        return *it;
    if (name == QLatin1String("OpenHandBarCursor"))
        return ZVSystemCursorImages::openHand().hotSpot;
    if (name == QLatin1String("ClosedHandBarCursor"))
        return ZVSystemCursorImages::closedHand().hotSpot;
    // The note cursors show the arrow at their upper-left corner, so they point where it points.
    if (name.endsWith(QLatin1String("NoteCursor")) && ZVDrawnImage::cursorImageNames().contains(name))
        return ZVSystemCursorImages::arrow().hotSpot;
    return std::nullopt;
}

} // namespace

ZVCursorImage ZVCursors::cursorImage(const QString& imageName)
{
    const std::optional<QPoint> hotSpot = hotSpotForImage(imageName);
    if (!hotSpot)
        return {};
    return {ZVNamedImages::imageNamed(imageName), *hotSpot};
}

const QCursor& ZVCursors::cursorNamed(const QString& imageName)
{
    static std::map<QString, QCursor> made;
    static const QCursor arrow(Qt::ArrowCursor);
    if (const auto it = made.find(imageName); it != made.end())
        return it->second;
    const ZVCursorImage picture = cursorImage(imageName);
    if (picture.isNull())
        return arrow;
    return made.emplace(imageName, picture.cursor()).first->second;
}

const QCursor& ZVCursors::zoomInCursor()
{
    return cursorNamed(QStringLiteral("ZoomInCursor"));
}
const QCursor& ZVCursors::zoomOutCursor()
{
    return cursorNamed(QStringLiteral("ZoomOutCursor"));
}
const QCursor& ZVCursors::resizeDiagonal45Cursor()
{
    return cursorNamed(QStringLiteral("ResizeDiagonal45Cursor"));
}
const QCursor& ZVCursors::resizeDiagonal135Cursor()
{
    return cursorNamed(QStringLiteral("ResizeDiagonal135Cursor"));
}
const QCursor& ZVCursors::cameraCursor()
{
    return cursorNamed(QStringLiteral("CameraCursor"));
}
const QCursor& ZVCursors::openHandBarCursor()
{
    return cursorNamed(QStringLiteral("OpenHandBarCursor"));
}
const QCursor& ZVCursors::closedHandBarCursor()
{
    return cursorNamed(QStringLiteral("ClosedHandBarCursor"));
}
const QCursor& ZVCursors::textNoteCursor()
{
    return cursorNamed(QStringLiteral("TextNoteCursor"));
}
const QCursor& ZVCursors::anchoredNoteCursor()
{
    return cursorNamed(QStringLiteral("AnchoredNoteCursor"));
}
const QCursor& ZVCursors::circleNoteCursor()
{
    return cursorNamed(QStringLiteral("CircleNoteCursor"));
}
const QCursor& ZVCursors::squareNoteCursor()
{
    return cursorNamed(QStringLiteral("SquareNoteCursor"));
}
const QCursor& ZVCursors::highlightNoteCursor()
{
    return cursorNamed(QStringLiteral("HighlightNoteCursor"));
}
const QCursor& ZVCursors::underlineNoteCursor()
{
    return cursorNamed(QStringLiteral("UnderlineNoteCursor"));
}
const QCursor& ZVCursors::strikeOutNoteCursor()
{
    return cursorNamed(QStringLiteral("StrikeOutNoteCursor"));
}
const QCursor& ZVCursors::lineNoteCursor()
{
    return cursorNamed(QStringLiteral("LineNoteCursor"));
}
const QCursor& ZVCursors::inkNoteCursor()
{
    return cursorNamed(QStringLiteral("InkNoteCursor"));
}
