// A page and QtGui: made from an image, drawn into an image or a painter, and its display
// transform as a QTransform.
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/PageParts.h"
#include "pdfkit/core/internal/QtGuiGeometry.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

double dotsPerInch(int dotsPerMeter)
{
    // 3780 is what Qt reports for a file that states no resolution (GIF, most PNGs): such an
    // image gets one point per pixel.
    if (dotsPerMeter == 3780)
        return 72.0;
    // Dots per metre are whole numbers, so 144 dpi arrives as 143.99: snap to whole dpi.
    double v = dotsPerMeter * 0.0254;
    if (std::abs(v - std::round(v)) < 0.05)
        v = std::round(v);
    return (v >= 10 && v <= 10000) ? v : 72.0;
}

// The encoded image at the size the decoded one has in points. Without a decoded image, MuPDF
// decodes it and its own resolution sets the size.
bool backWithImage(PDFPage* page, const QByteArray& encoded, const QImage& decoded)
{
    const float w = decoded.isNull() ? 0.0f : float(decoded.width() * 72.0 / dotsPerInch(decoded.dotsPerMeterX()));
    const float h = decoded.isNull() ? 0.0f : float(decoded.height() * 72.0 / dotsPerInch(decoded.dotsPerMeterY()));
    return zvpage::backWithImage(page, encoded, w, h);
}

} // namespace

bool PDFPage::initWithImage(const QImage& image)
{
    if (image.isNull() || document())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    return backWithImage(this, png, image);
}

bool PDFPage::initWithImageFile(const QString& path)
{
    if (document())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 512 * 1024 * 1024)
        return false;
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Refuse absurd sizes before decoding (a hostile header can claim gigapixels).
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > 200'000'000)
        return false;
    const QByteArray format = reader.format();
    const bool upright = reader.transformation() == QImageIOHandler::TransformationNone;
    const QImage image = reader.read();
    if (image.isNull()) {
        // Formats Qt has no plugin for here (TIFF without the image-formats plugins, JPEG
        // 2000, JBIG2, PNM) are read by MuPDF itself.
        return !bytes.isEmpty() && backWithImage(this, bytes, QImage());
    }
    // JPEG and PNG go in as they are (a photo stays a JPEG instead of growing into a PNG),
    // unless the file asks to be turned, which only the decoded image shows.
    if ((format == "jpeg" || format == "png") && upright && backWithImage(this, bytes, image))
        return true;
    return initWithImage(image);
}

QTransform PDFPage::transformForBox(PDFDisplayBox box) const
{
    return zvmu::toQTransform(zvpage::geometry(this).displayTransform(box));
}

QImage PDFPage::imageForBox(PDFDisplayBox box, qreal scale, bool withAnnotations) const
{
    auto list = displayList(withAnnotations);
    if (!list)
        return {};
    PDFRenderRequest request;
    request.box = box;
    request.scale = scale;
    return list->render(request);
}

void PDFPage::drawWithBox(PDFDisplayBox box, QPainter* painter) const
{
    if (!painter)
        return;
    const QTransform t = painter->transform();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Rotations and mirroring keep the determinant's magnitude; a huge scale is capped so a
    // zoomed-in painter does not ask for a gigapixel image.
    const qreal scale = std::min(std::sqrt(std::abs(t.determinant())) * dpr, 8.0);
    if (!(scale > 0))
        return;
    const QImage image = imageForBox(box, scale);
    if (image.isNull())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(QPointF(0, 0), QSizeF(image.width() / scale, image.height() / scale)), image);
    painter->restore();
}

QImage PDFPage::thumbnailOfSize(QSize size, PDFDisplayBox box) const
{
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    const QSizeF page = displaySize(box);
    if (page.width() <= 0 || page.height() <= 0)
        return {};
    const qreal scale = std::min(size.width() / page.width(), size.height() / page.height());
    return imageForBox(box, scale);
}
