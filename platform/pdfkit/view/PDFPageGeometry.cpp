#include "pdfkit/view/PDFPageGeometry.h"

int PDFPageGeometry::normalizedRotation(int degrees)
{
    int r = degrees % 360;
    if (r < 0)
        r += 360;
    return r - r % 90;
}

QSizeF PDFPageGeometry::shownSize() const
{
    const QSizeF size = box.size();
    const int r = normalizedRotation(rotation);
    return (r == 90 || r == 270) ? size.transposed() : size;
}

QTransform PDFPageGeometry::pageToShown() const
{
    // Relative to the box's lower-left, then the turn; each case maps the box onto
    // [0, shown width] x [0, shown height] with y growing downwards.
    const double w = box.width(), h = box.height();
    const double ox = box.left(), oy = box.top(); // QRectF "top" is the lower y in page space
    QTransform turn;
    switch (normalizedRotation(rotation)) {
    case 0: turn = QTransform(1, 0, 0, -1, 0, h); break;
    case 90: turn = QTransform(0, 1, 1, 0, 0, 0); break;
    case 180: turn = QTransform(-1, 0, 0, 1, w, 0); break;
    default: turn = QTransform(0, -1, -1, 0, h, w); break;
    }
    return QTransform::fromTranslate(-ox, -oy) * turn;
}
