// Going to pages and places, history, zoom, keys, and the notifications that report them.

#include "ViewFixture.h"

#include <cmath>

namespace pdfviewtest {
namespace {

// Moves the view by calls, scroll bar and keys, then checks the current page, the scroll position
// and the notifications sent. The tests show documents of their own, and apart from the first they
// create their counters after show(), so that opening is not counted. Taking a count resets it,
// which lets one counter check several steps in turn. At scale 1 a letter page is 612 by 792
// pixels with kMargin above and below, so consecutive pages lie 792 + 2 * kMargin apart. Many
// steps start from the position the previous one left, so their order matters.
constexpr double kMargin = PDFLayout::kPageBreakMargin;

class PDFViewNavigation : public ViewFixture {
protected:
    // Indexes count from zero, while some messages and comments below count pages from one.
    std::shared_ptr<PDFPage> page(int index) const { return document->pageAtIndex(index); }
};

TEST_F(PDFViewNavigation, DocumentChangesAreAnnounced)
{
    // Both counters must exist before show(), since the announcements of the opening itself are
    // what is counted.
    NotificationCounter documentChanges(PDFViewDocumentChangedNotification, view.get());
    NotificationCounter pageChanges(PDFViewPageChangedNotification, view.get());
    show(letterPages(3));
    EXPECT_EQ(documentChanges.take(), 1);
    EXPECT_EQ(pageChanges.take(), 1);
    EXPECT_EQ(view->currentPage(), page(0));
    EXPECT_EQ(view->document(), document);

    // Without a document the queries below must still answer, with null or empty results.
    view->setDocument(nullptr);
    EXPECT_EQ(documentChanges.take(), 1);
    EXPECT_EQ(view->currentPage(), nullptr);
    EXPECT_FALSE(view->currentDestination());
    EXPECT_EQ(view->pageForPoint(QPointF(10, 10), true), nullptr);
    EXPECT_FALSE(view->canGoBack());
}

TEST_F(PDFViewNavigation, GoToPageAndHistory)
{
    show(letterPages(6));
    NotificationCounter pageChanges(PDFViewPageChangedNotification, view.get());
    NotificationCounter historyChanges(PDFViewChangedHistoryNotification, view.get());

    view->goToPage(page(3));
    EXPECT_EQ(view->currentPage(), page(3));
    EXPECT_EQ(pageChanges.take(), 1);
    EXPECT_EQ(view->pageRectInView(page(3).get()).top(), kMargin) << "the page's top with its break above";
    EXPECT_TRUE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    EXPECT_GE(historyChanges.take(), 1);

    // The places visited are now 0, 3 and 5. Going back twice passes 3 and ends at 0, and going
    // forward twice returns to 5.
    view->goToPage(page(5));
    view->goBack();
    EXPECT_EQ(view->currentPage(), page(3));
    EXPECT_TRUE(view->canGoForward());
    view->goBack();
    // The starting place is part of the history although no call went there: the first jump has to
    // record where the view stood.
    EXPECT_EQ(view->currentPage(), page(0));
    EXPECT_EQ(view->scrollOffset(), QPointF(0, 0));
    EXPECT_FALSE(view->canGoBack());
    view->goForward();
    view->goForward();
    EXPECT_EQ(view->currentPage(), page(5));
    EXPECT_FALSE(view->canGoForward());

    view->goToPage(std::make_shared<PDFPage>());
    EXPECT_EQ(view->currentPage(), page(5)) << "a page of no document goes nowhere";
}

TEST_F(PDFViewNavigation, DestinationsRoundTrip)
{
    show(letterPages(4));
    // Page y runs from the bottom, so 400 asks for a place about halfway up the 792 point page to
    // sit at the top of the view.
    view->goToDestination(PDFDestination(page(2), QPointF(0, 400)));
    EXPECT_EQ(view->currentPage(), page(2));
    const auto here = view->currentDestination();
    ASSERT_TRUE(here);
    EXPECT_EQ(here->page(), page(2));
    EXPECT_NEAR(here->point().y(), 400, 1.0);
    EXPECT_EQ(here->zoom(), 1.0);

    // Leaves the place first, so that going back to the saved destination has to move the view.
    view->goToPage(page(0));
    view->goToDestination(*here);
    EXPECT_NEAR(view->convertPointToPage(QPointF(viewport()->width() / 2.0, 0), page(2).get()).y(), 400, 1.0);

    view->goToDestination(
        PDFDestination(page(1), QPointF(kPDFDestinationUnspecifiedValue, kPDFDestinationUnspecifiedValue)));
    EXPECT_EQ(view->currentPage(), page(1));
    EXPECT_EQ(view->pageRectInView(page(1).get()).top(), kMargin) << "an open top means the page's top";
}

TEST_F(PDFViewNavigation, GoToRectScrollsTheLeastNeeded)
{
    show(letterPages(4));
    const QRectF nearBottom(100, 20, 50, 30); // near the bottom of page 2
    // The rectangle lies below the view at the start, so the smallest scroll that shows it puts
    // its lower edge on the view's bottom.
    view->goToRect(nearBottom, page(2));
    const QRectF shown = view->convertRectFromPage(nearBottom, page(2).get());
    EXPECT_TRUE(QRectF(viewport()->rect()).contains(shown));
    EXPECT_NEAR(shown.bottom(), viewport()->height(), 1.0);
    EXPECT_EQ(view->currentPage(), page(2));

    const double before = view->scrollOffset().y();
    // Covers y 40 to 50 and x 100 to 110, inside the rectangle just shown.
    view->goToRect(QRectF(100, 40, 10, 10), page(2));
    EXPECT_EQ(view->scrollOffset().y(), before) << "already visible: no move";
}

TEST_F(PDFViewNavigation, GoToSelectionShowsTheSelectionWithRoomAroundItCentredWhenTheViewMoves)
{
    // One word per page: near the top of page 1, near the bottom of pages 2 and 4, in the middle of 3.
    // The document's ends stop the view short of centring the words of the first and last page.
    std::vector<Page> pages(4);
    pages[0].text.push_back({QPointF(72, 700), QStringLiteral("alpha")});
    pages[1].text.push_back({QPointF(72, 30), QStringLiteral("bravo")});
    pages[2].text.push_back({QPointF(300, 400), QStringLiteral("charlie")});
    pages[3].text.push_back({QPointF(500, 80), QStringLiteral("delta")});
    show(pages);
    // The room a selection gets inside the view: 48 pixels, or a quarter of a small view.
    const QMarginsF margins(48, 48, 48, 48);
    // The fixed 48 pixels fit only while a quarter of the view is no smaller, that is with a
    // viewport of at least 192 pixels each way.
    const QRectF room = QRectF(viewport()->rect()).marginsRemoved(margins);
    struct Case {
        int page;
        bool moves;
        bool centred;
    };
    // The cases run in order and each starts where the last one ended: the second relies on the
    // first having shown page 1, and page 2 is reached from below after page 3.
    const Case cases[] = {
        {1, true, true},   // below the view: centred, not put at its bottom edge
        {1, false, false}, // already shown with room around it: stays
        {3, true, false},  {2, true, true},
        {0, true, false}, // above the view, near the document's top: as far up as the view goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const auto shown = page(c.page);
        // The page holds a single word, so the range over its characters selects exactly that
        // word.
        const PDFSelection word = shown->selectionForRange(0, shown->numberOfCharacters());
        ASSERT_FALSE(word.isEmpty());
        const QPointF before = view->scrollOffset();
        view->goToSelection(word);
        const QRectF rect = view->convertRectFromPage(word.boundsForPage(shown.get()), shown.get());
        EXPECT_TRUE(room.contains(rect)) << "at " << rect.top() << " in a view " << viewport()->height() << " high";
        EXPECT_EQ(view->currentPage(), shown);
        // The other cases are held to the room check above, not required to lie off centre.
        if (c.centred) {
            EXPECT_NEAR(rect.center().y(), viewport()->height() / 2.0, 1.0);
        }
        if (c.moves) {
            EXPECT_NE(view->scrollOffset(), before);
        } else {
            EXPECT_EQ(view->scrollOffset(), before);
        }
    }
}

TEST_F(PDFViewNavigation, ScrollingChangesTheCurrentPage)
{
    show(letterPages(5));
    NotificationCounter pageChanges(PDFViewPageChangedNotification, view.get());
    NotificationCounter visibleChanges(PDFViewVisiblePagesChangedNotification, view.get());
    view->verticalScrollBar()->setValue(10);
    EXPECT_EQ(visibleChanges.take(), 0) << "still only page 1 on screen";
    view->verticalScrollBar()->setValue(300);
    EXPECT_EQ(visibleChanges.take(), 1) << "page 2 came into view";
    // Two page pitches reach the break above page index 2, and 10 more pixels go just past that
    // point.
    view->verticalScrollBar()->setValue(2 * int(792 + 2 * kMargin) + 10);
    EXPECT_EQ(view->currentPage(), page(2));
    // Counts from the start of the test, so the scrolls to 10 and 300 must not have changed the
    // current page, and the long scroll announces once although it passes page index 1.
    EXPECT_EQ(pageChanges.take(), 1);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 5);
    EXPECT_EQ(pageChanges.take(), 0);
    EXPECT_FALSE(view->canGoBack()) << "scrolling is not a jump";
}

TEST_F(PDFViewNavigation, PageStepsInEveryMode)
{
    show(letterPages(5));
    EXPECT_FALSE(view->canGoToPreviousPage());
    EXPECT_TRUE(view->canGoToNextPage());
    view->goToNextPage();
    EXPECT_EQ(view->currentPage(), page(1));
    view->goToLastPage();
    EXPECT_EQ(view->currentPage(), page(4));
    EXPECT_FALSE(view->canGoToNextPage());
    EXPECT_FALSE(view->canGoToLastPage());

    view->setDisplayMode(kPDFDisplayTwoUp);
    view->goToFirstPage();
    view->goToNextPage();
    // Pages 0 and 1 share the first spread, so the next step lands on 2.
    EXPECT_EQ(view->currentPage(), page(2)) << "two-up steps by spreads";
    view->goToPreviousPage();
    EXPECT_EQ(view->currentPage(), page(0));
}

TEST_F(PDFViewNavigation, ScaleFactorClampsAndAnnounces)
{
    show(letterPages(2));
    NotificationCounter scaleChanges(PDFViewScaleChangedNotification, view.get());
    view->setScaleFactor(2.0);
    EXPECT_EQ(view->scaleFactor(), 2.0);
    EXPECT_EQ(scaleChanges.take(), 1);
    // A repeated value and values that are not finite and positive are ignored: infinity leaves
    // the scale at 2.0 and is not clamped to the maximum. Finite positive values out of range,
    // below, are clamped.
    view->setScaleFactor(2.0);
    view->setScaleFactor(std::nan(""));
    view->setScaleFactor(-1);
    view->setScaleFactor(INFINITY);
    EXPECT_EQ(scaleChanges.take(), 0);
    EXPECT_EQ(view->scaleFactor(), 2.0);
    view->setScaleFactor(1000);
    EXPECT_EQ(view->scaleFactor(), view->maxScaleFactor());
    view->setScaleFactor(0.0001);
    EXPECT_EQ(view->scaleFactor(), view->minScaleFactor());

    view->setScaleFactor(1.0);
    view->zoomIn();
    EXPECT_EQ(view->scaleFactor(), 1.25);
    view->zoomOut();
    // Two steps down from 1.25 pass 1.0 and end at 0.75.
    view->zoomOut();
    EXPECT_EQ(view->scaleFactor(), 0.75);
    view->setScaleFactor(view->maxScaleFactor());
    EXPECT_FALSE(view->canZoomIn());
    EXPECT_TRUE(view->canZoomOut());
}

TEST_F(PDFViewNavigation, ZoomKeepsTheCentreAndAutoScaleFitsTheWidth)
{
    show(letterPages(3));
    view->goToPage(page(1));
    // Zooming holds the page point under this view point in place, so the same view point is
    // converted before and after.
    const QPointF centre(viewport()->width() / 2.0, viewport()->height() / 2.0);
    const QPointF before = view->convertPointToPage(centre, page(1).get());
    view->setScaleFactor(2.5);
    const QPointF after = view->convertPointToPage(centre, page(1).get());
    EXPECT_NEAR(after.x(), before.x(), 1.0);
    EXPECT_NEAR(after.y(), before.y(), 1.0);

    view->setAutoScales(true);
    EXPECT_NEAR(view->scaleFactor(), viewport()->width() / 612.0, 1e-9);
    view->resize(1000, 600);
    // Lets pending resize and layout work run before the scale is read.
    QApplication::processEvents();
    EXPECT_NEAR(view->scaleFactor(), viewport()->width() / 612.0, 1e-9) << "auto scale follows the width";
    // Choosing a scale by hand ends automatic scaling, or the next resize would override it.
    view->setScaleFactor(1.0);
    EXPECT_FALSE(view->autoScales());
}

TEST_F(PDFViewNavigation, KeysScrollAndTurnPages)
{
    show(letterPages(4));
    QScrollBar* v = view->verticalScrollBar();
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(v->value(), v->singleStep());
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(v->value(), v->singleStep() + v->pageStep());
    // Shift turns Space into a page up, which undoes the page down and leaves the single step from
    // the Down key.
    QTest::keyClick(view.get(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(v->value(), v->singleStep());
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_EQ(view->currentPage(), page(3));
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(view->currentPage(), page(0));
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->currentPage(), page(1)) << "without sideways room, right turns the page";

    view->setDisplayMode(kPDFDisplaySinglePage);
    view->goToFirstPage();
    // Three presses must be enough to reach the end of page 0 and turn, yet too few to leave page
    // 1, so the result depends on the height of the fixture's view.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(view->currentPage(), page(1)) << "paging past the end of a page turns to the next";
    // The way back takes three presses too; there is no page before 0, so a press to spare would
    // stay there.
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    EXPECT_EQ(view->currentPage(), page(0));
}

} // namespace
} // namespace pdfviewtest
