#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QRect>
#include <QRectF>
#include <QSize>

#include <atomic>
#include <memory>
#include <span>

// The QtGui types of the members below come with this header where the program uses QtGui; the
// list records and draws without it.
#ifdef QT_GUI_LIB
#include <QImage>
#include <QTransform>
#endif
class QImage;
class QTransform;

struct PDFDisplayListData;

// A colour as 8-bit red, green, blue and alpha (not premultiplied).
struct PDFRGBA {
    quint8 red = 255, green = 255, blue = 255, alpha = 255;
};

// Pixels drawn by PDFDisplayList::renderPixels: rows of 32-bit 0xAARRGGBB values in the
// machine's byte order, alpha premultiplied (the layout of QImage's RGB32 and
// ARGB32_Premultiplied).
struct PDFPixelBuffer {
    int width = 0;
    int height = 0;
    std::shared_ptr<quint32> memory; // width * height values, row after row; null on failure

    bool isNull() const { return !memory; }
    std::span<const quint32> pixels() const { return {memory.get(), memory ? size_t(width) * size_t(height) : 0}; }
};

// What to draw: which box of the page, at how many device pixels per point, and which part.
struct PDFRenderRequest {
    PDFDisplayBox box = kPDFDisplayBoxCropBox;
    qreal scale = 1.0;
    // Part of the whole page image (of size PDFDisplayList::imageSize(box, scale)) to draw, in
    // its pixels. Empty means the whole page.
    QRect tile;
    PDFRGBA background;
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
    // The same into plain memory: the pixels of render's image. Empty on failure.
    PDFPixelBuffer renderPixels(const PDFRenderRequest& request, const std::atomic<bool>* cancel = nullptr) const;
    // The part of the whole page image that the request draws, in its pixels; empty for a
    // request that cannot be drawn (a scale that is not positive, a tile over 16k pixels a side).
    QRect renderedArea(const PDFRenderRequest& request) const;
    // Draws the request into `bits`, rows of renderedArea's width `bytesPerLine` apart, over the
    // background, in render's pixel layout. False when cancelled or when MuPDF fails.
    bool renderInto(const PDFRenderRequest& request, uchar* bits, qsizetype bytesPerLine,
                    const std::atomic<bool>* cancel = nullptr) const;

    // Internal: the layer's private state.
    const PDFDisplayListData* privateData() const { return d.get(); }

private:
    std::shared_ptr<PDFDisplayListData> d;
};
