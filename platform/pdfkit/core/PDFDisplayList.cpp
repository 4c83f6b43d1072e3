#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include <cmath>

PDFDisplayListData::~PDFDisplayListData()
{
    fz_drop_display_list(zvmu::ctx(), list);
}

PDFDisplayList::PDFDisplayList(std::shared_ptr<PDFDisplayListData> data) : d(std::move(data)) {}
PDFDisplayList::~PDFDisplayList() = default;

QSizeF PDFDisplayList::displaySize(PDFDisplayBox box) const { return d->geometry.displaySize(box); }

QSize PDFDisplayList::imageSize(PDFDisplayBox box, qreal scale) const
{
    const QSizeF s = displaySize(box) * scale;
    return QSize(std::max(1, int(std::ceil(s.width() - 1e-6))), std::max(1, int(std::ceil(s.height() - 1e-6))));
}

QTransform PDFDisplayList::transformForBox(PDFDisplayBox box) const { return d->geometry.displayTransform(box); }

int PDFDisplayList::rotation() const { return d->geometry.rotation; }

bool PDFDisplayList::includesAnnotations() const { return d->annotations; }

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
    // Paper is opaque: such pages are drawn without an alpha channel (less work per pixel, a
    // quarter less memory) into a layout Qt draws as it is. Only a see-through background
    // needs the alpha channel.
    const bool opaque = request.background.alpha() == 255;
    QImage image(tile.size(), opaque ? QImage::Format_RGB888 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(request.background);
    fz_cookie cookie{};
    zvmu::MuError error;
    const fz_matrix m = d->geometry.renderMatrix(request.box, request.scale, tile.topLeft());
    const auto layout = opaque ? zvmu::PixelLayout::opaqueRgb : zvmu::PixelLayout::premultipliedBgra;
    if (!zvmu::drawList(zvmu::ctx(), d->list, m, tile.width(), tile.height(), layout, int(image.bytesPerLine()),
                        image.bits(), &cookie, &error))
        return {};
    if (cancel && cancel->load())
        return {};
    return image;
}
