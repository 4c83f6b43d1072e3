#include "pdfkit/view/PDFLayout.h"

#include <gtest/gtest.h>

namespace {

const QSizeF letter(612, 792);
const QSizeF landscape(792, 612);
constexpr double m = PDFLayout::kPageBreakMargin;

PDFLayout makeLayout(std::vector<QSizeF> sizes, PDFDisplayMode mode, bool book = false, bool breaks = true)
{
    PDFLayout layout;
    layout.setOptions({mode, book, breaks});
    layout.setPageSizes(std::move(sizes));
    return layout;
}

TEST(PDFLayout, SingleColumnStacksRowsWithBreaksAndCentresNarrowPages)
{
    const PDFLayout layout = makeLayout({letter, landscape, letter}, kPDFDisplaySinglePageContinuous);
    ASSERT_EQ(layout.rowCount(), 3);
    EXPECT_EQ(layout.pageRect(0), QRectF(90, m, 612, 792));
    EXPECT_EQ(layout.pageRect(1), QRectF(0, 792 + 3 * m, 792, 612));
    EXPECT_EQ(layout.pageRect(2), QRectF(90, 792 + 612 + 5 * m, 612, 792));
    EXPECT_EQ(layout.shownRect(0), QRectF(0, 0, 792, 792 * 2 + 612 + 6 * m));
    // Paged mode shows one row at a time, wherever it lies in the stack.
    const PDFLayout paged = makeLayout({letter, landscape, letter}, kPDFDisplaySinglePage);
    EXPECT_EQ(paged.shownRect(1), QRectF(0, 792 + 2 * m, 792, 612 + 2 * m));
    EXPECT_TRUE(paged.isPageShown(1, 1));
    EXPECT_FALSE(paged.isPageShown(0, 1));
}

TEST(PDFLayout, WithoutPageBreaksPagesTouch)
{
    const PDFLayout layout = makeLayout({letter, letter}, kPDFDisplaySinglePageContinuous, false, false);
    EXPECT_EQ(layout.pageRect(0), QRectF(0, 0, 612, 792));
    EXPECT_EQ(layout.pageRect(1), QRectF(0, 792, 612, 792));
}

struct TwoUpCase {
    const char* name;
    bool book;
    int pages;
    std::vector<std::vector<int>> rows;
};

TEST(PDFLayout, TwoUpPairsPagesAndBookPutsTheFirstPageOnTheRight)
{
    const TwoUpCase cases[] = {
        {"even", false, 4, {{0, 1}, {2, 3}}},
        {"odd", false, 3, {{0, 1}, {2, 2}}},
        {"book", true, 4, {{0, 0}, {1, 2}, {3, 3}}},
        {"book of one", true, 1, {{0, 0}}},
    };
    for (const TwoUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PDFLayout layout =
            makeLayout(std::vector<QSizeF>(c.pages, letter), kPDFDisplayTwoUpContinuous, c.book, false);
        ASSERT_EQ(layout.rowCount(), int(c.rows.size()));
        for (int r = 0; r < layout.rowCount(); ++r) {
            EXPECT_EQ(layout.firstPageInRow(r), c.rows[r][0]);
            EXPECT_EQ(layout.lastPageInRow(r), c.rows[r][1]);
            for (int p = c.rows[r][0]; p <= c.rows[r][1]; ++p)
                EXPECT_EQ(layout.rowForPage(p), r);
        }
    }
    const PDFLayout book = makeLayout(std::vector<QSizeF>(3, letter), kPDFDisplayTwoUpContinuous, true, false);
    EXPECT_EQ(book.pageRect(0), QRectF(612, 0, 612, 792)) << "the cover sits in the right column";
    EXPECT_EQ(book.pageRect(1), QRectF(0, 792, 612, 792));
    EXPECT_EQ(book.pageRect(2), QRectF(612, 792, 612, 792));
}

TEST(PDFLayout, TwoUpAlignsPagesOnTheSpineAndCentresThemInTheirRow)
{
    const PDFLayout layout =
        makeLayout({QSizeF(300, 400), QSizeF(500, 600), QSizeF(400, 500)}, kPDFDisplayTwoUpContinuous, false, true);
    // Left column 400 wide, right column 500, a gap of two margins between.
    EXPECT_EQ(layout.pageRect(0), QRectF(100, m + 100, 300, 400));
    EXPECT_EQ(layout.pageRect(1), QRectF(400 + 2 * m, m, 500, 600));
    EXPECT_EQ(layout.pageRect(2), QRectF(0, 600 + 3 * m, 400, 500));
    EXPECT_EQ(layout.shownRect(0).width(), 900 + 2 * m);
}

TEST(PDFLayout, HitTestingFindsPagesAndNearestPages)
{
    const PDFLayout layout = makeLayout({letter, letter, letter}, kPDFDisplaySinglePageContinuous);
    const double row = 792 + 2 * m;
    EXPECT_EQ(layout.pageAt(QPointF(100, 10), 0, false), 0);
    EXPECT_EQ(layout.pageAt(QPointF(100, row + 10), 0, false), 1);
    EXPECT_EQ(layout.pageAt(QPointF(100, row - 1), 0, false), -1) << "the gap is no page";
    EXPECT_EQ(layout.pageAt(QPointF(100, row + 1), 0, true), 1);
    EXPECT_EQ(layout.pageAt(QPointF(100, row - 2), 0, true), 0);
    EXPECT_EQ(layout.pageAt(QPointF(-500, 5000), 0, true), 2);
    EXPECT_EQ(layout.pagesIn(QRectF(0, 700, 600, 200), 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(layout.pagesIn(QRectF(0, 5000, 10, 10), 0), std::vector<int>{});

    const PDFLayout paged = makeLayout({letter, letter, letter}, kPDFDisplaySinglePage);
    EXPECT_EQ(paged.pageAt(QPointF(100, 10), 2, true), 2) << "paged mode looks only at the shown row";
    EXPECT_EQ(paged.pagesIn(paged.shownRect(1), 1), std::vector<int>{1});
}

TEST(PDFLayout, ManyPagesAndDegenerateInput)
{
    std::vector<QSizeF> sizes(5000, letter);
    sizes[10] = QSizeF(0, 0);
    sizes[11] = QSizeF(-5, 12);
    const PDFLayout layout = makeLayout(sizes, kPDFDisplaySinglePageContinuous);
    EXPECT_EQ(layout.rowCount(), 5000);
    EXPECT_EQ(layout.pageAt(layout.pageRect(4321).center(), 0, false), 4321);
    EXPECT_EQ(layout.rowAt(layout.rowRect(2500).center().y()), 2500);
    EXPECT_TRUE(layout.pageRect(11).width() == 0);

    const PDFLayout empty = makeLayout({}, kPDFDisplayTwoUp);
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.pageAt(QPointF(0, 0), 0, true), -1);
    EXPECT_TRUE(empty.shownRect(0).isNull());
    EXPECT_EQ(empty.rowForPage(0), -1);
}

} // namespace
