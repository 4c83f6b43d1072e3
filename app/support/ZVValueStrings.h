#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Text forms of points, sizes and rectangles ("{x, y}", "{w, h}", "{{x, y}, {w, h}}"), numbers
// written in their shortest form, and the reading-order comparison of rectangles.
namespace YExtensions {

QString pointString(QPointF p);
QString sizeString(QSizeF s);
QString rectString(const QRectF& r);
QString originString(const QRectF& r);
QString midPointString(const QRectF& r);

// -1 when a comes first in reading order on a page with y upwards (higher top edge first, then
// further left), 1 when b does, 0 when neither; a missing b counts as the zero rectangle.
int boundsCompare(const QRectF& a, const std::optional<QRectF>& b);

} // namespace YExtensions
