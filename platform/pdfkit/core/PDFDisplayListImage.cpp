// A recorded page drawn into a QImage, and its display transform as a QTransform.
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/internal/PageImageMemory.h"
#include "pdfkit/core/internal/Private.h"
#include "pdfkit/core/internal/QtGuiGeometry.h"

QTransform PDFDisplayList::transformForBox(PDFDisplayBox box) const
{
    return zvmu::toQTransform(d->geometry.displayTransform(box));
}

QImage PDFDisplayList::render(const PDFRenderRequest& request, const std::atomic<bool>* cancel) const
{
    const QRect tile = renderedArea(request);
    if (tile.isEmpty() || (cancel && cancel->load()))
        return {};
    // Over opaque paper the image is RGB32, the raster engine's own format, which it paints as a
    // plain copy. A three-byte layout would be a quarter smaller, but Qt converts it on every
    // paint, on the main thread. Only a see-through background needs premultiplied alpha.
    const bool opaque = request.background.alpha == 255;
    QImage image = zvimage::newImage(tile.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // The bounds are read once: QImage's accessors are calls into QtGui, and bits() checks for
    // sharing each time.
    if (!renderInto(request, image.bits(), image.bytesPerLine(), cancel))
        return {};
    return image;
}
