#pragma once

#include <QRectF>
#include <QSizeF>
#include <QTransform>

// The one place where page space (PDF user space: y up, origin at the media box's lower-left,
// unrotated) meets the view's picture of a page (y down, origin at the shown page's top-left,
// the page's rotation applied, one unit per point).
struct PDFPageGeometry {
    QRectF box;        // the display box in page space
    int rotation = 0;  // clockwise, a multiple of 90; other values are snapped down

    static int normalizedRotation(int degrees);

    // The page's size on screen at scale 1: the box, with width and height swapped when turned.
    QSizeF shownSize() const;
    // Page space to shown space (points, y down).
    QTransform pageToShown() const;
    QTransform shownToPage() const { return pageToShown().inverted(); }
};
