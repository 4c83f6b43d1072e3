#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <atomic>
#include <memory>

struct PDFDisplayListData;

// What to draw: which box of the page, at how many device pixels per point, and which part.
struct PDFRenderRequest {
    PDFDisplayBox box = kPDFDisplayBoxCropBox;
    qreal scale = 1.0;
    // Part of the whole page image (of size PDFDisplayList::imageSize(box, scale)) to draw, in
    // its pixels. Empty means the whole page.
    QRect tile;
    QColor background = Qt::white;
};

// A recorded page, ready to be drawn any number of times from any thread without touching the
// document. Made by PDFPage::displayList (which takes the document's lock once); cheap to keep.
// It knows the page geometry it was recorded with, so a later rotation of the page does not
// change what an existing list draws.
class PDFDisplayList {
public:
    explicit PDFDisplayList(std::shared_ptr<PDFDisplayListData> data);
    ~PDFDisplayList();

    // Size in display space of the box (rotated), in points.
    QSizeF displaySize(PDFDisplayBox box) const;
    // Pixel size of the whole page image at `scale` (rounded up; at least 1x1).
    QSize imageSize(PDFDisplayBox box, qreal scale) const;
    // Page space to display space of `box` at scale 1 (see PDFKitTypes.h).
    QTransform transformForBox(PDFDisplayBox box) const;
    int rotation() const;

    // Draws the request into a new image of the tile's size: RGB32 on an opaque background,
    // premultiplied ARGB32 on a see-through one. Returns a null image when
    // cancelled (the flag is polled while drawing) or when MuPDF fails.
    QImage render(const PDFRenderRequest& request, const std::atomic<bool>* cancel = nullptr) const;

    // Whether the list includes annotation appearances.
    bool includesAnnotations() const;

    // Internal: the layer's private state.
    const PDFDisplayListData* privateData() const { return d.get(); }

private:
    std::shared_ptr<PDFDisplayListData> d;
};
