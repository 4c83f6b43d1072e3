#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageImageMemory.h"
#include "pdfkit/core/internal/Private.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PDFDisplayListData::~PDFDisplayListData()
{
    fz_drop_display_list(zvmu::ctx(), list);
}

namespace {

// QImage::fill writes a pixel at a time; paper is nearly always white, which memset writes at the
// memory's speed, and any other colour is one row written and then copied.
void fillImage(QImage& image, const QColor& colour)
{
    const QRgb pixel = image.format() == QImage::Format_RGB32 ? colour.rgba() : qPremultiply(colour.rgba());
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width(), height = image.height();
    if (pixel == 0xffffffffu || pixel == 0u) {
        std::memset(bits, pixel ? 0xff : 0, size_t(stride) * size_t(height));
        return;
    }
    std::fill_n(reinterpret_cast<quint32*>(bits), width, quint32(pixel));
    for (int y = 1; y < height; ++y)
        std::memcpy(bits + y * stride, bits, size_t(width) * 4);
}

} // namespace

bool PDFDisplayListData::mayLeaveAlphaBelowOpaque() const
{
    // Asked once per list: most pages paint without layers, and for them the pass over every
    // pixel afterwards would cost a fifth of the drawing.
    int known = needsOpaqueAlphaFix.load(std::memory_order_relaxed);
    if (known < 0) {
        known = (list && zvmu::listMayLeaveAlphaBelowOpaque(zvmu::ctx(), list))
                        || (contents && contents->privateData()->mayLeaveAlphaBelowOpaque())
                    ? 1
                    : 0;
        needsOpaqueAlphaFix.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

PDFDisplayList::PDFDisplayList(std::shared_ptr<PDFDisplayListData> data)
    : d(std::move(data))
{
}
PDFDisplayList::~PDFDisplayList() = default;

QSizeF PDFDisplayList::displaySize(PDFDisplayBox box) const
{
    return d->geometry.displaySize(box);
}

QSize PDFDisplayList::imageSize(PDFDisplayBox box, qreal scale) const
{
    const QSizeF s = displaySize(box) * scale;
    return QSize(std::max(1, int(std::ceil(s.width() - 1e-6))), std::max(1, int(std::ceil(s.height() - 1e-6))));
}

QTransform PDFDisplayList::transformForBox(PDFDisplayBox box) const
{
    return d->geometry.displayTransform(box);
}

int PDFDisplayList::rotation() const
{
    return d->geometry.rotation;
}

bool PDFDisplayList::includesAnnotations() const
{
    return d->annotations;
}

QImage PDFDisplayList::render(const PDFRenderRequest& request, const std::atomic<bool>* cancel) const
{
    if (!(request.scale > 0) || !std::isfinite(request.scale))
        return {};
    const QSize whole = imageSize(request.box, request.scale);
    const QRect tile = request.tile.isEmpty() ? QRect(QPoint(0, 0), whole) : request.tile;
    // Bound the allocation: a tile beyond 16k pixels a side is a caller's mistake.
    if (tile.width() <= 0 || tile.height() <= 0 || tile.width() > 16384 || tile.height() > 16384
        || qint64(tile.width()) * tile.height() > 100'000'000)
        return {};
    if (cancel && cancel->load())
        return {};
    // Paper is opaque: over it every pixel MuPDF draws stays opaque, so the image is RGB32, the
    // raster engine's own format, which it paints as a plain copy. A three-byte layout would be a
    // quarter smaller, but Qt converts it on every paint, on the main thread. Only a see-through
    // background needs premultiplied alpha.
    const bool opaque = request.background.alpha() == 255;
    QImage image = zvimage::newImage(tile.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    fillImage(image, request.background);
    fz_cookie cookie{};
    zvmu::MuError error;
    const fz_matrix m = d->geometry.renderMatrix(request.box, request.scale, tile.topLeft());
    // The page's contents first, then whatever this list draws over them.
    const PDFDisplayListData* contents = d->contents ? d->contents->privateData() : nullptr;
    for (const PDFDisplayListData* layer : {contents, static_cast<const PDFDisplayListData*>(d.get())})
        if (layer && layer->list
            && !zvmu::drawList(zvmu::ctx(), layer->list, m, tile.width(), tile.height(), int(image.bytesPerLine()),
                               image.bits(), &cookie, &error))
            return {};
    if (cancel && cancel->load())
        return {};
    if (opaque && d->mayLeaveAlphaBelowOpaque()) {
        // Over opaque paper every pixel is opaque, but MuPDF's blending can round its alpha to 254;
        // RGB32 promises 0xff there.
        // The bounds are read once: QImage's accessors are calls into QtGui, and scanLine() checks
        // for sharing each time, which made this loop cost more than the drawing.
        const int width = image.width(), height = image.height();
        const qsizetype stride = image.bytesPerLine();
        uchar* bits = image.bits();
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<quint32*>(bits + y * stride);
            for (int x = 0; x < width; ++x)
                row[x] |= 0xff000000u;
        }
    }
    return image;
}
