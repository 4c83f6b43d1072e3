/*
 * Draws the rows of the search results: page rows go to the group cell, match rows are drawn as a
 * text layout. paint() takes the snippet and the keyword's place from the model, has
 * fittedForRow() shorten them or find them in the cache, and lays the result out with layOut().
 * Fitting counts lines through that same layOut(), so what was found to fit also fits when
 * painted. The keyword travels as QPoint(start, length) and must be moved whenever text is cut
 * before it.
 */
#include "sidebar/PDFSearchSidebarCellView.h"

#include "controls/ZVTableView.h"
#include "sidebar/PDFSearchResultsModel.h"
#include "support/ZVTextHelpers.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTextOption>

#include <cmath>

PDFSearchSidebarCellView::PDFSearchSidebarCellView(QObject* parent)
    : ZVTableCellView(parent)
    , m_groupCell(new ZVPageNumberGroupCellView(this))
{
}

PDFSearchSidebarCellView::~PDFSearchSidebarCellView() = default;

QColor PDFSearchSidebarCellView::keywordColor()
{
    return QColor(210, 53, 44);
}

int PDFSearchSidebarCellView::rowHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    return std::max(int(pageRowHeight), snippetLines * metrics.height() + textInset);
}

namespace {

// Lines the text takes in `width`.
int lineCount(const QString& text, const QFont& font, int width)
{
    // Style and keyword change only colours, not widths, so any values do for counting.
    QTextLayout layout;
    PDFSearchSidebarCellView::layOut(layout, text, {}, ZVBackgroundStyle::Light, font, width);
    return layout.lineCount();
}

} // namespace

PDFSearchSidebarCellView::Fitted PDFSearchSidebarCellView::fittedSnippet(const QString& text, QPoint keyword,
                                                                         const QFont& font, int width)
{
    // A keyword without a valid place, such as (-1, 0), gives nothing to cut around: the text
    // stays whole and paint() clips it.
    if (lineCount(text, font, width) <= snippetLines || keyword.x() < 0 || keyword.y() <= 0
        || keyword.x() + keyword.y() > text.size())
        return {text, keyword};
    // Whole words go from both ends, the same number from each while both have some: the largest
    // number kept that fits is found by halving. A word starts after a blank (or a character the
    // file gives no text for, which stands for one in some files).
    auto parts = [](QChar c) { return c.isSpace() || c == QChar::ReplacementCharacter; };
    const int first = keyword.x();
    const int last = keyword.x() + keyword.y();
    // starts[n] is where the text begins with n words kept before the keyword, and ends[n] where
    // it stops with n kept after. For "red" in "the old red fox ran home", starts is {8, 4, 0} and
    // ends is {11, 15, 19, 24}.
    std::vector<int> starts{first};
    for (int at = first - 1; at >= 0; --at)
        if ((at == 0 || parts(text.at(at - 1))) && !parts(text.at(at)))
            starts.push_back(at);
    std::vector<int> ends{last};
    for (int at = last + 1; at <= text.size(); ++at)
        if ((at == text.size() || parts(text.at(at))) && !parts(text.at(at - 1)))
            ends.push_back(at);
    // A side that runs out of words stays at its last entry while the other goes on. In that
    // example, keeping 1 gives "old red fox" with the keyword at 4, and keeping 3 gives the whole
    // text.
    auto candidate = [&](size_t kept) {
        const int start = starts[std::min(kept, starts.size() - 1)];
        const int end = ends[std::min(kept, ends.size() - 1)];
        return Fitted{text.mid(start, end - start), QPoint(first - start, keyword.y())};
    };
    // low is a number known to fit, or 0: the bare keyword is the least shown and is not measured.
    size_t low = 0;
    size_t high = std::max(starts.size(), ends.size()) - 1;
    while (low < high) {
        // Rounded up so that low = middle always moves on; with low 2 and high 3, rounding down
        // would try 2 forever.
        const size_t middle = (low + high + 1) / 2;
        if (lineCount(candidate(middle).text, font, width) <= snippetLines)
            low = middle;
        else
            high = middle - 1;
    }
    return candidate(low);
}

const PDFSearchSidebarCellView::Fitted& PDFSearchSidebarCellView::fittedForRow(const QString& text, QPoint keyword,
                                                                               const QFont& font, int width) const
{
    // The key holds everything the fitting depends on. The line break keeps the numbers and font
    // apart from the text.
    const QString key =
        QStringLiteral("%1 %2 %3 %4\n").arg(width).arg(keyword.x()).arg(keyword.y()).arg(font.key()) + text;
    if (const Fitted* known = m_fitted.object(key))
        return *known;
    auto* fitted = new Fitted(fittedSnippet(text, keyword, font, width));
    // The cache owns the entry and may delete it at a later insert, so the reference returned is
    // good only until the next call.
    m_fitted.insert(key, fitted);
    return *fitted;
}

void PDFSearchSidebarCellView::layOut(QTextLayout& layout, const QString& text, QPoint keyword, ZVBackgroundStyle style,
                                      const QFont& font, int width)
{
    // Line breaks of the page's text break the snippet's lines too.
    YExtensions::setWrappedText(layout, text, font);

    QTextCharFormat base;
    base.setForeground(textColor(style));
    QList<QTextLayout::FormatRange> formats{{0, int(text.size()), base}};
    const int start = keyword.x();
    const int length = keyword.y();
    // A place outside the text is left unmarked, as is the (-1, 0) of a snippet not made yet.
    if (start >= 0 && length > 0 && start + length <= text.size()) {
        QTextCharFormat emphasis = base;
        if (style == ZVBackgroundStyle::Light)
            emphasis.setForeground(keywordColor());
        else
            emphasis.setBackground(keywordColor());
        // The emphasis began as a copy of the base format, so on a selected row the keyword keeps
        // the text colour over its red ground.
        formats.append({start, length, emphasis});
    }
    layout.setFormats(formats);

    YExtensions::layOutLines(layout, width);
}

void PDFSearchSidebarCellView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (index.data(ZVTableView::GroupRowRole).toBool()) {
        m_groupCell->paint(painter, option, index);
        return;
    }
    // The insets must agree with rowHeight(), which allows for half of textInset above and half
    // below.
    const QRect area = option.rect.adjusted(textInset, textInset / 2, -textInset, -textInset / 2);
    const Fitted& shown =
        fittedForRow(index.data(Qt::DisplayRole).toString(), index.data(PDFSearchResultsModel::keywordRole).toPoint(),
                     option.font, area.width());
    QTextLayout layout;
    layOut(layout, shown.text, shown.keyword, backgroundStyle(option), option.font, area.width());
    painter->save();
    // The clip reaches down to the row's bottom edge, past the inset, so text running a little low
    // still shows but cannot enter the next row.
    painter->setClipRect(area.adjusted(0, 0, 0, textInset / 2));
    layout.draw(painter, area.topLeft());
    painter->restore();
}

QSize PDFSearchSidebarCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A height fixed by the view comes first; rowHeight() serves views that set none.
    if (const int fixed = ZVTableView::fixedRowHeight(option); fixed > 0)
        return QSize(option.rect.width(), fixed);
    return QSize(option.rect.width(), rowHeight(option.font));
}
