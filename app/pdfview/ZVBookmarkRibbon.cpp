// The bookmark ribbon at the top-right corner of every page: its shape, the click that toggles
// the page's bookmark, and the title a new bookmark gets.

#include "pdfview/ZVBookmarkRibbon.h"
#include "pdfview/ZVPDFView.h"

#include "document/ZVBookmark.h"
#include "document/ZVPage.h"
#include "annotations/ZVSelectionHelpers.h"

#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <QTextBoundaryFinder>

namespace {

// Bookmark titles keep this many user-perceived characters of their source.
constexpr int kBookmarkTitleLength = 30;

// The first `count` grapheme clusters of `text`: a letter with its accents or an emoji sequence
// is never split.
QString leadingCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() != -1)
        ++taken;
    if (taken < count || finder.position() < 0)
        return text;
    return text.left(finder.position());
}

} // namespace

QString ZVBookmarkTitleFrom(const QString& source)
{
    // Selected text brings the page's line breaks and indents with it; a title is one line.
    // A cut that lands just after a space leaves it dangling, so it goes too.
    const QString title = leadingCharacters(source.simplified(), kBookmarkTitleLength).trimmed();
    return title.isEmpty() ? QStringLiteral("Untitled") : title;
}

void ZVPDFView::bookmarkPage(const std::shared_ptr<PDFPage>& page)
{
    const auto document = zvDocument();
    if (!document || !std::dynamic_pointer_cast<ZVPage>(page))
        return;
    const QString pageText = page->string();
    // A page whose text cannot be read at all gets no bookmark; an empty page does.
    if (pageText.isNull())
        return;
    QString source = pageText;
    if (const auto selection = currentSelection(); selection && YExtensions::hasCharacters(*selection)) {
        const QString selected = selection->string();
        if (!selected.isNull())
            source = selected;
    }
    // A page that has a bookmark already keeps it; the document refuses a second one.
    document->addBookmarkWith(page, ZVBookmarkTitleFrom(source));
}

QTransform ZVPDFView::transformFromUprightPage(const PDFPage* page) const
{
    if (!page)
        return {};
    const PDFDisplayBox box = displayBox();
    const QSizeF shown = page->displaySize(box);
    const QPointF boxOrigin = offsetBasedOnMediaBoxInPage(page, box);
    // y up over the page as shown -> the box's display space (y down, turned) -> page space ->
    // measured from the box's corner, as corrected click points are.
    return QTransform(1, 0, 0, -1, 0, shown.height()) * page->transformForBox(box).inverted()
           * QTransform::fromTranslate(-boxOrigin.x(), -boxOrigin.y());
}

QPainterPath ZVPDFView::bookmarkIndicatorPathWithPage(const std::shared_ptr<PDFPage>& page) const
{
    if (!page)
        return {};
    // At the top-right corner of the page as the user sees it, also on turned pages.
    const QPainterPath upright = ZVPage::createBookmarkIndicatorPath(1.0, page->displaySize(displayBox()));
    return transformFromUprightPage(page.get()).map(upright);
}

bool ZVPDFView::hitBookmarkIndicatorWithPoint(QPointF pagePoint, const std::shared_ptr<PDFPage>& page)
{
    if (!page)
        return false;
    const QPointF point = repairPoint(pagePoint, page.get(), displayBox());
    const auto document = zvDocument();
    if (!document || !std::dynamic_pointer_cast<ZVPage>(page))
        return false;
    if (!bookmarkIndicatorPathWithPage(page).contains(point))
        return false;
    if (const auto bookmark = document->bookmarkFor(page))
        document->removeBookmark(bookmark);
    else
        bookmarkPage(page);
    return true;
}
