#include "engine/ZVPageHelpers.h"

#include "annotations/ZVAnnotationKinds.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <cmath>
#include <utility>
#include <vector>

namespace YExtensions {

QSize thumbnailSize(const QSizeF& shown, qreal maxLength)
{
    const qreal w = shown.width(), h = shown.height();
    if (!(w > 0) || !(h > 0) || !(maxLength > 0) || !std::isfinite(maxLength))
        return QSize();
    const int length = int(std::lround(maxLength));
    if (h > w)
        return QSize(int(std::lround(w * maxLength / h)), length);
    return QSize(length, int(std::lround(h * maxLength / w)));
}

QImage thumbnailWithMaxLength(PDFPage& page, qreal maxLength, PDFDisplayBox box)
{
    QSizeF shown = page.boundsForBox(box).size();
    if (page.rotation() % 180 != 0)
        shown.transpose();
    const QSize size = thumbnailSize(shown, maxLength);
    if (size.isEmpty())
        return QImage();
    const qreal scale = std::min(size.width() / shown.width(), size.height() / shown.height());
    // Renders hold every annotation, also those an overlay draws in the view.
    QImage image = page.imageForBox(box, scale, true);
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::shared_ptr<PDFPage> safePage(const PDFSelection& selection, const std::shared_ptr<PDFPage>& page)
{
    if (!page)
        return nullptr;
    const int count = selection.numberOfTextRangesOnPage(page.get());
    for (int i = 0; i < count; ++i) {
        if (selection.rangeAtIndex(i, page.get()).length > 0)
            return page;
    }
    return nullptr;
}

std::shared_ptr<PDFPage> safeFirstPage(const PDFSelection& selection)
{
    const auto pages = selection.pages();
    return pages.empty() ? nullptr : safePage(selection, pages.front());
}

std::shared_ptr<PDFPage> safeLastPage(const PDFSelection& selection)
{
    const auto pages = selection.pages();
    return pages.empty() ? nullptr : safePage(selection, pages.back());
}

bool hasCharacters(const PDFSelection& selection)
{
    return safeFirstPage(selection) != nullptr;
}

int safeIndexOfFirstCharacterOnPage(const PDFSelection& selection, const PDFPage* page)
{
    if (!page || selection.numberOfTextRangesOnPage(page) == 0)
        return -1;
    return selection.rangeAtIndex(0, page).location;
}

int safeIndexOfLastCharacterOnPage(const PDFSelection& selection, const PDFPage* page)
{
    const int count = page ? selection.numberOfTextRangesOnPage(page) : 0;
    if (count == 0)
        return -1;
    return selection.rangeAtIndex(count - 1, page).end();
}

QString firstPageLabel(const PDFSelection& selection)
{
    const auto page = safeFirstPage(selection);
    return page ? page->label() : QString();
}

} // namespace YExtensions
