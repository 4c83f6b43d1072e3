#pragma once

#include "pdfkit/view/PDFViewTypes.h"

#include <QRectF>
#include <QSizeF>

#include <span>
#include <vector>

// Where each page sits, in unscaled points, for a display mode. Pages are given by their shown
// size (display box with rotation applied). Rows are stacked from the top; in the paged modes
// only one row is shown at a time, and shownRect() tells which part of the stack that is.
//
// Pure geometry with no widget or document, and easy to test on its own. A long document is
// laid out while its pages are read: the pages not read yet stand in after those given, all at
// one size, as one run whose rows are worked out when asked for rather than stored. Giving the
// sizes of some pages redoes only the rows from the first of them to the last page given, so
// reading a document in steps costs each step its own pages, not the document's.
class PDFLayout {
public:
    struct Options {
        PDFDisplayMode mode = kPDFDisplaySinglePageContinuous;
        bool displaysAsBook = false;
        bool displaysPageBreaks = true;
        bool operator==(const Options&) const = default;
    };

    // Space above and below every row, and between the two columns, while page breaks show.
    static constexpr double kPageBreakMargin = 4.0;

    // Every page at its size, none standing in.
    void setPageSizes(std::vector<QSizeF> sizes);
    // Pages from `first` on take these sizes. Pages standing in before the last of them are taken
    // out of the run at its size; past the end, the layout grows.
    void setPageSizes(int first, std::span<const QSizeF> sizes);
    // The pages from `first` on are these and no others: the layout grows or shrinks to them, and
    // none stands in. The pages before `first` keep their sizes and rows.
    void replacePagesFrom(int first, std::span<const QSizeF> sizes);
    // After the pages given, `count` pages stand in at `size`.
    void setStandIns(int count, QSizeF size);
    int standInCount() const { return m_standIns; }
    // Room for `pages` pages given, so that giving them in steps never moves what was given.
    void reserve(int pages);
    // The size of a page, given or standing in; empty for an index out of range.
    QSizeF pageSize(int page) const;

    void setOptions(const Options& options);
    const Options& options() const { return m_options; }

    int pageCount() const { return static_cast<int>(m_sizes.size()) + m_standIns; }
    int rowCount() const;
    int columnCount() const { return PDFDisplayModeIsTwoUp(m_options.mode) ? 2 : 1; }

    int rowForPage(int page) const;
    int firstPageInRow(int row) const;
    int lastPageInRow(int row) const;

    // The page's rectangle in the stack of all rows; null for an index out of range.
    QRectF pageRect(int page) const;
    // The row's rectangle including its page-break margins.
    QRectF rowRect(int row) const;
    // The whole stack in the continuous modes, only `currentRow` in the paged ones.
    QRectF shownRect(int currentRow) const;
    bool isPageShown(int page, int currentRow) const;

    // The row under a y coordinate of the stack, clamped to the first and last rows; -1 when empty.
    int rowAt(double y) const;
    // The page under a point of the stack; with `nearest`, the closest shown page when none is under it.
    int pageAt(QPointF point, int currentRow, bool nearest) const;
    // Shown pages whose rectangles meet `rect`, in page order.
    std::vector<int> pagesIn(const QRectF& rect, int currentRow) const;

    // Rows whose place was worked out since the layout was made (tests): a change redoes only
    // the rows from its first page on, and none of those standing in.
    qint64 rowsLaidOut() const { return m_rowsLaidOut; }

private:
    // A row of pages given; rows made only of pages standing in are not kept.
    struct Row {
        double top = 0;
        double contentHeight = 0;
    };

    int column(int page) const;
    double margin() const { return m_options.displaysPageBreaks ? kPageBreakMargin : 0.0; }
    double rowTop(int row) const;
    double rowContentHeight(int row) const;
    double standInRowHeight() const;
    // Top of the first row made only of pages standing in: the height of the rows kept.
    double keptHeight() const;
    // Redoes the kept rows from `firstRow` on, after the sizes of pages in rows up to
    // `lastChanged` changed; the rows after those move only as far as they must.
    void relayoutRows(int firstRow, int lastChanged);
    void measureColumns();
    void widenColumns(int first, int last);
    void updateWidth();

    Options m_options;
    std::vector<QSizeF> m_sizes; // the pages given
    int m_standIns = 0;
    QSizeF m_standInSize;
    std::vector<Row> m_rows; // every row holding a page given
    double m_leftWidth = 0;  // widest page given of each column
    double m_rightWidth = 0;
    double m_columnLeft = 0; // width of the left column, pages standing in included
    double m_width = 0;
    qint64 m_rowsLaidOut = 0;
};
