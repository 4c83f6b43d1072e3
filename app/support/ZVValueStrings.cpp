#include "ZVValueStrings.h"

#include "ZVGeometry.h"

#include <QLocale>

namespace {

QString number(qreal v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

namespace YExtensions {

QString pointString(QPointF p)
{
    return QStringLiteral("{%1, %2}").arg(number(p.x()), number(p.y()));
}

QString sizeString(QSizeF s)
{
    return QStringLiteral("{%1, %2}").arg(number(s.width()), number(s.height()));
}

QString rectString(const QRectF& r)
{
    return QStringLiteral("{%1, %2}").arg(pointString(r.topLeft()), sizeString(r.size()));
}

QString originString(const QRectF& r)
{
    return pointString(r.topLeft());
}

QString midPointString(const QRectF& r)
{
    return pointString(r.center());
}

int boundsCompare(const QRectF& a, const std::optional<QRectF>& b)
{
    return ZVCompareRectsTopDown(a, b.value_or(QRectF()));
}

} // namespace YExtensions
