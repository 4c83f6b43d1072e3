#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace zvmu {

// An affine map of the plane in double precision, row vectors as in QTransform and MuPDF
// (x' = m11 x + m21 y + dx); `a * b` maps by a, then by b. The layer's geometry is done in it so
// that reading and drawing pages needs nothing of QtGui.
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    static Affine fromTranslate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine fromScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // A turn by a multiple of 90 degrees, exact (y down: clockwise as shown).
    static Affine fromQuarterTurns(int degrees)
    {
        switch (((degrees % 360) + 360) % 360) {
        case 90:
            return {0, 1, -1, 0, 0, 0};
        case 180:
            return {-1, 0, 0, -1, 0, 0};
        case 270:
            return {0, -1, 1, 0, 0, 0};
        default:
            return {};
        }
    }
    static Affine fromFz(const fz_matrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

    Affine operator*(const Affine& o) const
    {
        return {m11 * o.m11 + m12 * o.m21, m11 * o.m12 + m12 * o.m22,      m21 * o.m11 + m22 * o.m21,
                m21 * o.m12 + m22 * o.m22, dx * o.m11 + dy * o.m21 + o.dx, dx * o.m12 + dy * o.m22 + o.dy};
    }
    Affine& operator*=(const Affine& o) { return *this = *this * o; }

    // The inverse; the identity, with *invertible false, when there is none.
    Affine inverted(bool* invertible) const
    {
        const double det = m11 * m22 - m12 * m21;
        *invertible = det != 0 && std::isfinite(det);
        if (!*invertible)
            return {};
        return {m22 / det, -m12 / det, -m21 / det, m11 / det, (m21 * dy - m22 * dx) / det, (m12 * dx - m11 * dy) / det};
    }

    QPointF map(QPointF p) const { return {m11 * p.x() + m21 * p.y() + dx, m12 * p.x() + m22 * p.y() + dy}; }
    // The bounds of the mapped rectangle.
    QRectF mapRect(const QRectF& r) const
    {
        const QPointF c[4] = {map(r.topLeft()), map(r.topRight()), map(r.bottomRight()), map(r.bottomLeft())};
        double x0 = c[0].x(), x1 = x0, y0 = c[0].y(), y1 = y0;
        for (const QPointF& p : c) {
            x0 = std::min(x0, p.x());
            x1 = std::max(x1, p.x());
            y0 = std::min(y0, p.y());
            y1 = std::max(y1, p.y());
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
    fz_matrix toFz() const
    {
        return fz_make_matrix(float(m11), float(m12), float(m21), float(m22), float(dx), float(dy));
    }
};

} // namespace zvmu
