#include "pdfkit/view/PDFLayout.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QSizeF letter(612, 792);
const QSizeF landscape(792, 612);
// Expected positions are written in terms of the margin, so they hold if its value changes. The
// hit tests are less free: their fixed offsets, such as y = 10 falling inside the first page, need
// a margin that is small but not zero.
constexpr double m = PDFLayout::kPageBreakMargin;

// Breaks are on unless the last argument turns them off, so expected tops include margins by
// default. The two flags are adjacent bools: the first is book, the second is breaks.
PDFLayout makeLayout(std::vector<QSizeF> sizes, PDFDisplayMode mode, bool book = false, bool breaks = true)
{
    PDFLayout layout;
    layout.setOptions({mode, book, breaks});
    layout.setPageSizes(std::move(sizes));
    return layout;
}

TEST(PDFLayout, SingleColumnStacksRowsWithBreaksAndCentresNarrowPages)
{
    // The column is as wide as the widest page, 792, so a 612 wide page starts at (792 - 612) / 2
    // = 90. A row is its page's height plus a margin above and one below; page 1 therefore starts
    // after a full row and its own upper margin: 792 + 2m + m. No margin is added at the sides.
    const PDFLayout layout = makeLayout({letter, landscape, letter}, kPDFDisplaySinglePageContinuous);
    ASSERT_EQ(layout.rowCount(), 3);
    EXPECT_EQ(layout.pageRect(0), QRectF(90, m, 612, 792));
    EXPECT_EQ(layout.pageRect(1), QRectF(0, 792 + 3 * m, 792, 612));
    EXPECT_EQ(layout.pageRect(2), QRectF(90, 792 + 612 + 5 * m, 612, 792));
    EXPECT_EQ(layout.shownRect(0), QRectF(0, 0, 792, 792 * 2 + 612 + 6 * m));
    // Paged mode shows one row at a time, wherever it lies in the stack.
    const PDFLayout paged = makeLayout({letter, landscape, letter}, kPDFDisplaySinglePage);
    // The rectangle keeps its place in the whole stack, with a top at 792 + 2m and not at 0, and
    // takes in both of the row's margins.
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
    // One {first, last} pair per row, both inclusive, so a page alone in its row is written twice,
    // as in {2, 2}.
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
        // Must be fatal: the loop below indexes the expected rows by the layout's own row count.
        ASSERT_EQ(layout.rowCount(), int(c.rows.size()));
        for (int r = 0; r < layout.rowCount(); ++r) {
            EXPECT_EQ(layout.firstPageInRow(r), c.rows[r][0]);
            EXPECT_EQ(layout.lastPageInRow(r), c.rows[r][1]);
            for (int p = c.rows[r][0]; p <= c.rows[r][1]; ++p)
                EXPECT_EQ(layout.rowForPage(p), r);
        }
    }
    // The cover has no partner, yet it starts at x = 612 because the left column's width comes
    // from page 1 in the next row.
    const PDFLayout book = makeLayout(std::vector<QSizeF>(3, letter), kPDFDisplayTwoUpContinuous, true, false);
    EXPECT_EQ(book.pageRect(0), QRectF(612, 0, 612, 792)) << "the cover sits in the right column";
    EXPECT_EQ(book.pageRect(1), QRectF(0, 792, 612, 792));
    EXPECT_EQ(book.pageRect(2), QRectF(612, 792, 612, 792));
}

TEST(PDFLayout, TwoUpAlignsPagesOnTheSpineAndCentresThemInTheirRow)
{
    // The left column takes its width from pages 0 and 2, max(300, 400) = 400. Page 0 is pushed
    // against the spine, 400 - 300 = 100, and centred in a row 600 high, (600 - 400) / 2 = 100
    // below the margin. Page 2 has no partner and stays in the left column.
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
    // The distance from one row's top to the next. The boundary between two rows lies in the
    // middle of a gap of two margins, which makes it the point where the nearest page changes.
    const double row = 792 + 2 * m;
    EXPECT_EQ(layout.pageAt(QPointF(100, 10), 0, false), 0);
    EXPECT_EQ(layout.pageAt(QPointF(100, row + 10), 0, false), 1);
    EXPECT_EQ(layout.pageAt(QPointF(100, row - 1), 0, false), -1) << "the gap is no page";
    // One unit past the boundary, page 1 is m - 1 away and page 0 is m + 1 away, so page 1 wins;
    // just before the boundary the answer is page 0.
    EXPECT_EQ(layout.pageAt(QPointF(100, row + 1), 0, true), 1);
    EXPECT_EQ(layout.pageAt(QPointF(100, row - 2), 0, true), 0);
    // Asking for the nearest page also answers for points far outside the layout, here beyond the
    // last page and to its left.
    EXPECT_EQ(layout.pageAt(QPointF(-500, 5000), 0, true), 2);
    // The rectangle covers y from 700 to 900, reaching the end of page 0 and the start of page 1
    // across the gap.
    EXPECT_EQ(layout.pagesIn(QRectF(0, 700, 600, 200), 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(layout.pagesIn(QRectF(0, 5000, 10, 10), 0), std::vector<int>{});

    const PDFLayout paged = makeLayout({letter, letter, letter}, kPDFDisplaySinglePage);
    // The same point lies on page 0 in the stack; the row passed as the second argument decides
    // where to look.
    EXPECT_EQ(paged.pageAt(QPointF(100, 10), 2, true), 2) << "paged mode looks only at the shown row";
    EXPECT_EQ(paged.pagesIn(paged.shownRect(1), 1), std::vector<int>{1});
}

TEST(PDFLayout, ManyPagesAndDegenerateInput)
{
    std::vector<QSizeF> sizes(5000, letter);
    // Pages with no usable size still keep their index and their row, so the numbering of later
    // pages does not shift. The negative width comes out as 0.
    sizes[10] = QSizeF(0, 0);
    sizes[11] = QSizeF(-5, 12);
    const PDFLayout layout = makeLayout(sizes, kPDFDisplaySinglePageContinuous);
    EXPECT_EQ(layout.rowCount(), 5000);
    EXPECT_EQ(layout.pageAt(layout.pageRect(4321).center(), 0, false), 4321);
    EXPECT_EQ(layout.rowAt(layout.rowRect(2500).center().y()), 2500);
    EXPECT_TRUE(layout.pageRect(11).width() == 0);

    // With no pages, lookups answer -1 and the shown rectangle is null, even though row 0 is asked
    // for.
    const PDFLayout empty = makeLayout({}, kPDFDisplayTwoUp);
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.pageAt(QPointF(0, 0), 0, true), -1);
    EXPECT_TRUE(empty.shownRect(0).isNull());
    EXPECT_EQ(empty.rowForPage(0), -1);
}

// Rectangles summed in another order may differ in the last bits.
void expectSameRect(const QRectF& actual, const QRectF& expected, const char* what, int index)
{
    SCOPED_TRACE(testing::Message() << what << " " << index);
    EXPECT_NEAR(actual.left(), expected.left(), 1e-6);
    EXPECT_NEAR(actual.top(), expected.top(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

// Every answer of `layout` is that of a layout given all of its pages' sizes at once.
void expectLaidOutAsWhole(const PDFLayout& layout)
{
    std::vector<QSizeF> sizes;
    for (int i = 0; i < layout.pageCount(); ++i)
        sizes.push_back(layout.pageSize(i));
    PDFLayout whole;
    whole.setOptions(layout.options());
    whole.setPageSizes(sizes);
    // A fatal failure leaves only this helper; the calling test goes on with its next step.
    ASSERT_EQ(layout.rowCount(), whole.rowCount());
    for (int i = 0; i < whole.pageCount(); ++i) {
        expectSameRect(layout.pageRect(i), whole.pageRect(i), "page", i);
        EXPECT_EQ(layout.rowForPage(i), whole.rowForPage(i)) << i;
        EXPECT_EQ(layout.pageAt(whole.pageRect(i).center(), whole.rowForPage(i), false), i);
    }
    for (int r = 0; r < whole.rowCount(); ++r) {
        expectSameRect(layout.rowRect(r), whole.rowRect(r), "row", r);
        expectSameRect(layout.shownRect(r), whole.shownRect(r), "shown", r);
        EXPECT_EQ(layout.firstPageInRow(r), whole.firstPageInRow(r));
        EXPECT_EQ(layout.lastPageInRow(r), whole.lastPageInRow(r));
        // Rows are probed at their centres, where a difference in the last bits cannot move the
        // point into a neighbouring row.
        EXPECT_EQ(layout.rowAt(whole.rowRect(r).center().y()), whole.rowAt(whole.rowRect(r).center().y()));
        EXPECT_EQ(layout.pagesIn(whole.rowRect(r), r), whole.pagesIn(whole.rowRect(r), r));
    }
    // In the continuous modes this is the end of the whole document. In the paged modes it is the
    // end of row 0, so the same probes test the border between the first two rows.
    const double bottom = whole.shownRect(0).bottom();
    for (double y : {-50.0, 0.0, bottom - 1, bottom, bottom + 500})
        EXPECT_EQ(layout.rowAt(y), whole.rowAt(y)) << y;
    EXPECT_EQ(layout.pageAt(QPointF(-100, bottom + 100), 0, true), whole.pageAt(QPointF(-100, bottom + 100), 0, true));
}

TEST(PDFLayout, PagesGivenInStepsWithTheRestStandingInAreLaidOutAsIfGivenAtOnce)
{
    // Sizes that change the rows' heights and the columns' widths as they come.
    const std::vector<QSizeF> kinds = {letter, landscape, QSizeF(300, 400), QSizeF(595.276, 841.89), QSizeF(900, 200)};
    std::vector<QSizeF> sizes;
    // The i / 5 term shifts the order after every five pages, so the sizes do not simply repeat:
    // page 0 is letter, while page 5 takes kind (35 + 1) % 5 = 1, landscape.
    for (int i = 0; i < 41; ++i)
        sizes.push_back(kinds[(i * 7 + i / 5) % kinds.size()]);

    const struct {
        const char* name;
        PDFLayout::Options options;
    } cases[] = {
        {"one column", {kPDFDisplaySinglePageContinuous, false, true}},
        {"one page at a time", {kPDFDisplaySinglePage, false, true}},
        {"two columns", {kPDFDisplayTwoUpContinuous, false, true}},
        {"a book", {kPDFDisplayTwoUpContinuous, true, true}},
        {"two pages at a time, no breaks", {kPDFDisplayTwoUp, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDFLayout layout;
        layout.setOptions(c.options);
        layout.setPageSizes(std::vector<QSizeF>(sizes.begin(), sizes.begin() + 5));
        layout.setStandIns(36, sizes[4]);
        ASSERT_EQ(layout.pageCount(), 41);
        expectLaidOutAsWhole(layout);
        // A page far on is read with its neighbours; the pages between keep standing in.
        layout.setPageSizes(30, std::span(sizes).subspan(30, 3));
        layout.setStandIns(8, sizes[32]);
        ASSERT_EQ(layout.pageCount(), 41);
        EXPECT_EQ(layout.pageSize(20), sizes[4]);
        expectLaidOutAsWhole(layout);
        // Then the rest in steps from the front, some of an odd number of pages.
        for (int first = 5; first < 41; first += 7) {
            // The steps begin at 5, 12, 19, 26, 33 and 40, so some start in the middle of a
            // two-page row. The step at 26 gives pages 30 to 32 a second time, and the last one
            // holds a single page.
            const int n = std::min(7, 41 - first);
            layout.setPageSizes(first, std::span(sizes).subspan(first, n));
            if (layout.standInCount() > 0)
                layout.setStandIns(layout.standInCount(), sizes[first + n - 1]);
            expectLaidOutAsWhole(layout);
        }
        EXPECT_EQ(layout.standInCount(), 0);
        for (int i = 0; i < 41; ++i)
            EXPECT_EQ(layout.pageSize(i), sizes[i]) << i;
        // Changing the options lays the pages out anew.
        PDFLayout::Options other = c.options;
        other.displaysPageBreaks = !other.displaysPageBreaks;
        layout.setOptions(other);
        expectLaidOutAsWhole(layout);
    }
}

TEST(PDFLayout, PagesReplacedFromAnIndexOnAreLaidOutAsIfGivenAtOnce)
{
    const std::vector<QSizeF> kinds = {letter, landscape, QSizeF(300, 400), QSizeF(595.276, 841.89)};
    std::vector<QSizeF> start;
    for (int i = 0; i < 21; ++i)
        start.push_back(kinds[(i * 5 + i / 3) % kinds.size()]);
    // Being the widest, this page alone sets its column's width, so taking it out must narrow the
    // column and move pages that lie before the change.
    start[12] = QSizeF(1400, 300); // the widest page, later taken out
    const PDFLayout::Options options[] = {
        {kPDFDisplaySinglePageContinuous, false, true},
        {kPDFDisplayTwoUpContinuous, false, true},
        {kPDFDisplayTwoUpContinuous, true, true},
        {kPDFDisplayTwoUp, false, false},
    };
    // Each change as the page list reads after it, from the first page it changed.
    const struct {
        const char* name;
        std::function<void(std::vector<QSizeF>&)> change;
        int first;
    } changes[] = {
        {"pages added at the end", [](auto& s) { s.insert(s.end(), 5, QSizeF(200, 900)); }, 21},
        {"one page in the middle", [](auto& s) { s.insert(s.begin() + 7, landscape); }, 7},
        {"the widest page out", [](auto& s) { s.erase(s.begin() + 13); }, 13},
        {"the last pages out", [](auto& s) { s.resize(s.size() - 4); }, 22},
        {"every page but the first out", [](auto& s) { s.resize(1); }, 1},
        {"all anew", [&](auto& s) { s = start; }, 0},
        {"every page out", [](auto& s) { s.clear(); }, 0},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(testing::Message() << "mode " << int(o.mode) << (o.displaysAsBook ? " book" : ""));
        PDFLayout layout;
        layout.setOptions(o);
        layout.setPageSizes(start);
        // A copy that follows the layout through the changes; `start` itself stays as it was for
        // "all anew" and for the next options.
        std::vector<QSizeF> sizes = start;
        for (const auto& c : changes) {
            SCOPED_TRACE(c.name);
            c.change(sizes);
            // When only a tail is removed, the first changed index equals the new size, as with 22
            // of 22. The span is then empty, and the call just drops the pages from that index on.
            layout.replacePagesFrom(c.first, std::span(sizes).subspan(std::min(size_t(c.first), sizes.size())));
            ASSERT_EQ(layout.pageCount(), int(sizes.size()));
            for (int i = 0; i < int(sizes.size()); ++i)
                ASSERT_EQ(layout.pageSize(i), sizes[size_t(i)]) << i;
            expectLaidOutAsWhole(layout);
        }
    }
}

TEST(PDFLayout, AStepPlacesTheRowsOfItsOwnPagesAndNotThoseOfTheDocument)
{
    // A long document's pages stand in until read: placing the 48,300 rows again on every step
    // made each step's cost that of the whole document.
    constexpr int kPages = 48300;
    constexpr int kStep = 400;
    for (const bool twoUp : {false, true}) {
        SCOPED_TRACE(twoUp ? "two columns" : "one column");
        PDFLayout layout;
        layout.setOptions({twoUp ? kPDFDisplayTwoUpContinuous : kPDFDisplaySinglePageContinuous, false, true});
        layout.setPageSizes(std::vector<QSizeF>(16, letter));
        layout.setStandIns(kPages - 16, letter);
        // `rowsLaidOut` is a running total, so later steps are measured by the difference before
        // and after.
        EXPECT_LE(layout.rowsLaidOut(), 16 + 1) << "the pages given, and the last row again as the stand-ins join";
        // The stand-ins' rows are there to find, without being placed one by one.
        const int rows = layout.rowCount();
        EXPECT_EQ(rows, twoUp ? kPages / 2 : kPages);
        const QRectF last = layout.pageRect(kPages - 1);
        EXPECT_EQ(layout.pageAt(last.center(), 0, false), kPages - 1);
        // One unit above the end is still in the last row, whose lower margin belongs to it.
        EXPECT_EQ(layout.rowAt(layout.shownRect(0).bottom() - 1), rows - 1);
        EXPECT_EQ(layout.shownRect(0).height(), rows * (792 + 2 * m));

        // Landscape is wider than letter, so the first step widens the column and shifts the pages
        // already placed. The bound on placed rows holds for that step too.
        const std::vector<QSizeF> step(kStep, landscape);
        for (int first = 16; first < kPages; first += kStep) {
            const int n = std::min(kStep, kPages - first);
            const qint64 before = layout.rowsLaidOut();
            layout.setPageSizes(first, std::span(step).first(n));
            layout.setStandIns(layout.standInCount(), landscape);
            // The bound counts pages, not rows, and leaves two rows for those at the step's ends.
            // The last step has 284 pages, since 48300 - 16 is not a multiple of 400.
            ASSERT_LE(layout.rowsLaidOut() - before, n + 2) << "pages " << first << " on";
        }
        EXPECT_EQ(layout.standInCount(), 0);
        // The first 16 pages keep their letter size, filling 16 rows in one column or 8 in two;
        // the other rows have all become 612 high plus margins.
        const int letterRows = twoUp ? 8 : 16;
        EXPECT_EQ(layout.shownRect(0).height(), letterRows * (792 + 2 * m) + (rows - letterRows) * (612 + 2 * m));
    }
}

} // namespace
