#include "engine/ZVAreaData.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <cmath>

namespace YExtensions {

namespace {

QRectF areaOnPage(const PDFPage& page, const QRectF& rect)
{
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        return QRectF();
    const QRectF area = rect.normalized().intersected(page.boundsForBox(kPDFDisplayBoxCropBox));
    return area.width() > 0 && area.height() > 0 ? area : QRectF();
}

} // namespace

QByteArray PDFDataForRect(PDFPage& page, const QRectF& rect)
{
    const QRectF area = areaOnPage(page, rect);
    const auto source = page.document();
    if (area.isNull() || !source)
        return QByteArray();
    // The page is copied through a copy of its document, so the original is never touched.
    const auto copy = PDFDocument::documentWithData(source->dataRepresentation());
    const int index = page.pageIndex();
    if (!copy || index < 0 || index >= copy->pageCount())
        return QByteArray();
    for (int i = copy->pageCount() - 1; i > index; --i)
        copy->removePageAtIndex(i);
    for (int i = index - 1; i >= 0; --i)
        copy->removePageAtIndex(i);
    if (copy->pageCount() != 1)
        return QByteArray();
    const auto only = copy->pageAtIndex(0);
    only->setBoundsForBox(area, kPDFDisplayBoxCropBox);
    return copy->dataRepresentation();
}

} // namespace YExtensions
