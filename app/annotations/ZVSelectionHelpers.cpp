/*
 * Finds out where a text selection holds characters by reading its ranges page by page. The
 * questions about the first and last page, the presence of characters and the label go through
 * safePage, which looks at range lengths; the two index functions read the page's ranges directly.
 */
#include "annotations/ZVSelectionHelpers.h"

#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

namespace YExtensions {

std::shared_ptr<PDFPage> safePage(const PDFSelection& selection, const std::shared_ptr<PDFPage>& page)
{
    if (!page)
        return nullptr;
    const int count = selection.numberOfTextRangesOnPage(page.get());
    // Zero-length ranges are passed over, so a page that has no other kind gives null.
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
    // Takes range 0 as the earliest, as its counterpart takes the last one as the latest, so both
    // rely on the ranges being in text order.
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
