// Where the view puts pages in each display mode, and conversions between view and page space.

#include "ViewFixture.h"

#include "pdfkit/view/PDFPageView.h"

namespace pdfviewtest {
namespace {

// Loads small made-up documents into a view and compares where the pages land with arithmetic done
// by hand in each test. Rectangles are read back in view coordinates, which follow the scroll
// position, so an expectation after scrolling has the offset taken off. Margins enter the sums
// through this constant: a page carries it above and below, so the first page starts at one
// margin, neighbours are two apart, and n letter pages in a column at scale 1 are n * (792 + 2 *
// kMargin) high.
constexpr double kMargin = PDFLayout::kPageBreakMargin;

class PDFViewGeometry : public ViewFixture {
protected:
    // Answers in view coordinates, so the result moves as the view scrolls; it is null for a page
    // the current mode does not lay out, which the paged-mode checks rely on.
    QRectF rectOf(int index) const { return view->pageRectInView(document->pageAtIndex(index).get()); }
};

TEST_F(PDFViewGeometry, SinglePageContinuousStacksCentredPagesWithBreaks)
{
    show(letterPages(5));
    const double width = viewport()->width();
    const QRectF first = rectOf(0);
    EXPECT_EQ(first.size(), QSizeF(612, 792));
    // Equal space on both sides means left + right equals the width; the tolerance of 1 leaves
    // room for a page set half a pixel off centre.
    EXPECT_NEAR(first.left() + first.right(), width, 1.0) << "centred across the view";
    EXPECT_EQ(first.top(), kMargin);
    EXPECT_EQ(rectOf(1).top(), first.bottom() + 2 * kMargin);
    EXPECT_EQ(view->documentSize().height(), 5 * (792 + 2 * kMargin));
    EXPECT_EQ(view->verticalScrollBar()->maximum(), int(view->documentSize().height()) - viewport()->height());
}

TEST_F(PDFViewGeometry, DisplayModesPlacePagesInRowsOrOneAtATime)
{
    show(letterPages(5));
    // take() starts the count afresh, so each check below covers only the changes since the one
    // before it.
    NotificationCounter modeChanges(PDFViewDisplayModeChangedNotification, view.get());

    view->setDisplayMode(kPDFDisplayTwoUpContinuous);
    EXPECT_EQ(modeChanges.take(), 1);
    EXPECT_EQ(rectOf(0).top(), rectOf(1).top());
    EXPECT_EQ(rectOf(1).left() - rectOf(0).right(), 2 * kMargin);
    EXPECT_EQ(rectOf(2).top(), rectOf(0).bottom() + 2 * kMargin);
    EXPECT_FALSE(rectOf(4).isNull()) << "continuous modes lay out every page";

    // As a book the rows become 0, then 1 and 2, then 3 and 4. Page 2 is in the right-hand column,
    // which is why page 0 is compared with it.
    view->setDisplaysAsBook(true);
    EXPECT_EQ(rectOf(1).top(), rectOf(2).top());
    EXPECT_LT(rectOf(0).bottom(), rectOf(1).top()) << "the first page of a book has a row of its own";
    EXPECT_NEAR(rectOf(0).left(), rectOf(2).left(), 0.5) << "and sits in the right-hand column";
    // Must be off again before the two-up check below, which expects pages 0 and 1 to share a row.
    view->setDisplaysAsBook(false);

    view->setDisplayMode(kPDFDisplaySinglePage);
    EXPECT_FALSE(rectOf(0).isNull());
    EXPECT_TRUE(rectOf(1).isNull()) << "a paged mode shows one page only";
    view->goToNextPage();
    EXPECT_TRUE(rectOf(0).isNull());
    EXPECT_EQ(rectOf(1).top(), kMargin);

    view->setDisplayMode(kPDFDisplayTwoUp);
    EXPECT_EQ(view->currentPageIndex(), 1) << "changing the mode keeps the current page";
    EXPECT_FALSE(rectOf(0).isNull());
    EXPECT_FALSE(rectOf(1).isNull());
    EXPECT_TRUE(rectOf(2).isNull());

    view->setDisplayMode(kPDFDisplayTwoUp);
    view->setDisplayMode(static_cast<PDFDisplayMode>(7));
    // The two are single page and two-up. Switching the book layout on and off falls in the same
    // span and must not count as a change of mode.
    EXPECT_EQ(modeChanges.take(), 2) << "the same mode again, or an unknown one, changes nothing";
}

TEST_F(PDFViewGeometry, PageBreaksAndScaleChangeTheLayout)
{
    show(letterPages(3));
    view->setDisplaysPageBreaks(false);
    EXPECT_EQ(rectOf(0).top(), 0);
    EXPECT_EQ(rectOf(1).top(), rectOf(0).bottom());
    view->setDisplaysPageBreaks(true);
    view->setScaleFactor(0.5);
    EXPECT_EQ(rectOf(0).size(), QSizeF(306, 396));
    // At half scale the page is only 306 wide, so the document's width comes from the viewport and
    // not from the page.
    EXPECT_EQ(view->documentSize().width(), viewport()->width()) << "a narrow document fills the view's width";
    view->setScaleFactor(2);
    EXPECT_EQ(rectOf(0).size(), QSizeF(1224, 1584));
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
}

// One page and one known corner of it. The boxes are in the file's coordinates while pagePoint is
// in page space, so the two differ by the media box's origin.
struct ConversionCase {
    const char* name;
    QRectF media;
    // Left empty, the page has no crop box and the expected size comes from the media box.
    std::optional<QRectF> crop;
    // Degrees clockwise: at 90 the lower-left corner shows at the top left.
    int rotate;
    QPointF pagePoint;         // a corner of the crop box (or media box without one)
    Qt::Corner expectedCorner; // where it shows in the page's rectangle
};

TEST_F(PDFViewGeometry, ConversionsHonourRotationAndOffsetBoxes)
{
    // In the file: a media box away from the origin, and a crop box inside it. Page space puts
    // the media box's lower-left at (0, 0), so the crop box is (50, 50, 200, 100) there.
    const QRectF offset(100, 200, 400, 300);
    const QRectF crop(150, 250, 200, 100);
    // Crop corners are worked out in page space: the lower-right is (50 + 200, 50) = (250, 50),
    // and a quarter turn clockwise brings it to the bottom left.
    const ConversionCase cases[] = {
        {"upright lower-left", offset, {}, 0, QPointF(0, 0), Qt::BottomLeftCorner},
        {"upright upper-right", offset, {}, 0, QPointF(400, 300), Qt::TopRightCorner},
        {"crop upper-left", offset, crop, 0, QPointF(50, 150), Qt::TopLeftCorner},
        {"90 lower-left", offset, {}, 90, QPointF(0, 0), Qt::TopLeftCorner},
        {"90 upper-left", offset, {}, 90, QPointF(0, 300), Qt::TopRightCorner},
        {"90 crop lower-right", offset, crop, 90, QPointF(250, 50), Qt::BottomLeftCorner},
        {"180 lower-left", offset, {}, 180, QPointF(0, 0), Qt::TopRightCorner},
        {"180 upper-right", offset, {}, 180, QPointF(400, 300), Qt::BottomLeftCorner},
        {"270 lower-left", offset, {}, 270, QPointF(0, 0), Qt::BottomRightCorner},
        {"270 crop lower-right", offset, crop, 270, QPointF(250, 50), Qt::TopRightCorner},
    };
    // Pages are added in the order of the cases, since the loop below finds a case's page by its
    // index.
    std::vector<Page> pages;
    for (const ConversionCase& c : cases) {
        Page page;
        page.mediaBox = c.media;
        page.cropBox = c.crop;
        page.rotate = c.rotate;
        pages.push_back(page);
    }
    show(pages);
    for (double scale : {1.0, 1.5}) {
        view->setScaleFactor(scale);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const ConversionCase& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            const auto page = document->pageAtIndex(int(i));
            view->goToPage(page);
            const QRectF rect = view->pageRectInView(page.get());
            const QSizeF box = (c.crop ? *c.crop : c.media).size() * scale;
            // A quarter turn either way swaps the sides: the 200 by 100 crop box at 90 degrees and
            // scale 1.5 shows as 150 by 300.
            EXPECT_EQ(rect.size(), c.rotate % 180 ? box.transposed() : box);

            const QPointF corner = c.expectedCorner == Qt::TopLeftCorner      ? rect.topLeft()
                                   : c.expectedCorner == Qt::TopRightCorner   ? rect.topRight()
                                   : c.expectedCorner == Qt::BottomLeftCorner ? rect.bottomLeft()
                                                                              : rect.bottomRight();
            const QPointF shown = view->convertPointFromPage(c.pagePoint, page.get());
            EXPECT_NEAR(shown.x(), corner.x(), 1e-6);
            EXPECT_NEAR(shown.y(), corner.y(), 1e-6);

            // A fractional point off the centre shows up any rounding to whole pixels on the way.
            // The round trip alone would pass if both directions shared a mistake; the corner
            // check above rules that out.
            const QPointF inside = page->boundsForBox(kPDFDisplayBoxCropBox).center() + QPointF(13.25, -7.5);
            const QPointF back = view->convertPointToPage(view->convertPointFromPage(inside, page.get()), page.get());
            EXPECT_NEAR(back.x(), inside.x(), 1e-6);
            EXPECT_NEAR(back.y(), inside.y(), 1e-6);
            // On a page turned by 90 or 270 degrees this rectangle is taller than wide in the
            // view, and must come back as 20 by 10.
            const QRectF pageRect(inside, QSizeF(20, 10));
            const QRectF there = view->convertRectToPage(view->convertRectFromPage(pageRect, page.get()), page.get());
            EXPECT_NEAR(there.width(), 20, 1e-6);
            EXPECT_NEAR(there.height(), 10, 1e-6);

            EXPECT_EQ(view->pageForPoint(rect.center(), false), page);
        }
    }
}

TEST_F(PDFViewGeometry, DisplayBoxChoosesWhichBoxIsShown)
{
    Page page;
    page.mediaBox = QRectF(0, 0, 600, 800);
    page.cropBox = QRectF(50, 100, 400, 500);
    show({page});
    EXPECT_EQ(rectOf(0).size(), QSizeF(400, 500));
    NotificationCounter boxChanges(PDFViewDisplayBoxChangedNotification, view.get());
    view->setDisplayBox(kPDFDisplayBoxMediaBox);
    EXPECT_EQ(boxChanges.count(), 1);
    EXPECT_EQ(rectOf(0).size(), QSizeF(600, 800));
    const auto first = document->pageAtIndex(0);
    // Page space starts at the media box's lower-left corner, so (0, 800) is that box's
    // upper-left; the crop box starts at (50, 100) and does not reach it.
    EXPECT_EQ(view->convertPointFromPage(QPointF(0, 800), first.get()), rectOf(0).topLeft());
}

TEST_F(PDFViewGeometry, PageForPointFindsNearestPagesAndDocumentViewCoordinatesFollowScrolling)
{
    show(letterPages(4));
    const QRectF first = rectOf(0);
    EXPECT_EQ(view->pageForPoint(QPointF(2, first.center().y()), false), nullptr) << "left of the page";
    EXPECT_EQ(view->pageForPoint(QPointF(2, first.center().y()), true), document->pageAtIndex(0));
    // The point lies in the break between the pages. By plain distance page 1 is the nearer only
    // while kMargin is under 5, so a wider break would need another offset here.
    EXPECT_EQ(view->pageForPoint(QPointF(first.center().x(), first.bottom() + 5), true), document->pageAtIndex(1));

    view->verticalScrollBar()->setValue(1000);
    EXPECT_EQ(view->scrollOffset(), QPointF(0, 1000));
    EXPECT_EQ(view->documentVisibleRect(), QRectF(QPointF(0, 1000), QSizeF(viewport()->size())));
    EXPECT_EQ(view->viewToDocumentView(QPointF(10, 10)), QPointF(10, 1010));
    // In the document page 1 starts at kMargin + 792 + 2 * kMargin; the scroll offset of 1000 is
    // then taken off.
    EXPECT_EQ(rectOf(1).top(), 792 + 3 * kMargin - 1000);

    EXPECT_FALSE(view->scrollRectToVisible(QRectF(0, 1100, 10, 10))) << "already visible";
    EXPECT_TRUE(view->scrollRectToVisible(QRectF(0, 2000, 10, 10)));
    // Scrolls just far enough: the rectangle's lower edge, 2000 + 10, comes to rest on the bottom
    // of the viewport.
    EXPECT_EQ(view->scrollOffset().y(), 2010 - viewport()->height());
    EXPECT_TRUE(view->autoscroll(QPoint(100, viewport()->height() + 30)));
    // The step is the distance past the last pixel row: that row is height - 1, so a point at
    // height + 30 is 31 beyond it.
    EXPECT_EQ(view->scrollOffset().y(), 2010 - viewport()->height() + 31);
    EXPECT_FALSE(view->autoscroll(QPoint(100, 100)));
}

TEST_F(PDFViewGeometry, PageViewsFollowPagesAndReachTheDelegate)
{
    struct Delegate : PDFViewDelegate {
        std::vector<int> added;
        void pdfViewDidAddView(PDFView*, PDFPageView* pageView, const std::shared_ptr<PDFPage>& page,
                               int index) override
        {
            EXPECT_EQ(pageView->page(), page);
            added.push_back(index);
        }
    } delegate;
    // Set before the document is shown, so that the views made for the first pages are recorded
    // too.
    view->setDelegate(&delegate);
    show(letterPages(10));
    EXPECT_EQ(delegate.added, (std::vector<int>{0, 1})) << "the page on screen and the next one";
    const auto first = document->pageAtIndex(0);
    PDFPageView* firstView = view->pageViewForPage(first.get());
    ASSERT_TRUE(firstView);
    EXPECT_EQ(QRectF(firstView->geometry()), rectOf(0));
    // Page space runs upwards and widget space downwards, so the top of a 792-point page maps to
    // the widget's origin.
    EXPECT_EQ(firstView->pageTransform().map(QPointF(0, 792)), QPointF(0, 0));

    view->goToLastPage();
    // From here firstView must not be used, as the view has dropped that page's widget.
    EXPECT_EQ(view->pageViewForPage(first.get()), nullptr) << "far pages lose their views";
    EXPECT_EQ(delegate.added.back(), 9);
    EXPECT_TRUE(view->pageViewForPage(document->pageAtIndex(9).get()));
    // The delegate is local to this test and the view outlives it, so the pointer is cleared
    // before the delegate goes out of scope.
    view->setDelegate(nullptr);
}

TEST_F(PDFViewGeometry, FrozenClipViewKeepsTheHorizontalPositionThroughResizes)
{
    show(letterPages(3));
    // At three times the page is 1836 wide, more than either window width below, so 150 stays
    // within the scroll range throughout.
    view->setScaleFactor(3);
    view->horizontalScrollBar()->setValue(150);
    view->setClipViewFrozen(true);
    view->resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(view->horizontalScrollBar()->value(), 150);
    view->resize(900, 650);
    QApplication::processEvents();
    EXPECT_EQ(view->horizontalScrollBar()->value(), 150);
}

TEST_F(PDFViewGeometry, ThousandsOfPagesCostOnlyTheVisibleOnes)
{
    std::vector<Page> pages(5000);
    show(pages);
    EXPECT_EQ(view->documentSize().height(), 5000 * (792 + 2 * kMargin));
    const auto target = document->pageAtIndex(4321);
    view->goToPage(target);
    EXPECT_EQ(view->currentPage(), target);
    EXPECT_EQ(view->pageForPoint(QPointF(viewport()->width() / 2.0, 100), false), target);
    // Counts the page views that are direct children of the viewport after the long jump; the
    // bound is a small fixed number, whatever the page count.
    int views = 0;
    for (QObject* child : viewport()->children())
        views += qobject_cast<PDFPageView*>(child) != nullptr;
    EXPECT_LE(views, 4);
}

} // namespace
} // namespace pdfviewtest
