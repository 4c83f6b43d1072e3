// Moving (also onto another page), resizing from each handle, erasing, the area selection and
// drag-scrolling, each undone and redone where it changes annotations.

#include "PointerTestSupport.h"

#include "pdfkit/core/PDFAnnotations.h"

#include <QPainterPath>
#include <QScrollBar>

#include <functional>

using namespace pointertest;

namespace {

// One row of the resize table. The gesture presses at handle and ends at handle + delta, after
// which the bounds must equal expected. Page space has y growing upward, so the square's top edge
// is at y = 260 and its bottom edge at y = 200.
struct ResizeCase {
    const char* name;
    QPointF handle; // page space, on the square (200, 200, 100, 60)
    QPointF delta;
    QRectF expected;
};

// A line from (100, 100) to (200, 150) on the first page, selected.
std::shared_ptr<ZVAnnotationLine> selectedLine(Harness& h)
{
    // Start and end points are stored relative to the origin of the bounds, so {0, 0} and {100,
    // 50} stand for (100, 100) and (200, 150) on the page.
    auto line = std::make_shared<ZVAnnotationLine>(QRectF(100, 100, 100, 50));
    line->setStartPoint({0, 0});
    line->setEndPoint({100, 50});
    h.page(0)->addAnnotation(line);
    h.view->setSelectedAnn(line);
    return line;
}

} // namespace

TEST(PointerDragging, ResizingFromEachHandleWithClampingUndoAndRedo)
{
    const QRectF start(200, 200, 100, 60);
    // The dragged side moves and the opposite side stays put. For the bottom edge, y goes from 200
    // to 185 and the height from 60 to 75, keeping the top at 260. The clamped rows follow the
    // same rule: a left edge pushed past the right one stops at 300 - 8 = 292, and the corner
    // dragged far out stops at 612 x 792, leaving 412 x 592 from the origin (200, 200).
    const std::vector<ResizeCase> cases = {
        {"right edge", {300, 230}, {30, 0}, {200, 200, 130, 60}},
        {"left edge", {200, 230}, {-20, 0}, {180, 200, 120, 60}},
        {"bottom edge", {250, 200}, {0, -15}, {200, 185, 100, 75}},
        {"top edge", {250, 260}, {0, 25}, {200, 200, 100, 85}},
        {"top-right corner", {300, 260}, {20, 10}, {200, 200, 120, 70}},
        {"bottom-left corner", {200, 200}, {10, -10}, {210, 190, 90, 70}},
        {"top-left corner", {200, 260}, {-10, 10}, {190, 200, 110, 70}},
        {"bottom-right corner", {300, 200}, {10, 10}, {200, 210, 110, 50}},
        {"right edge past the left edge stops at 8, left edge kept", {300, 230}, {-150, 0}, {200, 200, 8, 60}},
        {"left edge past the right edge stops at 8, right edge kept", {200, 230}, {150, 0}, {292, 200, 8, 60}},
        {"corner beyond the page stops at its edges", {300, 260}, {400, 600}, {200, 200, 412, 592}},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness per row gives an empty undo stack, which the canUndo() check after a
        // single undo depends on.
        Harness h;
        const auto page = h.page(0);
        auto square = std::make_shared<ZVAnnotationSquare>(start);
        page->addAnnotation(square);
        // Selected before the press, so that the press lands on a handle of the selection. The
        // tests that move a square leave this out, as there the press itself selects.
        h.view->setSelectedAnn(square);
        // Drops the posts made by adding and selecting, so that the checks below see those of the
        // gesture alone.
        h.posts->clear();
        qint64 changes = h.changes();

        // Press, a move halfway, then the full delta. The intermediate move must not become an
        // undo step of its own, nor may its delta be added to the final one.
        h.gesture(0, {c.handle, c.handle + c.delta * 0.5, c.handle + c.delta});
        zvtest::expectRect(square->bounds(), c.expected, 0.01);
        const auto changed = h.posts->named(kPDFViewAnnotationDidChangeNotification);
        // Stops here when nothing was posted, because back() on an empty list is undefined. The
        // number of posts is left open, since a gesture may report several changes; the last one
        // is examined.
        ASSERT_GE(changed.size(), 1u);
        EXPECT_EQ(annotationIn(changed.back()), square);
        EXPECT_EQ(pageIn(changed.back()), page);
        EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Resize"));
        EXPECT_GT(h.changes(), changes);
        changes = h.changes();

        h.posts->clear();
        h.undo()->undo();
        drainEvents();
        zvtest::expectRect(square->bounds(), start, 0.01);
        EXPECT_FALSE(h.undo()->canUndo()) << "one gesture, one step";
        EXPECT_GE(h.posts->count(kPDFViewAnnotationDidChangeNotification), 1);
        EXPECT_EQ(h.changes(), 0) << "all undone, the document reads as unchanged";
        // Read again after the undo, so the redo is measured against the count of 0 and not
        // against the higher one that followed the gesture.
        changes = h.changes();
        h.undo()->redo();
        drainEvents();
        zvtest::expectRect(square->bounds(), c.expected, 0.01);
        EXPECT_GT(h.changes(), changes);
    }
}

TEST(PointerDragging, LineEndHandles)
{
    // Start and end are given in absolute page coordinates although the line stores them relative
    // to its bounds, because dragging one end can shift the origin of the bounds and so change
    // both stored points.
    struct Case {
        const char* name;
        QPointF handle;
        QPointF to;
        QRectF bounds;
        QPointF start; // absolute
        QPointF end;
    };
    // With both ends at (100, 100) the box around them would be empty, so it becomes 8 x 8 centred
    // there, from 96 to 104, and both stored points are (4, 4). In the second row the box spans
    // (50, 80) to (200, 150), which is 150 x 70.
    const std::vector<Case> cases = {
        {"end dragged onto the start makes 8 x 8 around it",
         {200, 150},
         {100, 100},
         {96, 96, 8, 8},
         {100, 100},
         {100, 100}},
        {"start dragged away", {100, 100}, {50, 80}, {50, 80, 150, 70}, {50, 80}, {200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const auto line = selectedLine(h);

        h.gesture(0, {c.handle, c.to});
        zvtest::expectRect(line->bounds(), c.bounds, 0.01);
        // topLeft() is the corner with the smallest x and y, which in page space is the lower left
        // one. Adding it turns the stored points into page coordinates.
        const QPointF origin = line->bounds().topLeft();
        EXPECT_NEAR((line->startPoint() + origin).x(), c.start.x(), 0.01);
        EXPECT_NEAR((line->startPoint() + origin).y(), c.start.y(), 0.01);
        EXPECT_NEAR((line->endPoint() + origin).x(), c.end.x(), 0.01);
        EXPECT_NEAR((line->endPoint() + origin).y(), c.end.y(), 0.01);

        h.undo()->undo();
        drainEvents();
        zvtest::expectRect(line->bounds(), QRectF(100, 100, 100, 50), 0.01);
        // Undo has to bring back the end points along with the bounds; restoring the rectangle
        // alone would leave the line drawn wrongly inside it.
        EXPECT_EQ(line->endPoint(), QPointF(100, 50));
    }
}

TEST(PointerDragging, MovingOntoTheNextPageKeepsTheGripAndUndoesAsOneStep)
{
    Harness h;
    const auto first = h.page(0);
    const auto second = h.page(1);
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(100, 60, 80, 60));
    first->addAnnotation(square);
    const qint64 changesBefore = h.changes();

    // The grip is the offset from the square's origin to the press: (140, 90) - (100, 60) = (40,
    // 30). Released at (140, 700) on the second page, the origin lands at (100, 670). The first
    // move stays on the first page, so the single undo step must cover both the shift there and
    // the change of page.
    h.press(h.at(0, {140, 90}));
    h.drag(h.at(0, {140, 70}));
    h.drag(h.at(1, {140, 700}));
    h.release(h.at(1, {140, 700}));
    drainEvents();

    EXPECT_EQ(square->page(), second);
    zvtest::expectRect(square->bounds(), QRectF(100, 670, 80, 60), 0.01);
    EXPECT_EQ(h.view->selectedAnn(), square) << "a moved annotation stays selected";
    const auto removes = h.posts->named(kPDFViewAnnotationDidRemoveNotification);
    const auto adds = h.posts->named(kPDFViewAnnotationDidAddNotification);
    // Changing pages is reported as one removal from the old page and one addition to the new one,
    // and undo reports the same pair with the pages swapped.
    ASSERT_EQ(removes.size(), 1u);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(pageIn(removes[0]), first);
    EXPECT_EQ(pageIn(adds[0]), second);
    EXPECT_GT(h.changes(), changesBefore);

    h.posts->clear();
    h.undo()->undo();
    drainEvents();
    EXPECT_EQ(square->page(), first);
    zvtest::expectRect(square->bounds(), QRectF(100, 60, 80, 60), 0.01);
    ASSERT_EQ(h.posts->count(kPDFViewAnnotationDidRemoveNotification), 1);
    EXPECT_EQ(pageIn(h.posts->named(kPDFViewAnnotationDidRemoveNotification)[0]), second);
    EXPECT_EQ(pageIn(h.posts->named(kPDFViewAnnotationDidAddNotification)[0]), first);
    EXPECT_FALSE(h.undo()->canUndo());

    h.undo()->redo();
    drainEvents();
    EXPECT_EQ(square->page(), second);
    zvtest::expectRect(square->bounds(), QRectF(100, 670, 80, 60), 0.01);
}

// The Edit menu's undo item says what the drag did, whichever kind was dragged.
TEST(PointerDragging, UndoItemNamesWhatTheDragDid)
{
    // Path points are relative to the bounds, like those of a line. The stroke runs along the
    // diagonal, so the press at (140, 130), the middle of the bounds, hits it.
    auto ink = [] {
        auto stroke = std::make_shared<ZVAnnotationInk>(QRectF(100, 100, 80, 60));
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(80, 60);
        stroke->setPaths({path});
        return std::shared_ptr<PDFAnnotation>(stroke);
    };
    auto line = [] {
        auto made = std::make_shared<ZVAnnotationLine>(QRectF(100, 100, 80, 60));
        made->setStartPoint({0, 0});
        made->setEndPoint({80, 60});
        return std::shared_ptr<PDFAnnotation>(made);
    };
    // The first point of each path decides the outcome: (140, 130) is the centre and moves the
    // annotation, while (180, 130) is the middle of the right edge and (180, 160) the end of the
    // line, and both of these resize. The factories build a new annotation per row, since a
    // gesture alters the one it is given.
    const struct {
        const char* name;
        std::function<std::shared_ptr<PDFAnnotation>()> make; // bounds (100, 100, 80, 60)
        std::vector<QPointF> path;
        const char* step;
    } cases[] = {
        {"circle moved",
         [] { return std::make_shared<ZVAnnotationCircle>(QRectF(100, 100, 80, 60)); },
         {{140, 130}, {160, 150}, {180, 170}},
         "Move"},
        {"square moved",
         [] { return std::make_shared<ZVAnnotationSquare>(QRectF(100, 100, 80, 60)); },
         {{140, 130}, {160, 150}, {180, 170}},
         "Move"},
        {"ink moved", ink, {{140, 130}, {160, 150}, {180, 170}}, "Move"},
        {"line moved", line, {{140, 130}, {160, 150}, {180, 170}}, "Move"},
        {"square resized",
         [] { return std::make_shared<ZVAnnotationSquare>(QRectF(100, 100, 80, 60)); },
         {{180, 130}, {200, 130}, {220, 130}},
         "Resize"},
        {"line end dragged", line, {{180, 160}, {200, 170}, {220, 180}}, "Resize"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        const auto annotation = c.make();
        h.page(0)->addAnnotation(annotation);
        h.view->setSelectedAnn(annotation);
        const QRectF before = annotation->bounds();
        h.gesture(0, c.path);
        // Without a real change of bounds there would be no step to name, and the check after the
        // undo would pass for nothing.
        ASSERT_NE(annotation->bounds(), before);
        EXPECT_EQ(h.undo()->undoActionName(), QString::fromLatin1(c.step));
        EXPECT_EQ(h.undo()->undoMenuItemTitle(), QStringLiteral("Undo ") + c.step);
        h.undo()->undo();
        drainEvents();
        zvtest::expectRect(annotation->bounds(), before, 0.01);
    }

    // A shape the press makes and the drag draws out is still its addition.
    Harness h;
    h.delegate.mode = PDFToolModeCircle;
    h.gesture(0, {{300, 300}, {330, 280}, {360, 250}});
    ASSERT_EQ(h.page(0)->annotations().size(), 1u);
    EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Add Note"));
}

TEST(PointerDragging, MovingPastThePageEdgeStopsAtTheEdgeWithFullSize)
{
    Harness h;
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(100, 300, 80, 60));
    h.page(0)->addAnnotation(square);
    // The press is 40 to the right of the square's origin, so the pointer at x = -50 asks for an
    // origin of -90. It is held at 0 with the width still 80, unlike an area selection, which is
    // cut at the edge.
    h.gesture(0, {{140, 330}, {60, 330}, {-50, 330}});
    zvtest::expectRect(square->bounds(), QRectF(0, 300, 80, 60), 0.01);
    EXPECT_EQ(square->page(), h.page(0));
}

TEST(PointerDragging, MovingKeepsScrollingWhileThePointerRestsBelowTheView)
{
    Harness h;
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(100, 300, 80, 60));
    h.page(0)->addAnnotation(square);
    const int before = h.view->verticalScrollBar()->value();
    h.press(h.at(0, {140, 330}));
    // 40 pixels below the bottom of the viewport, at the x of the press, so the drag asks for
    // vertical scrolling.
    const QPointF below(h.at(0, {140, 330}).x(), h.view->viewport()->height() + 40);
    h.drag(below);
    // The move itself already scrolls. The value is kept so that the scrolling done during the
    // wait can be told apart from it.
    const int afterDrag = h.view->verticalScrollBar()->value();
    EXPECT_GT(afterDrag, before);
    // qWait runs the event loop, so timers fire although no further pointer event is sent.
    QTest::qWait(350); // periodic steps while the pointer rests
    EXPECT_GT(h.view->verticalScrollBar()->value(), afterDrag);
    h.release(below);
    drainEvents();
}

TEST(PointerDragging, EraserRemovesTheTopmostHitPerDragAndUndoesAsOneStep)
{
    Harness h;
    h.delegate.mode = PDFToolModeEraser;
    const auto page = h.page(0);
    // The squares overlap from 250 to 300 in both directions, and the later one lies on top. The
    // points (275, 275) and (280, 280) hit both.
    auto lower = std::make_shared<ZVAnnotationSquare>(QRectF(200, 200, 100, 100));
    auto upper = std::make_shared<ZVAnnotationSquare>(QRectF(250, 250, 100, 100));
    page->addAnnotation(lower);
    page->addAnnotation(upper);

    // A click removes nothing.
    h.gesture(0, {{275, 275}});
    EXPECT_EQ(page->annotations().size(), 2u);

    // Pressed on empty page, outside both squares. Every move then takes at most one annotation:
    // the first removes upper, and lower goes with the next move, when it has become the topmost
    // hit.
    h.press(h.at(0, {400, 450}));
    h.drag(h.at(0, {275, 275}));
    EXPECT_EQ(upper->page(), nullptr);
    EXPECT_EQ(lower->page(), page);
    h.drag(h.at(0, {280, 280}));
    EXPECT_EQ(lower->page(), nullptr);
    h.release(h.at(0, {280, 280}));
    drainEvents();

    const auto removes = h.posts->named(kPDFViewAnnotationDidRemoveNotification);
    ASSERT_EQ(removes.size(), 2u);
    EXPECT_EQ(annotationIn(removes[0]), upper);
    EXPECT_EQ(annotationIn(removes[1]), lower);
    EXPECT_EQ(pageIn(removes[0]), page);
    EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Delete Annotation"));
    qint64 changes = h.changes();
    EXPECT_GE(changes, 2);

    h.posts->clear();
    h.undo()->undo();
    drainEvents();
    // Comparing the vectors checks identity and order: the same objects return, with upper above
    // lower again.
    EXPECT_EQ(page->annotations(), (std::vector<std::shared_ptr<PDFAnnotation>>{lower, upper}));
    EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidAddNotification), 2);
    EXPECT_FALSE(h.undo()->canUndo());
    EXPECT_EQ(h.changes(), 0) << "all undone, the document reads as unchanged";
    changes = h.changes();
    h.posts->clear();
    h.undo()->redo();
    drainEvents();
    EXPECT_TRUE(page->annotations().empty());
    EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidRemoveNotification), 2);
    EXPECT_GT(h.changes(), changes);
}

TEST(PointerDragging, AreaSelectionGestures)
{
    Harness h;
    h.delegate.mode = PDFToolModeSelectArea;
    auto selectionPosts = [&] { return h.posts->count(kPDFViewContentSelectionDidChangeNotification); };

    // A new selection grows from the press in any direction.
    h.gesture(0, {{100, 300}, {150, 280}, {200, 250}});
    zvtest::expectRect(h.view->currentSelectionRect(), QRectF(100, 250, 100, 50), 0.01);
    EXPECT_EQ(h.view->currentSelectionPage(), h.page(0));
    // Two posts for a press and two moves.
    EXPECT_EQ(selectionPosts(), 2);

    // Pressing inside and dragging moves it.
    h.posts->clear();
    // The press is inside the selection, so the drag by (20, -20) shifts it from (100, 250) to
    // (120, 230) and does not start a new one.
    h.gesture(0, {{150, 275}, {170, 255}});
    zvtest::expectRect(h.view->currentSelectionRect(), QRectF(120, 230, 100, 50), 0.01);

    // A click inside leaves it unchanged and says nothing.
    h.posts->clear();
    h.gesture(0, {{150, 260}});
    zvtest::expectRect(h.view->currentSelectionRect(), QRectF(120, 230, 100, 50), 0.01);
    EXPECT_EQ(selectionPosts(), 0);

    // The top-right handle resizes it.
    h.gesture(0, {{220, 280}, {240, 300}});
    zvtest::expectRect(h.view->currentSelectionRect(), QRectF(120, 230, 120, 70), 0.01);

    // Moved against the page's edge it is cut, and regains its size when moved back.
    h.press(h.at(0, {150, 260}));
    // The press was 30 to the right of the selection's left side, so x = -20 puts that side at -50
    // and the right one at 70; what remains on the page is 0 to 70. At x = 160 the left side is
    // 130 and the full width of 120 is back, so the cut must not overwrite the size held for the
    // drag.
    h.drag(h.at(0, {-20, 260}));
    zvtest::expectRect(h.view->currentSelectionRect(), QRectF(0, 230, 70, 70), 0.01);
    h.drag(h.at(0, {160, 260}));
    h.release(h.at(0, {160, 260}));
    zvtest::expectRect(h.view->currentSelectionRect(), QRectF(130, 230, 120, 70), 0.01);

    // With Shift a new selection is a square.
    h.gesture(0, {{300, 300}, {400, 280}}, Qt::ShiftModifier);
    zvtest::expectRect(h.view->currentSelectionRect(), QRectF(300, 200, 100, 100), 0.01);

    // A click outside without dragging clears it, announced once.
    h.posts->clear();
    h.gesture(0, {{500, 500}});
    EXPECT_FALSE(h.view->hasAreaSelection());
    EXPECT_TRUE(h.view->currentSelectionRect().isNull());
    EXPECT_EQ(selectionPosts(), 1);
    EXPECT_FALSE(h.undo()->canUndo()) << "the area selection is not an edit";
}

TEST(PointerDragging, AreaPressBetweenPagesLeavesTheSelectionAlone)
{
    Harness h;
    h.delegate.mode = PDFToolModeSelectArea;
    h.gesture(0, {{100, 300}, {200, 250}});
    const QRectF before = h.view->currentSelectionRect();
    const QRectF firstPage = h.view->pageRectInView(h.page(0).get());
    const QRectF secondPage = h.view->pageRectInView(h.page(1).get());
    // View coordinates grow downward, so the first page ends above the second. The test needs a
    // real gap between them to press into.
    ASSERT_LT(firstPage.bottom() + 1, secondPage.top());
    const QPointF gap(firstPage.center().x(), (firstPage.bottom() + secondPage.top()) / 2);
    h.press(gap);
    h.drag(gap + QPointF(10, 10));
    h.release(gap + QPointF(10, 10));
    EXPECT_EQ(h.view->currentSelectionRect(), before);
    EXPECT_EQ(h.view->currentSelectionPage(), h.page(0));
}

TEST(PointerDragging, PressesFarFromTextDragTheDocument)
{
    struct Case {
        const char* name;
        PDFToolMode mode;
        QPointF pagePoint;
        Qt::KeyboardModifiers modifiers;
        bool scrolls;
    };
    const std::vector<Case> cases = {
        {"select tool on white space", PDFToolModeSelect, {300, 300}, Qt::NoModifier, true},
        {"select tool with Shift selects text instead", PDFToolModeSelect, {300, 300}, Qt::ShiftModifier, false},
        {"select tool near text selects text", PDFToolModeSelect, {200, 600}, Qt::NoModifier, false},
        {"hand tool anywhere", PDFToolModeHand, {100, 650}, Qt::NoModifier, true},
        {"zoom tool on white space, as the select tool", PDFToolModeZoom, {300, 300}, Qt::NoModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.delegate.mode = c.mode;
        const int before = h.view->verticalScrollBar()->value();
        const QPointF press = h.at(0, c.pagePoint);
        h.press(press, c.modifiers);
        // The pointer goes up by 60 and then 100 pixels in total. The document follows it one to
        // one, so the scroll bar must gain exactly 100, measured from the press and not summed
        // over the moves.
        h.drag(press - QPointF(0, 60), c.modifiers);
        h.drag(press - QPointF(0, 100), c.modifiers);
        // Checked before the release, while the drag still holds the document.
        if (c.scrolls) {
            EXPECT_EQ(h.view->viewport()->cursor().shape(), Qt::ClosedHandCursor);
        }
        h.release(press - QPointF(0, 100), c.modifiers);
        drainEvents();
        EXPECT_EQ(h.view->verticalScrollBar()->value() - before, c.scrolls ? 100 : 0);
        EXPECT_TRUE(h.view->document()->pageAtIndex(0)->annotations().empty());
    }
}

TEST(PointerDragging, AGestureWhoseReleaseIsTakenByAnotherWindowEndsWithItsUndoStep)
{
    Harness h;
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(100, 300, 80, 60));
    h.page(0)->addAnnotation(square);
    h.press(h.at(0, {140, 330}));
    h.drag(h.at(0, {160, 340}));
    ASSERT_TRUE(h.view->isTrackingGesture());

    // Sent straight to the view in place of a release, as when another window becomes active in
    // the middle of a drag. The gesture must end at once, keeping what it has done so far.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(h.view, &focusOut);
    EXPECT_FALSE(h.view->isTrackingGesture());
    // A move arriving after the end must have no effect. The square stays where the first move put
    // it, (20, 10) from its start; had the drag gone on, its origin would be at (260, 470).
    h.drag(h.at(0, {300, 500}));
    zvtest::expectRect(square->bounds(), QRectF(120, 310, 80, 60), 0.01);

    drainEvents();
    ASSERT_TRUE(h.undo()->canUndo());
    h.undo()->undo();
    zvtest::expectRect(square->bounds(), QRectF(100, 300, 80, 60), 0.01);
}

TEST(PointerDragging, ALineGrabbedAwayFromItsEndsMovesWhole)
{
    Harness h;
    const auto line = selectedLine(h);
    // (150, 125) is the middle of the line, away from both end handles, so the whole line shifts
    // by (20, -20). The stored points are relative to the bounds and therefore stay the same.
    h.gesture(0, {{150, 125}, {170, 105}});
    zvtest::expectRect(line->bounds(), QRectF(120, 80, 100, 50), 0.01);
    EXPECT_EQ(line->startPoint(), QPointF(0, 0));
    EXPECT_EQ(line->endPoint(), QPointF(100, 50));
}
