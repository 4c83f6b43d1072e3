#pragma once

#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/core/internal/Affine.h"
#include "pdfkit/core/internal/Mu.h"

#include <QRectF>
#include <QSizeF>

#include <memory>

namespace zvmu {

// Everything about where a page's content sits, read from its page object. This is the one
// conversion point between MuPDF's space (origin at the top-left of CropBox∩MediaBox, y down,
// /Rotate and UserUnit applied) and ours (PDF user space, y up, origin at the MediaBox's
// lower-left, unrotated).
struct PageGeometry {
    QRectF mediaBoxUser; // MediaBox in raw PDF user space (for writing coordinates back)
    QRectF boxes[5];     // page space, indexed by PDFDisplayBox
    int rotation = 0;    // 0, 90, 180 or 270
    Affine muToPage;     // MuPDF space -> page space

    QRectF box(PDFDisplayBox b) const;
    // Page space -> display space of the box (y down, rotated, origin top-left), scale 1.
    Affine displayTransform(PDFDisplayBox b) const;
    QSizeF displaySize(PDFDisplayBox b) const;
    // MuPDF space -> pixels of the whole box image at `scale`, shifted so `origin` (pixels) is 0,0.
    fz_matrix renderMatrix(PDFDisplayBox b, qreal scale, QPointF origin) const;

    QPointF userToPage(QPointF u) const { return u - mediaBoxUser.topLeft(); }

    static PageGeometry letter();
};

// Reads the geometry of a page object. Holds no lock itself: the caller holds the document's.
// Never fails: broken or missing boxes fall back to US Letter.
PageGeometry readPageGeometry(fz_context* ctx, pdf_obj* page);

int normaliseRotation(int degrees);

// Whether two geometries are the same to the bit (fuzzy comparisons would merge pages that
// differ by a fraction of a point).
bool identical(const PageGeometry& a, const PageGeometry& b);
// A shared copy of `g`: the one handed out lately for an identical geometry, or a new one. The
// pages of a long document come in a few sizes, so they keep a few copies between them rather
// than one each. Safe from any thread.
std::shared_ptr<const PageGeometry> sharedPageGeometry(const PageGeometry& g);

} // namespace zvmu
