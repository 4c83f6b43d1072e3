// What a press does under the tool modes beyond creating: selecting, links, locked documents,
// markup under the pointer and turned pages.

#include "PointerTestSupport.h"

#include "pdfkit/core/PDFAnnotationLink.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFDocument.h"

using namespace pointertest;

// Sends mouse input under different tool modes and checks the resulting selection, page, cursor or
// annotation instead of the call that led there. Points are given in page space and converted by
// the Harness, so the same numbers hold at any zoom or rotation; the locked document is the
// exception and is pressed at the viewport's centre. The tests on links and turned pages load
// fixtures of their own in place of the default text. Where a link has to count as selected, the
// view's takenAsSelected supplies it, since clicking does not select links.
TEST(PointerModes, ClickingSelectsAndClickingBesideDeselects)
{
    Harness h;
    const auto page = h.page(0);
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(200, 200, 100, 60));
    page->addAnnotation(square);

    h.gesture(0, {{250, 230}});
    EXPECT_EQ(h.view->selectedAnn(), square);
    auto selections = h.posts->named(kPDFViewSelectedAnnotationDidChangeNotification);
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(pageIn(selections[0]), page);
    // Nothing was selected before, so the notification carries no old page at all.
    EXPECT_FALSE(selections[0].userInfo.value("OldPage").isValid());
    // No tolerance: a plain click must not nudge the square even by a rounding error.
    zvtest::expectRect(square->bounds(), QRectF(200, 200, 100, 60), 0);
    EXPECT_FALSE(h.undo()->canUndo()) << "selecting is not an edit";

    h.posts->clear();
    h.gesture(0, {{450, 450}});
    EXPECT_EQ(h.view->selectedAnn(), nullptr);
    selections = h.posts->named(kPDFViewSelectedAnnotationDidChangeNotification);
    ASSERT_EQ(selections.size(), 1u);
    // Deselecting names the page that lost its selection, so a listener knows where to redraw.
    EXPECT_EQ(pageIn(selections[0], "OldPage"), page);
}

TEST(PointerModes, MarkupIsSelectedByAClickButADragOverItSelectsText)
{
    Harness h;
    const auto page = h.page(0);
    auto highlight = std::make_shared<PDFAnnotationMarkup>(QRectF(70, 645, 150, 16), kPDFMarkupTypeHighlight);
    page->addAnnotation(highlight);

    h.gesture(0, {{100, 652}});
    EXPECT_EQ(h.view->selectedAnn(), highlight);
    zvtest::expectRect(highlight->bounds(), QRectF(70, 645, 150, 16), 0); // markup does not move

    h.delegate.mode = PDFToolModeUnderline;
    // The drag starts at (74, 654), inside the highlight. A view that grabbed the annotation there
    // would select no text, and no underline would be made.
    h.gesture(0, {{74, 654}, {120, 654}, {200, 654}});
    EXPECT_EQ(h.view->selectedAnn(), nullptr);
    ASSERT_EQ(page->annotations().size(), 2u);
    // New annotations go to the end of the list, so the last is the underline and the highlight is
    // untouched before it.
    EXPECT_EQ(page->annotations().back()->type(), PDFAnnotationSubtypeUnderline);
}

TEST(PointerModes, HandToolFollowsLinksAndShowsThePointingHandOverThem)
{
    Harness h("links.pdf");
    h.delegate.mode = PDFToolModeHand;
    const QPointF link = h.at(0, {100, 705});
    const auto cursor = h.view->getCursorForEvent(link, Qt::NoModifier);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->shape(), Qt::PointingHandCursor);
    QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, link.toPoint());
    drainEvents();
    EXPECT_EQ(h.view->currentPageIndex(), 1);
}

TEST(PointerModes, UpdatingTheCursorTakesTheOneForWhereThePointerIs)
{
    Harness h("links.pdf");
    h.delegate.mode = PDFToolModeHand;
    const struct {
        QPointF pagePoint;
        Qt::CursorShape shape;
    } cases[] = {
        {{100, 705}, Qt::PointingHandCursor}, // over the link to page two
        {{400, 300}, Qt::OpenHandCursor},     // bare page
        {{100, 605}, Qt::PointingHandCursor}, // over the web link
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        QCursor::setPos(h.view->viewport()->mapToGlobal(h.at(0, c.pagePoint).toPoint()));
        // Starts from a shape that no case expects, so a cursor left over from the previous case
        // cannot pass for a fresh one.
        h.view->viewport()->setCursor(Qt::ArrowCursor);
        // Takes no position, so it has to find the pointer itself; that is why the pointer was
        // really moved above.
        h.view->doUpdateCursor();
        EXPECT_EQ(h.view->viewport()->cursor().shape(), c.shape);
    }
}

TEST(PointerModes, ClickingASelectedLinkGoesToItsDestinationOrItsAddress)
{
    Harness h("links.pdf");
    struct Delegate : PDFViewDelegate {
        QList<QUrl> urls;
        bool PDFViewWillClickOnLink(PDFView*, const QUrl& url) override
        {
            urls << url;
            return true; // taken: no browser opens
        }
    } links;
    h.view->setDelegate(&links);
    std::shared_ptr<PDFAnnotation> goToLink, webLink;
    // Sorts the two links by what they hold: one with a destination leads to a page, the other to
    // an address.
    for (const auto& annotation : h.page(0)->annotations()) {
        if (const auto link = std::dynamic_pointer_cast<PDFAnnotationLink>(annotation))
            (link->destination() ? goToLink : webLink) = link;
    }
    ASSERT_TRUE(goToLink && webLink);
    // One event serves all the calls, so what changes between them is the selected annotation and
    // not the place of the click.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);

    // Nothing selected, or something that is not a link: nothing happens.
    h.view->clickLinkAnnotationWithEvent(&click);
    // Covers the spot of the page link used in the tests above, yet is no link itself, so nothing
    // may be followed.
    h.view->takenAsSelected = std::make_shared<ZVAnnotationSquare>(QRectF(70, 695, 130, 20));
    h.view->clickLinkAnnotationWithEvent(&click);
    EXPECT_EQ(h.view->currentPageIndex(), 0);
    EXPECT_TRUE(links.urls.isEmpty());

    h.view->takenAsSelected = webLink;
    h.view->clickLinkAnnotationWithEvent(&click);
    EXPECT_EQ(links.urls, QList<QUrl>{QUrl("https://example.org/")});
    EXPECT_EQ(h.view->currentPageIndex(), 0);

    h.view->takenAsSelected = goToLink;
    h.view->clickLinkAnnotationWithEvent(&click);
    drainEvents();
    EXPECT_EQ(h.view->currentPageIndex(), 1);
    // Still the one address from before: going to a page does not ask the delegate.
    EXPECT_EQ(links.urls.size(), 1);
    h.view->takenAsSelected = nullptr;
    // The delegate is declared after the Harness and so is destroyed first. Left in place, the
    // view would hold a dangling pointer while it is torn down.
    h.view->setDelegate(nullptr);
}

TEST(PointerModes, ALockedDocumentTakesNoToolAction)
{
    Harness h("encrypted.pdf");
    const auto doc = h.view->document();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->isLocked()) << "the encrypted fixture opens locked";
    h.delegate.mode = PDFToolModeCircle;
    const QPointF p = h.view->viewport()->rect().center();
    EXPECT_FALSE(h.view->getCursorForEvent(p, Qt::NoModifier).has_value());
    // A whole circle gesture, which on an open document would add an annotation with its posts and
    // an undo step.
    h.press(p);
    h.drag(p + QPointF(40, 40));
    h.release(p + QPointF(40, 40));
    drainEvents();
    EXPECT_TRUE(h.posts->all.empty());
    EXPECT_FALSE(h.undo()->canUndo());
}

TEST(PointerModes, GesturesOnATurnedPageWorkInPageSpace)
{
    Harness h("rotated.pdf");
    const auto page = h.page(1);
    ASSERT_EQ(page->rotation(), 90);
    h.view->goToPage(page);
    drainEvents();
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(200, 200, 100, 60));
    page->addAnnotation(square);

    // Drags by (20, 20) in page space; on screen the turned page makes this a different direction,
    // but the square has to move by exactly that much.
    h.gesture(1, {{250, 230}, {270, 250}});
    zvtest::expectRect(square->bounds(), QRectF(220, 220, 100, 60), 0.01);
    // After the move the right edge is at x 320 with its middle at y 250. Pulling it to 350 widens
    // the square from 100 to 130 and leaves its origin alone.
    h.gesture(1, {{320, 250}, {350, 250}});
    zvtest::expectRect(square->bounds(), QRectF(220, 220, 130, 60), 0.01);
    const auto cursor = h.view->getCursorForEvent(h.at(1, {350, 250}), Qt::NoModifier);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->shape(), Qt::SizeVerCursor) << "the right edge runs across a turned page";
}
