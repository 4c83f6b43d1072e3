#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Fixed highlight colours, colour packing and comparison, and a swatch drawer.
namespace YExtensions {

QColor keySourceListHighlightColor();
QColor mainSourceListHighlightColor();
QColor disabledSourceListHighlightColor();
QColor selectionHighlightColor();
QColor selectionHighlightInteriorColor();
QColor disabledSelectionHighlightColor();
QColor disabledSelectionHighlightInteriorColor();

// Hue, saturation, brightness and alpha, each scaled to a byte, packed from the top byte down.
// Greys have hue 0. An invalid colour gives 0.
quint32 uint32HSBAValue(const QColor& color);

// Orders by the packed values above (so by hue first): -1, 0 or 1.
int colorCompare(const QColor& a, const QColor& b);

// Whether no sRGB component (alpha included) of the two differs by more than 0.05.
bool isEqual_(const QColor& a, const QColor& b);

// A swatch of the colour in a rounded rectangle: a translucent colour shows over a half-black,
// half-white ground, and a faint dark rim is drawn inside the edge. The painter is left as it was.
void drawSwatchInRoundedRect(QPainter& painter, const QColor& color, const QRectF& rect);

} // namespace YExtensions
