#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PixelMemory.h"
#include "pdfkit/core/internal/Private.h"

#include <algorithm>
#include <cmath>
#include <cstring>

PDFDisplayListData::~PDFDisplayListData()
{
    fz_drop_display_list(zvmu::ctx(), list);
}

namespace {

quint32 premultiplied(const PDFRGBA& c)
{
    auto times = [a = c.alpha](quint8 v) { return quint32((v * a + 127) / 255); };
    return quint32(c.alpha) << 24 | times(c.red) << 16 | times(c.green) << 8 | times(c.blue);
}

// Filling a pixel at a time is slow; paper is nearly always white, which memset writes at the
// memory's speed, and any other colour is one row written and then copied.
void fill(uchar* bits, qsizetype stride, int width, int height, quint32 pixel)
{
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

int PDFDisplayList::rotation() const
{
    return d->geometry.rotation;
}

QRect PDFDisplayList::renderedArea(const PDFRenderRequest& request) const
{
    if (!(request.scale > 0) || !std::isfinite(request.scale))
        return {};
    const QSize whole = imageSize(request.box, request.scale);
    const QRect tile = request.tile.isEmpty() ? QRect(QPoint(0, 0), whole) : request.tile;
    // Bound the allocation: a tile beyond 16k pixels a side is a caller's mistake.
    if (tile.width() <= 0 || tile.height() <= 0 || tile.width() > 16384 || tile.height() > 16384
        || qint64(tile.width()) * tile.height() > 100'000'000)
        return {};
    return tile;
}

bool PDFDisplayList::renderInto(const PDFRenderRequest& request, uchar* bits, qsizetype stride,
                                const std::atomic<bool>* cancel) const
{
    const QRect tile = renderedArea(request);
    if (tile.isEmpty() || !bits || stride < qsizetype(tile.width()) * 4)
        return false;
    if (cancel && cancel->load())
        return false;
    // Paper is opaque: over it every pixel MuPDF draws stays opaque.
    const bool opaque = request.background.alpha == 255;
    fill(bits, stride, tile.width(), tile.height(), premultiplied(request.background));
    fz_cookie cookie{};
    zvmu::MuError error;
    const fz_matrix m = d->geometry.renderMatrix(request.box, request.scale, tile.topLeft());
    // The page's contents first, then whatever this list draws over them.
    const PDFDisplayListData* contents = d->contents ? d->contents->privateData() : nullptr;
    for (const PDFDisplayListData* layer : {contents, static_cast<const PDFDisplayListData*>(d.get())})
        if (layer && layer->list
            && !zvmu::drawList(zvmu::ctx(), layer->list, m, tile.width(), tile.height(), int(stride), bits, &cookie,
                               &error))
            return false;
    if (cancel && cancel->load())
        return false;
    if (opaque && d->mayLeaveAlphaBelowOpaque()) {
        // Over opaque paper every pixel is opaque, but MuPDF's blending can round its alpha to 254;
        // an opaque image (RGB32) promises 0xff there.
        const int width = tile.width(), height = tile.height();
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<quint32*>(bits + y * stride);
            for (int x = 0; x < width; ++x)
                row[x] |= 0xff000000u;
        }
    }
    return true;
}

PDFPixelBuffer PDFDisplayList::renderPixels(const PDFRenderRequest& request, const std::atomic<bool>* cancel) const
{
    const QRect tile = renderedArea(request);
    if (tile.isEmpty())
        return {};
    const zvimage::PixelMemory memory = zvimage::allocatePixels(size_t(tile.width()) * size_t(tile.height()) * 4);
    if (!memory.start)
        return {};
    std::shared_ptr<quint32> pixels(static_cast<quint32*>(memory.start),
                                    [memory](quint32*) { zvimage::releasePixels(memory); });
    if (!renderInto(request, reinterpret_cast<uchar*>(pixels.get()), qsizetype(tile.width()) * 4, cancel))
        return {};
    return {tile.width(), tile.height(), std::move(pixels)};
}
