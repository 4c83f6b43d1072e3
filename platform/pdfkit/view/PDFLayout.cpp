#include "pdfkit/view/PDFLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

void PDFLayout::setPageSizes(std::vector<QSizeF> sizes)
{
    m_sizes = std::move(sizes);
    relayout();
}

void PDFLayout::setOptions(const Options& options)
{
    if (options == m_options)
        return;
    m_options = options;
    relayout();
}

void PDFLayout::relayout()
{
    const int count = pageCount();
    m_pageRects.assign(count, QRectF());
    m_rows.clear();
    m_width = 0;
    if (count == 0)
        return;

    const bool twoUp = PDFDisplayModeIsTwoUp(m_options.mode);
    const bool book = twoUp && m_options.displaysAsBook;
    const double margin = m_options.displaysPageBreaks ? kPageBreakMargin : 0.0;
    const double gap = twoUp ? 2 * margin : 0.0;

    // Rows first: one page per row, or pairs; as a book the first page sits alone on the right.
    std::vector<int> column(count, 0);
    for (int first = 0; first < count;) {
        int last = first;
        if (twoUp) {
            if (book && first == 0) {
                column[0] = 1;
            } else if (first + 1 < count) {
                last = first + 1;
                column[first + 1] = 1;
            }
        }
        m_rows.push_back({first, last, 0, 0});
        first = last + 1;
    }

    // Column widths: left pages lean on the spine from the left, right pages from the right.
    double leftWidth = 0, rightWidth = 0;
    for (int i = 0; i < count; ++i) {
        const double w = std::max(0.0, m_sizes[i].width());
        (column[i] ? rightWidth : leftWidth) = std::max(column[i] ? rightWidth : leftWidth, w);
    }
    const bool hasRight = rightWidth > 0;
    m_width = twoUp ? leftWidth + (hasRight ? gap + rightWidth : 0.0) : leftWidth;
    if (twoUp && leftWidth == 0)
        m_width = rightWidth; // a one-page book: only the right column exists

    double y = 0;
    for (Row& row : m_rows) {
        double contentHeight = 0;
        for (int i = row.first; i <= row.last; ++i)
            contentHeight = std::max(contentHeight, std::max(0.0, m_sizes[i].height()));
        row.top = y;
        row.height = contentHeight + 2 * margin;
        for (int i = row.first; i <= row.last; ++i) {
            const double w = std::max(0.0, m_sizes[i].width());
            const double h = std::max(0.0, m_sizes[i].height());
            double x;
            if (!twoUp)
                x = (leftWidth - w) / 2;
            else if (column[i] == 0)
                x = leftWidth - w;
            else
                x = leftWidth > 0 ? leftWidth + gap : 0.0;
            m_pageRects[i] = QRectF(x, y + margin + (contentHeight - h) / 2, w, h);
        }
        y += row.height;
    }
}

int PDFLayout::rowForPage(int page) const
{
    if (page < 0 || page >= pageCount())
        return -1;
    const auto it =
        std::upper_bound(m_rows.begin(), m_rows.end(), page, [](int p, const Row& row) { return p < row.first; });
    return static_cast<int>(it - m_rows.begin()) - 1;
}

int PDFLayout::firstPageInRow(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[row].first : -1;
}

int PDFLayout::lastPageInRow(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[row].last : -1;
}

QRectF PDFLayout::pageRect(int page) const
{
    return page >= 0 && page < pageCount() ? m_pageRects[page] : QRectF();
}

QRectF PDFLayout::rowRect(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return QRectF(0, m_rows[row].top, m_width, m_rows[row].height);
}

QRectF PDFLayout::shownRect(int currentRow) const
{
    if (m_rows.empty())
        return {};
    if (PDFDisplayModeIsContinuous(m_options.mode))
        return QRectF(0, 0, m_width, m_rows.back().top + m_rows.back().height);
    return rowRect(std::clamp(currentRow, 0, rowCount() - 1));
}

bool PDFLayout::isPageShown(int page, int currentRow) const
{
    if (page < 0 || page >= pageCount())
        return false;
    if (PDFDisplayModeIsContinuous(m_options.mode))
        return true;
    return rowForPage(page) == std::clamp(currentRow, 0, rowCount() - 1);
}

int PDFLayout::rowAt(double y) const
{
    if (m_rows.empty())
        return -1;
    const auto it =
        std::upper_bound(m_rows.begin(), m_rows.end(), y, [](double value, const Row& row) { return value < row.top; });
    return std::clamp(static_cast<int>(it - m_rows.begin()) - 1, 0, rowCount() - 1);
}

int PDFLayout::pageAt(QPointF point, int currentRow, bool nearest) const
{
    if (m_rows.empty())
        return -1;
    int row = PDFDisplayModeIsContinuous(m_options.mode) ? rowAt(point.y()) : std::clamp(currentRow, 0, rowCount() - 1);
    for (int i = m_rows[row].first; i <= m_rows[row].last; ++i) {
        if (m_pageRects[i].contains(point))
            return i;
    }
    if (!nearest)
        return -1;

    // Closest page of this row and its neighbours: a point in a gap may be nearer the next row.
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    const bool continuous = PDFDisplayModeIsContinuous(m_options.mode);
    for (int r = continuous ? std::max(0, row - 1) : row; r <= (continuous ? std::min(rowCount() - 1, row + 1) : row);
         ++r) {
        for (int i = m_rows[r].first; i <= m_rows[r].last; ++i) {
            const QRectF& rect = m_pageRects[i];
            const double dx = std::max({rect.left() - point.x(), 0.0, point.x() - rect.right()});
            const double dy = std::max({rect.top() - point.y(), 0.0, point.y() - rect.bottom()});
            const double distance = dx * dx + dy * dy;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
    }
    return best;
}

std::vector<int> PDFLayout::pagesIn(const QRectF& rect, int currentRow) const
{
    std::vector<int> pages;
    if (m_rows.empty() || rect.isEmpty())
        return pages;
    int firstRow, lastRow;
    if (PDFDisplayModeIsContinuous(m_options.mode)) {
        firstRow = rowAt(rect.top());
        lastRow = rowAt(rect.bottom());
    } else {
        firstRow = lastRow = std::clamp(currentRow, 0, rowCount() - 1);
    }
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int i = m_rows[r].first; i <= m_rows[r].last; ++i) {
            if (m_pageRects[i].intersects(rect))
                pages.push_back(i);
        }
    }
    return pages;
}
