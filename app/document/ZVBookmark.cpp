#include "document/ZVBookmark.h"

#include "pdfkit/core/PDFPage.h"

ZVBookmark::ZVBookmark(std::optional<QString> title, std::shared_ptr<PDFPage> page)
    : m_page(std::move(page))
    , m_title(title.value_or(QString()))
{
}

void ZVSetPageBookmarked(const std::shared_ptr<PDFPage>& page, bool bookmarked)
{
    if (auto* flagged = dynamic_cast<ZVBookmarkablePage*>(page.get()))
        flagged->setIsBookmarked(bookmarked);
}
