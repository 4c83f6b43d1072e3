/*
 * Stacks pages into rows and answers where they sit, from the sizes of the pages given plus a
 * count of trailing pages that share one size. Setters store sizes or options first, refresh the
 * column widths where those may have changed, then call relayoutRows, which fits the row array to
 * the given pages and ends by settling the total width. Rows past that array are never stored:
 * their tops and heights come from arithmetic on the shared size. Queries change nothing, and rely
 * on a setter having left sizes, rows and widths in step.
 */
#include "pdfkit/view/PDFLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A default QSizeF is -1 by -1; counting negatives as zero keeps such a page from shrinking a
// column or row.
double shownWidth(QSizeF size)
{
    return std::max(0.0, size.width());
}

double shownHeight(QSizeF size)
{
    return std::max(0.0, size.height());
}
} // namespace

void PDFLayout::setPageSizes(std::vector<QSizeF> sizes)
{
    m_sizes = std::move(sizes);
    m_standIns = 0;
    m_rows.clear();
    measureColumns();
    // rowCount() lies past the last row, so the early stop in relayoutRows can't apply and each
    // row is placed.
    relayoutRows(0, rowCount());
}

void PDFLayout::setPageSizes(int first, std::span<const QSizeF> sizes)
{
    if (first < 0 || sizes.empty())
        return;
    const int given = static_cast<int>(m_sizes.size());
    const int end = first + static_cast<int>(sizes.size());
    // With 3 pages given, 10 standing in, and 2 sizes from page 5, `end` is 7: four pages leave
    // the run, pages 3 and 4 keep its size, and the total stays 13.
    if (end > given) {
        // Pages between those given and `first` keep standing in at the run's size.
        m_standIns = std::max(0, m_standIns - (end - given));
        m_sizes.resize(size_t(end), m_standInSize);
    }
    bool narrowed = false;
    for (int i = first; i < end; ++i) {
        const QSizeF size = sizes[size_t(i - first)];
        // Only pages already given count towards the stored widths, so only they can narrow a
        // column. The old size must be read before it is overwritten below.
        if (i < given) {
            const double widest = column(i) ? m_rightWidth : m_leftWidth;
            narrowed = narrowed || (shownWidth(m_sizes[size_t(i)]) >= widest && shownWidth(size) < widest);
        }
        m_sizes[size_t(i)] = size;
    }
    // A page that was the widest of its column and no longer is makes the column measured anew.
    if (narrowed)
        measureColumns();
    else
        widenColumns(std::min(first, given), end);
    relayoutRows(rowForPage(std::min(first, given)), rowForPage(end - 1));
}

void PDFLayout::replacePagesFrom(int first, std::span<const QSizeF> sizes)
{
    first = std::clamp(first, 0, static_cast<int>(m_sizes.size()));
    m_sizes.resize(size_t(first));
    m_sizes.insert(m_sizes.end(), sizes.begin(), sizes.end());
    m_standIns = 0;
    // A page that left may have been the widest of its column, and in two columns the pages
    // after `first` may have changed sides: the columns are measured anew (sizes only, cheap).
    measureColumns();
    // When the tail was only cut off, the last page left may have lost its neighbour, so its row
    // is redone: in two columns, cutting 4 pages to 3 leaves row 1 with page 2 alone.
    const int firstRow = m_sizes.empty() ? 0 : rowForPage(std::min(first, static_cast<int>(m_sizes.size()) - 1));
    relayoutRows(firstRow, rowCount());
}

void PDFLayout::setStandIns(int count, QSizeF size)
{
    count = std::max(0, count);
    if (count == m_standIns && size == m_standInSize)
        return;
    m_standIns = count;
    m_standInSize = size;
    // The last row kept may hold pages standing in beside pages given.
    const int lastKept = static_cast<int>(m_rows.size()) - 1;
    // With no rows kept this places nothing, but the call is still needed for the width, which
    // includes the pages standing in.
    relayoutRows(std::max(0, lastKept), lastKept);
}

void PDFLayout::reserve(int pages)
{
    pages = std::max(0, pages);
    m_sizes.reserve(size_t(pages));
    // No mode makes more rows than pages, so one row a page is enough.
    m_rows.reserve(size_t(pages));
}

QSizeF PDFLayout::pageSize(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    return page < int(m_sizes.size()) ? m_sizes[size_t(page)] : m_standInSize;
}

void PDFLayout::setOptions(const Options& options)
{
    if (options == m_options)
        return;
    m_options = options;
    // Another mode can pair the pages differently, so neither the old rows nor the old column
    // widths can be reused.
    m_rows.clear();
    measureColumns();
    relayoutRows(0, rowCount());
}

int PDFLayout::rowCount() const
{
    const int count = pageCount();
    if (!PDFDisplayModeIsTwoUp(m_options.mode))
        return count;
    // The first page has a row to itself: 4 pages make (4 + 2) / 2 = 3 rows, holding 0, then 1 and
    // 2, then 3. No pages would give 1, hence the separate case.
    if (m_options.displaysAsBook)
        return count == 0 ? 0 : (count + 2) / 2;
    return (count + 1) / 2;
}

int PDFLayout::column(int page) const
{
    // Left pages lean on the spine from the left, right pages from the right; as a book the
    // first page sits alone on the right.
    if (!PDFDisplayModeIsTwoUp(m_options.mode))
        return 0;
    if (m_options.displaysAsBook)
        return page % 2 == 0 ? 1 : 0;
    return page % 2;
}

int PDFLayout::rowForPage(int page) const
{
    if (page < 0 || page >= pageCount())
        return -1;
    if (!PDFDisplayModeIsTwoUp(m_options.mode))
        return page;
    return m_options.displaysAsBook ? (page + 1) / 2 : page / 2;
}

int PDFLayout::firstPageInRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    if (!PDFDisplayModeIsTwoUp(m_options.mode))
        return row;
    if (m_options.displaysAsBook)
        return row == 0 ? 0 : 2 * row - 1;
    return 2 * row;
}

int PDFLayout::lastPageInRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    if (!PDFDisplayModeIsTwoUp(m_options.mode))
        return row;
    // The final row may hold one page: in a 4-page book, row 2 would end at page 4 and is cut to
    // page 3.
    const int last = m_options.displaysAsBook ? 2 * row : 2 * row + 1;
    return std::min(last, pageCount() - 1);
}

void PDFLayout::measureColumns()
{
    m_leftWidth = m_rightWidth = 0;
    widenColumns(0, static_cast<int>(m_sizes.size()));
}

// Only ever raises the stored widths; a column that may have become narrower needs measureColumns,
// which starts again from zero.
void PDFLayout::widenColumns(int first, int last)
{
    for (int i = first; i < last; ++i) {
        double& widest = column(i) ? m_rightWidth : m_leftWidth;
        widest = std::max(widest, shownWidth(m_sizes[size_t(i)]));
    }
    updateWidth();
}

void PDFLayout::updateWidth()
{
    // Works on copies, so the width of pages standing in never enters the stored maxima and drops
    // out once those pages are given.
    double left = m_leftWidth, right = m_rightWidth;
    if (m_standIns > 0) {
        const double w = shownWidth(m_standInSize);
        const int firstStandIn = static_cast<int>(m_sizes.size());
        // Pages standing in alternate between the columns, so two of them reach both.
        for (int i = firstStandIn; i < firstStandIn + std::min(m_standIns, 2); ++i)
            (column(i) ? right : left) = std::max(column(i) ? right : left, w);
    }
    const bool twoUp = PDFDisplayModeIsTwoUp(m_options.mode);
    const double gap = twoUp ? 2 * margin() : 0.0;
    // With page breaks showing, columns of 600 and 500 give 600 + 8 + 500 = 1108; with nothing on
    // the right, the gap is left out too.
    m_width = twoUp ? left + (right > 0 ? gap + right : 0.0) : left;
    if (twoUp && left == 0)
        m_width = right; // a one-page book: only the right column exists
    m_columnLeft = left;
}

void PDFLayout::relayoutRows(int firstRow, int lastChanged)
{
    // A row shared by the last page given and one standing in counts as kept.
    const int kept = m_sizes.empty() ? 0 : rowForPage(static_cast<int>(m_sizes.size()) - 1) + 1;
    m_rows.resize(size_t(kept));
    firstRow = std::max(0, firstRow);
    // Resumes below the row before: a top of 0 and content of 800 with margins of 4 put the next
    // row at 808.
    double y = firstRow > 0 && firstRow <= kept
                   ? m_rows[size_t(firstRow - 1)].top + m_rows[size_t(firstRow - 1)].contentHeight + 2 * margin()
                   : 0.0;
    // If a page in row 3 changes only in width, row 4 is still at `y` and the loop ends there; if
    // the row grows by 100, each row after it moves down by 100. Repeating the same additions
    // gives the same `y`, so exact comparison works.
    for (int r = firstRow; r < kept; ++r) {
        // Past the rows changed, a row found where it was leaves every row after it in place.
        if (r > lastChanged && m_rows[size_t(r)].top == y)
            break;
        double contentHeight = 0;
        for (int i = firstPageInRow(r); i <= lastPageInRow(r); ++i)
            contentHeight = std::max(contentHeight, shownHeight(pageSize(i)));
        m_rows[size_t(r)] = {y, contentHeight};
        y += contentHeight + 2 * margin();
        ++m_rowsLaidOut;
    }
    updateWidth();
}

double PDFLayout::standInRowHeight() const
{
    return shownHeight(m_standInSize) + 2 * margin();
}

double PDFLayout::keptHeight() const
{
    if (m_rows.empty())
        return 0;
    return m_rows.back().top + m_rows.back().contentHeight + 2 * margin();
}

double PDFLayout::rowTop(int row) const
{
    const int kept = static_cast<int>(m_rows.size());
    return row < kept ? m_rows[size_t(row)].top : keptHeight() + (row - kept) * standInRowHeight();
}

double PDFLayout::rowContentHeight(int row) const
{
    return row < int(m_rows.size()) ? m_rows[size_t(row)].contentHeight : shownHeight(m_standInSize);
}

QRectF PDFLayout::pageRect(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    const QSizeF size = pageSize(page);
    const double w = shownWidth(size);
    const double h = shownHeight(size);
    const int row = rowForPage(page);
    const double left = m_columnLeft;
    // A single column centres its pages: 400 wide in 600 starts at 100. In two columns, left pages
    // end at the spine and right pages start after the gap, or at 0 where the left column has no
    // width, matching updateWidth.
    double x;
    if (!PDFDisplayModeIsTwoUp(m_options.mode))
        x = (left - w) / 2;
    else if (column(page) == 0)
        x = left - w;
    else
        x = left > 0 ? left + 2 * margin() : 0.0;
    // Shorter pages are centred in their row: 600 high in a row at 808 with content of 800 gives
    // 808 + 4 + 100 = 912.
    return QRectF(x, rowTop(row) + margin() + (rowContentHeight(row) - h) / 2, w, h);
}

QRectF PDFLayout::rowRect(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return QRectF(0, rowTop(row), m_width, rowContentHeight(row) + 2 * margin());
}

QRectF PDFLayout::shownRect(int currentRow) const
{
    const int rows = rowCount();
    if (rows == 0)
        return {};
    if (PDFDisplayModeIsContinuous(m_options.mode)) {
        const QRectF last = rowRect(rows - 1);
        return QRectF(0, 0, m_width, last.bottom());
    }
    return rowRect(std::clamp(currentRow, 0, rows - 1));
}

bool PDFLayout::isPageShown(int page, int currentRow) const
{
    if (page < 0 || page >= pageCount())
        return false;
    if (PDFDisplayModeIsContinuous(m_options.mode))
        return true;
    // Clamped as in shownRect, so both agree on the row shown when `currentRow` is out of range.
    return rowForPage(page) == std::clamp(currentRow, 0, rowCount() - 1);
}

int PDFLayout::rowAt(double y) const
{
    const int rows = rowCount();
    if (rows == 0)
        return -1;
    const int kept = static_cast<int>(m_rows.size());
    const double keptBottom = keptHeight();
    if (kept > 0 && (kept == rows || y < keptBottom)) {
        // Finds the first row starting below `y` and steps back one. With tops 0, 808 and 1616, a
        // `y` of 808 gives row 1; a negative one gives -1, clamped to 0.
        const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), y,
                                         [](double value, const Row& row) { return value < row.top; });
        return std::clamp(static_cast<int>(it - m_rows.begin()) - 1, 0, rows - 1);
    }
    // The rows standing in are all of one height.
    const double height = standInRowHeight();
    // Without page breaks, pages of no height make rows of no height, which the division below
    // can't take.
    if (height <= 0)
        return rows - 1;
    const double row = kept + std::floor((y - keptBottom) / height);
    // Clamped while still a double, since converting a value outside the range of int is
    // undefined.
    return static_cast<int>(std::clamp(row, 0.0, double(rows - 1)));
}

int PDFLayout::pageAt(QPointF point, int currentRow, bool nearest) const
{
    const int rows = rowCount();
    if (rows == 0)
        return -1;
    const bool continuous = PDFDisplayModeIsContinuous(m_options.mode);
    const int row = continuous ? rowAt(point.y()) : std::clamp(currentRow, 0, rows - 1);
    for (int i = firstPageInRow(row); i <= lastPageInRow(row); ++i) {
        if (pageRect(i).contains(point))
            return i;
    }
    if (!nearest)
        return -1;

    // Closest page of this row and its neighbours: a point in a gap may be nearer the next row.
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    // In the paged modes the neighbouring rows aren't shown, so only the current one is searched.
    for (int r = continuous ? std::max(0, row - 1) : row; r <= (continuous ? std::min(rows - 1, row + 1) : row); ++r) {
        for (int i = firstPageInRow(r); i <= lastPageInRow(r); ++i) {
            const QRectF rect = pageRect(i);
            // Each distance is 0 within the page's span. A point 10 left of a page and 5 above it
            // scores 100 + 25 = 125; squares are enough for comparing.
            const double dx = std::max({rect.left() - point.x(), 0.0, point.x() - rect.right()});
            const double dy = std::max({rect.top() - point.y(), 0.0, point.y() - rect.bottom()});
            const double distance = dx * dx + dy * dy;
            // On a tie the earlier page wins.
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
    const int rows = rowCount();
    if (rows == 0 || rect.isEmpty())
        return pages;
    int firstRow, lastRow;
    if (PDFDisplayModeIsContinuous(m_options.mode)) {
        // rowAt clamps, so a rectangle wholly outside the stack still yields an end row; the
        // intersection test below drops its pages.
        firstRow = rowAt(rect.top());
        lastRow = rowAt(rect.bottom());
    } else {
        firstRow = lastRow = std::clamp(currentRow, 0, rows - 1);
    }
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int i = firstPageInRow(r); i <= lastPageInRow(r); ++i) {
            if (pageRect(i).intersects(rect))
                pages.push_back(i);
        }
    }
    return pages;
}
