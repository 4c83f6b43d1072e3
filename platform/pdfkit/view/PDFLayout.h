#pragma once

#include "pdfkit/view/PDFViewTypes.h"

#include <QRectF>
#include <QSizeF>

#include <vector>

// Where each page sits, in unscaled points, for a display mode. Pages are given by their shown
// size (display box with rotation applied). Rows are stacked from the top; in the paged modes
// only one row is shown at a time, and shownRect() tells which part of the stack that is.
//
// Pure geometry with no widget or document: cheap enough to redo for thousands of pages on
// every change, and easy to test on its own.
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

    void setPageSizes(std::vector<QSizeF> sizes);
    const std::vector<QSizeF>& pageSizes() const { return m_sizes; }
    void setOptions(const Options& options);
    const Options& options() const { return m_options; }

    int pageCount() const { return static_cast<int>(m_sizes.size()); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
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

private:
    struct Row {
        int first = 0;
        int last = -1;
        double top = 0;
        double height = 0;
    };

    void relayout();

    Options m_options;
    std::vector<QSizeF> m_sizes;
    std::vector<QRectF> m_pageRects;
    std::vector<Row> m_rows;
    double m_width = 0;
};
