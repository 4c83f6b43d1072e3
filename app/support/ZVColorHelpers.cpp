/*
 * Supplies constant highlight colours, reduces a colour to a sortable 32-bit key and paints a
 * small colour sample. Ordering and equality take separate routes: colorCompare works on the
 * packed HSV bytes, isEqual_ on RGB fractions with a tolerance. Two colours can therefore be equal
 * for one and still be ordered by the other.
 */
#include "ZVColorHelpers.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace YExtensions {

QColor keySourceListHighlightColor()
{
    return QColor(55, 114, 190);
}
QColor mainSourceListHighlightColor()
{
    return QColor(135, 152, 188);
}
QColor disabledSourceListHighlightColor()
{
    return QColor(158, 158, 158);
}
QColor selectionHighlightColor()
{
    return QColor::fromRgbF(0.278477f, 0.467857f, 0.810941f, 1.0f);
}
QColor selectionHighlightInteriorColor()
{
    return QColor::fromRgbF(0.737118f, 0.837339f, 0.983108f, 0.8f);
}
QColor disabledSelectionHighlightColor()
{
    return QColor::fromRgbF(0.46682f, 0.46682f, 0.46682f, 1.0f);
}
QColor disabledSelectionHighlightInteriorColor()
{
    return QColor::fromRgbF(0.827376f, 0.827376f, 0.827376f, 0.8f);
}

quint32 uint32HSBAValue(const QColor& color)
{
    if (!color.isValid())
        return 0;
    const QColor hsv = color.toHsv();
    // QColor gives hue -1 for greys.
    const float hue = std::max(hsv.hsvHueF(), 0.0f);
    // The product is truncated, not rounded: 0.5 gives 127, and 255 needs a full 1.0. The clamp
    // keeps each part within its own byte, so the shifted parts cannot overlap.
    const auto byte = [](float component) { return quint32(std::clamp(component, 0.0f, 1.0f) * 255.0f); };
    return (byte(hue) << 24) | (byte(hsv.hsvSaturationF()) << 16) | (byte(hsv.valueF()) << 8) | byte(hsv.alphaF());
}

int colorCompare(const QColor& a, const QColor& b)
{
    const quint32 x = uint32HSBAValue(a), y = uint32HSBAValue(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

bool isEqual_(const QColor& a, const QColor& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // Both go to RGB first, so a colour held as HSV is compared by the same components as one held
    // as RGB.
    const QColor x = a.toRgb(), y = b.toRgb();
    const float dx[] = {x.redF() - y.redF(), x.greenF() - y.greenF(), x.blueF() - y.blueF(), x.alphaF() - y.alphaF()};
    for (float d : dx) {
        if (std::fabs(d) > 0.05f)
            return false;
    }
    return true;
}

void drawSwatchInRoundedRect(QPainter& painter, const QColor& color, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, 3.0, 3.0);
    painter.setClipPath(clip, Qt::IntersectClip);
    // An opaque colour would hide the ground completely, so it is painted just for translucent
    // ones: white everywhere, then a black triangle below the diagonal.
    if (color.alpha() < 255) {
        painter.fillRect(rect, Qt::white);
        QPainterPath lowerRight;
        lowerRight.moveTo(rect.topRight());
        lowerRight.lineTo(rect.bottomRight());
        lowerRight.lineTo(rect.bottomLeft());
        lowerRight.closeSubpath();
        painter.fillPath(lowerRight, Qt::black);
    }
    painter.fillRect(rect, color);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.3f), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width puts the whole line inside the clip; the radius shrinks from
    // 3 to 2.5 to follow the same corner.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    painter.restore();
}

} // namespace YExtensions
