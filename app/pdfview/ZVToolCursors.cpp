/*
 * Composes the mouse cursor for a tool mode out of the tool's tinted icon and, where the mode's
 * recipe asks for one, a system cursor picture. A request goes from cursorForToolMode through its
 * cache to cursorImageForToolMode, which gets the icon from the replaceable provider and joins it
 * to the base in cursorWith. The provider and the cache are unlocked statics shared by every
 * caller. A cached cursor is not rebuilt, so a provider must be installed before a mode's first
 * request to affect it.
 */
#include "pdfview/ZVToolCursors.h"

#include "graphics/ZVCursors.h"
#include "graphics/ZVNamedImages.h"
#include "graphics/ZVSystemCursorImages.h"

#include <QPainter>

namespace {

ZVDrawnImage defaultIcon(int mode)
{
    const std::optional<QString> type = ZVToolCursors::annTypeForToolMode(mode);
    if (!type)
        return {};
    return ZVNamedImages::imageNamed(QStringLiteral("Ann_%1_18pt").arg(*type));
}

ZVToolCursors::IconProvider& iconProvider()
{
    static ZVToolCursors::IconProvider provider = defaultIcon;
    return provider;
}

const ZVCursorImage& basePicture(ZVToolCursors::Base base)
{
    switch (base) {
    case ZVToolCursors::Base::IBeam:
        return ZVSystemCursorImages::iBeam();
    case ZVToolCursors::Base::Crosshair:
        return ZVSystemCursorImages::crosshair();
    case ZVToolCursors::Base::Arrow:
    case ZVToolCursors::Base::IconAlone:
        break;
    }
    return ZVSystemCursorImages::arrow();
}

} // namespace

ZVToolCursors::Recipe ZVToolCursors::recipeForToolMode(int mode)
{
    if (!isAnnToolMode(mode))
        return {Base::Arrow, 0};
    // Markup tools are settled before the switch, whose default would otherwise give them the icon
    // without an I-beam.
    if (PDFToolModeIsMarkupTool(mode))
        return {Base::IBeam, 0};
    switch (mode) {
    case PDFToolModeCircle:
    case PDFToolModeSquare:
    case PDFToolModeLine:
    case PDFToolModeInk:
        return {Base::Crosshair, 8};
    default:
        return {Base::IconAlone, 0};
    }
}

std::optional<QString> ZVToolCursors::annTypeForToolMode(int mode)
{
    QString type = PDFToolModeSubtype(mode);
    if (type.isEmpty())
        return std::nullopt;
    return type;
}

void ZVToolCursors::setIconProvider(IconProvider provider)
{
    // An empty function is replaced here, because calling one would throw in
    // cursorImageForToolMode.
    iconProvider() = provider ? std::move(provider) : IconProvider(defaultIcon);
}

QColor ZVToolCursors::iconTint()
{
    return QColor::fromRgbF(0.65f, 0.65f, 0.65f, 1.0f);
}

ZVCursorImage ZVToolCursors::cursorWith(const ZVCursorImage& base, const ZVDrawnImage& decorativeImage, qreal overlap)
{
    if (base.isNull() || decorativeImage.isNull())
        return {};
    const QSizeF b = base.image.size();
    const QSizeF d = decorativeImage.size();
    // A 24 x 24 base and an 18 x 18 icon overlapping by 8 give 34 x 34: the base goes to (0, 10),
    // the icon to (16, 0), and they share an 8 x 8 square.
    const QSizeF size(d.width() + b.width() - overlap, d.height() + b.height() - overlap);
    if (!(size.width() >= std::max(b.width(), d.width()) && size.height() >= std::max(b.height(), d.height())))
        return {}; // an overlap larger than either picture would cut one of them off
    const ZVDrawnImage picture = ZVDrawnImage::draw(size, [&](QPainter& p) {
        base.image.drawInRect(p, QRectF(QPointF(0, size.height() - b.height()), b));
        decorativeImage.drawInRect(p, QRectF(QPointF(size.width() - d.width(), 0), d));
    });
    // The base keeps the upper-left corner, which is where hot spots are measured from.
    return {picture, base.hotSpot};
}

ZVCursorImage ZVToolCursors::cursorImageForToolMode(int mode)
{
    if (!isAnnToolMode(mode))
        return {};
    const ZVDrawnImage icon = iconProvider()(mode).imageTintedWithColor(iconTint());
    if (icon.isNull())
        return {};
    const Recipe recipe = recipeForToolMode(mode);
    // An icon alone has no base to lend it a hot spot, so it borrows the arrow's.
    if (recipe.base == Base::IconAlone)
        return {icon, ZVSystemCursorImages::arrow().hotSpot};
    return cursorWith(basePicture(recipe.base), icon, recipe.overlap);
}

const QCursor& ZVToolCursors::cursorForToolMode(int mode)
{
    static const QCursor arrow(Qt::ArrowCursor);
    static std::map<int, QCursor> cache;
    if (!isAnnToolMode(mode))
        return arrow;
    if (const auto it = cache.find(mode); it != cache.end())
        return it->second;
    const ZVCursorImage picture = cursorImageForToolMode(mode);
    if (picture.isNull())
        return arrow;
    // Map nodes stay where they are as others are added, so references handed out earlier remain
    // valid.
    return cache.emplace(mode, picture.cursor()).first->second;
}

std::optional<QCursor> ZVToolCursors::cursorForResizeHandle(int handle, int rotation)
{
    // 0, 180 and -180 count as upright; 90, 270 and -90 do not. Handle 3 (left and bottom) thus
    // gets the 45 cursor at 0 degrees and the 135 cursor at 90.
    const bool upright = rotation % 180 == 0;
    switch (handle) {
    case 1: // left
    case 4: // right
        return QCursor(upright ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    case 2: // bottom
    case 8: // top
        return QCursor(upright ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    case 1 | 2: // bottom-left
    case 4 | 8: // top-right
        return upright ? ZVCursors::resizeDiagonal45Cursor() : ZVCursors::resizeDiagonal135Cursor();
    case 4 | 2: // bottom-right
    case 1 | 8: // top-left
        return upright ? ZVCursors::resizeDiagonal135Cursor() : ZVCursors::resizeDiagonal45Cursor();
    default:
        return std::nullopt;
    }
}
