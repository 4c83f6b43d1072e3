#pragma once

#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>

// The pixels of `within` that `rect` touches: `rect.toAlignedRect().intersected(within)`, worked
// out without leaving int's range however far `rect` reaches. A damaged file's annotation can be
// billions of points wide, which toAlignedRect turns into nonsense (an overflow).
inline QRect PDFAlignedRectWithin(const QRectF& rect, const QRect& within)
{
    if (within.isEmpty() || !std::isfinite(rect.left()) || !std::isfinite(rect.right())
        || !std::isfinite(rect.top()) || !std::isfinite(rect.bottom()))
        return {};
    // Edges pulled to a pixel past `within`, so those inside round as they did.
    const QRectF reach = QRectF(within).adjusted(-1, -1, 1, 1);
    const auto pull = [](qreal v, qreal low, qreal high) { return std::clamp(v, low, high); };
    const QRectF pulled(QPointF(pull(rect.left(), reach.left(), reach.right()),
                                pull(rect.top(), reach.top(), reach.bottom())),
                        QPointF(pull(rect.right(), reach.left(), reach.right()),
                                pull(rect.bottom(), reach.top(), reach.bottom())));
    return pulled.toAlignedRect().intersected(within);
}

// The same for a rectangle that may lie off `around` (a widget's rectangle): whole as far as any
// screen reaches from it.
inline QRect PDFAlignedRectNear(const QRectF& rect, const QRect& around)
{
    constexpr int kFar = 1 << 20;
    return PDFAlignedRectWithin(rect, around.adjusted(-kFar, -kFar, kFar, kFar));
}
