// Property changes with undo, the editor requests, keys, cursors, page rotation, pasted text, and
// a saved file that keeps what the gestures made.

#include "PointerTestSupport.h"

#include "annotations/ZVAnnotationPasteboard.h"
#include "graphics/ZVCursors.h"
#include "graphics/ZVStartupImages.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFDocument.h"

#include <QDateTime>

using namespace pointertest;

// Drives a live view by keys, mouse events and direct calls, then checks the undo stack, the
// posted notifications and the annotations themselves. Apart from the resize-cursor table, the
// tests build their own Harness, so no undo step or selection carries over between them. An
// annotation put straight on a page leaves no undo step, while one added through the view does;
// changes are watched only while the annotation is selected, so tests of edits select it first.
// Undo steps close when the event loop turns, which makes the place of drainEvents part of what is
// tested: changes before it share a step, later ones start another.
TEST(PointerEditing, ChangesWithinOneEventAreOneStepKeepingTheFirstOldValue)
{
    Harness h;
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(100, 100, 80, 60));
    square->setColor(Qt::red);
    // A time long past, so that the stamp of the current time made by the first change cannot
    // happen to equal it.
    const QDateTime stamped = QDateTime::fromSecsSinceEpoch(1000000000);
    square->setModificationDate(stamped);
    h.page(0)->addAnnotation(square);
    h.view->setSelectedAnn(square);
    h.posts->clear();
    const qint64 changesBefore = h.changes();

    square->setColor(Qt::green);
    square->setColor(Qt::blue);
    EXPECT_NE(square->modificationDate(), stamped) << "the first change of a group stamps the date";
    // One post for green, one for blue and one for the stamp. A stamp on every change would make
    // four, so the count also shows that the date is set once per group.
    EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidChangeNotification), 3) << "two colours and the date";
    EXPECT_GT(h.changes(), changesBefore);
    // Closes the group. Without this turn of the loop yellow would join green and blue, and a
    // single undo would go all the way back to red.
    drainEvents();
    EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Edit Note"));

    square->setColor(Qt::yellow); // a later event: a step of its own
    drainEvents();

    // The second step began at blue, so its undo stops there.
    h.undo()->undo();
    EXPECT_EQ(square->color(), QColor(Qt::blue));
    // This goes from blue to red without passing green: the group holds the value from before its
    // first change, and the old date along with it.
    h.undo()->undo();
    EXPECT_EQ(square->color(), QColor(Qt::red));
    EXPECT_EQ(square->modificationDate(), stamped);
    // Two steps are all there is. Adding the square to the page and setting its colours before it
    // was selected recorded nothing.
    EXPECT_FALSE(h.undo()->canUndo());
    // Redo brings back the last value of the group, blue, and not the green it passed through.
    h.undo()->redo();
    EXPECT_EQ(square->color(), QColor(Qt::blue));
    h.undo()->redo();
    EXPECT_EQ(square->color(), QColor(Qt::yellow));
}

TEST(PointerEditing, UnchangedValuesAndDateOnlyChangesRecordNoStamp)
{
    Harness h;
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(100, 100, 80, 60));
    square->setColor(Qt::red);
    h.page(0)->addAnnotation(square);
    h.view->setSelectedAnn(square);
    h.posts->clear();

    // Red over red is no change: nothing is posted, and the null record shows that no old value
    // was kept for an undo.
    square->setColor(Qt::red);
    EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidChangeNotification), 0);
    EXPECT_EQ(h.view->undoGroupOldPropertiesPerAnn(), nullptr);

    const QDateTime date = QDateTime::fromSecsSinceEpoch(1200000000);
    // A date set on purpose has to survive. If this change were stamped like a colour change, the
    // current time would overwrite the value just given.
    square->setModificationDate(date);
    EXPECT_EQ(square->modificationDate(), date);
    drainEvents();
    EXPECT_EQ(h.view->undoGroupOldPropertiesPerAnn(), nullptr) << "forgotten when the group closed";
}

TEST(PointerEditing, UndoingAChangeOfADeselectedAnnotationKeepsTheRedo)
{
    Harness h;
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(100, 100, 80, 60));
    square->setColor(Qt::red);
    h.page(0)->addAnnotation(square);
    h.view->setSelectedAnn(square);
    square->setColor(Qt::blue);
    drainEvents();
    // Deselecting ends the watching of the square, yet the step already recorded still has to work
    // on it.
    h.view->setSelectedAnn(nullptr);
    h.posts->clear();
    const qint64 changesBefore = h.changes();

    h.undo()->undo();
    EXPECT_EQ(square->color(), QColor(Qt::red));
    // The undo itself changes the colour, and this has to be announced although the square is no
    // longer selected, or listeners would go on showing blue.
    EXPECT_GE(h.posts->count(kPDFViewAnnotationDidChangeNotification), 1);
    EXPECT_EQ(h.changes(), 0) << "all undone, the document reads as unchanged";
    // Redo exists only if the undo records its own opposite. Relying on the watching of the
    // selected annotation would lose it here.
    ASSERT_TRUE(h.undo()->canRedo());
    h.undo()->redo();
    EXPECT_EQ(square->color(), QColor(Qt::blue));
    ASSERT_TRUE(h.undo()->canUndo());
    // A second round shows that the redo in turn recorded an undo, so the pair can be repeated
    // without the square ever being selected again.
    h.undo()->undo();
    EXPECT_EQ(square->color(), QColor(Qt::red));
}

TEST(PointerEditing, ChangesOfUnselectedAnnotationsAreNotWatched)
{
    Harness h;
    auto a = std::make_shared<ZVAnnotationSquare>(QRectF(100, 100, 80, 60));
    auto b = std::make_shared<ZVAnnotationCircle>(QRectF(300, 100, 80, 60));
    h.page(0)->addAnnotation(a);
    h.page(0)->addAnnotation(b);
    // Selecting a and then b shows more than an untouched annotation would: a was watched for a
    // while, and the watching has to end when b takes over.
    h.view->setSelectedAnn(a);
    h.view->setSelectedAnn(b);
    h.posts->clear();
    a->setColor(Qt::green);
    EXPECT_EQ(h.posts->count(kPDFViewAnnotationDidChangeNotification), 0);
    drainEvents();
    EXPECT_FALSE(h.undo()->canUndo());
}

// Editors write text as it is typed with registration off and make one step of it at the end.
TEST(PointerEditing, ChangesWithUndoRegistrationOffMakeNoStep)
{
    Harness h;
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(100, 100, 50, 50));
    square->setColor(Qt::red);
    // Added through the view, not the page, so there is an "Add Note" step and the square becomes
    // the selected, watched annotation.
    h.view->addAnnotation(square, h.page(0));
    drainEvents();
    ASSERT_EQ(h.view->selectedAnn(), square);
    ASSERT_EQ(h.undo()->undoActionName(), QStringLiteral("Add Note"));

    h.undo()->disableUndoRegistration();
    square->setColor(Qt::yellow);
    h.undo()->enableUndoRegistration();
    drainEvents();
    // The group held only an unrecorded change. Had it still been named, the step on top would now
    // read "Edit Note" although undoing it removes the square.
    EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Add Note")) << "the step below keeps its name";

    // In one group, a recorded change after an unrecorded one is still undone.
    h.undo()->beginUndoGrouping();
    // The explicit group keeps both changes in one step, with green unrecorded and blue recorded.
    h.undo()->disableUndoRegistration();
    square->setColor(Qt::green);
    h.undo()->enableUndoRegistration();
    square->setColor(Qt::blue);
    h.undo()->endUndoGrouping();
    drainEvents();
    EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Edit Note"));
    h.undo()->undo();
    // The undo returns to green, the value when the recorded change began, and not to yellow from
    // before the group. What was written with registration off stays.
    EXPECT_EQ(square->color(), QColor(Qt::green));
    // Only the edit was undone; the step that added the square is still in place beneath it.
    EXPECT_EQ(square->page(), h.page(0));
}

TEST(PointerEditing, UndoingTheDeletionOfAFreeTextOpensItsEditor)
{
    Harness h;
    auto freeText = std::make_shared<ZVAnnotationFreeText>(QRectF(100, 100, 120, 40));
    h.page(0)->addAnnotation(freeText);
    h.view->removeAnnotation(freeText);
    drainEvents();
    EXPECT_EQ(freeText->page(), nullptr);
    EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Delete Annotation"));
    // Counting starts here, so that the 1 and 2 below come from the undos alone.
    h.view->editorRequests = 0;
    h.undo()->undo();
    EXPECT_EQ(freeText->page(), h.page(0));
    EXPECT_EQ(h.view->selectedAnn(), freeText);
    // The annotation is back and selected at once, but the editor request is only counted after
    // the loop has turned, so one that is queued is included.
    drainEvents();
    EXPECT_EQ(h.view->editorRequests, 1);
    // Redoing the deletion and undoing it again: the redo asks for nothing, the undo as before.
    h.undo()->redo();
    drainEvents();
    EXPECT_EQ(freeText->page(), nullptr);
    h.undo()->undo();
    drainEvents();
    // One request from each undo. A redo that asked as well would make it three.
    EXPECT_EQ(h.view->editorRequests, 2);
    EXPECT_FALSE(h.view->takeNewlyMadeAnn(freeText)) << "put back by an undo, not made by the user";

    // Removing what is on no page, and adding without a page, do nothing.
    h.posts->clear();
    auto loose = std::make_shared<ZVAnnotationSquare>(QRectF(0, 0, 10, 10));
    h.view->removeAnnotation(loose);
    h.view->addAnnotation(loose, nullptr);
    // Moving belongs here too: the annotation has no page to leave, and the call must not post an
    // add for page 1.
    h.view->moveAnnotation(loose, h.page(1));
    EXPECT_TRUE(h.posts->all.empty());
}

TEST(PointerEditing, PastedTextsHangBelowThePointTenPointsApart)
{
    Harness h;
    const auto page = h.page(0);
    // The width of a pasted box follows the page box that the view displays, one third of it,
    // whatever the length of the text.
    const qreal third = page->boundsForBox(h.view->displayBox()).width() / 3;
    std::vector<std::shared_ptr<PDFAnnotation>> made;
    for (int i = 0; i < 3; ++i) {
        // The three pastes name the same point, so any offset between the boxes comes from the
        // view's own counter.
        made.push_back(h.view->addFreeTextWithContents(QStringLiteral("pasted words that wrap"), page, {100, 500}));
        ASSERT_TRUE(made.back());
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRectF b = made[i]->bounds();
        EXPECT_EQ(made[i]->contents(), QStringLiteral("pasted words that wrap"));
        EXPECT_DOUBLE_EQ(b.width(), third);
        // Each paste goes 10 points right and 10 down from the one before: the third, with i at 2,
        // has its left edge at 120 and its top at 480.
        EXPECT_DOUBLE_EQ(b.x(), 100 + 10 * i);
        // Page space has y running upwards, so y plus height is the top edge. The height depends
        // on how the words wrap, hence the check on the top and not on y.
        EXPECT_NEAR(b.y() + b.height(), 500 - 10 * i, 0.01) << "hangs down from the point";
        EXPECT_GT(b.height(), 8);
    }
    EXPECT_EQ(h.view->pasteCounter(), 3);
    // An empty text and a missing page both give null instead of an empty or homeless annotation.
    EXPECT_EQ(h.view->addFreeTextWithContents(QString(), page, {100, 500}), nullptr);
    EXPECT_EQ(h.view->addFreeTextWithContents(QStringLiteral("x"), nullptr, {100, 500}), nullptr);
}

// A paste of megabytes of plain text makes a text box of its beginning, at once: laying out and
// drawing all of it held the window for seconds. A character of two halves is never cut in two.
TEST(PointerEditing, PastedTextIsCappedToWhatATextBoxHolds)
{
    Harness h;
    const auto page = h.page(0);
    const qsizetype cap = YExtensions::kLongestPastedText;
    // One character on screen but two UTF-16 units in a QString, so its size is 2 and a cut by
    // unit count can fall inside it.
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case {
        const char* name;
        QString pasted;
        QString kept;
    };
    const QString line = QStringLiteral("a line of pasted words\n");
    QString megabytes;
    // Whole lines of 23 units are added until five million is reached, so the text ends at
    // 5,000,016 units.
    while (megabytes.size() < 5'000'000)
        megabytes += line;
    const QString justFits = QString(cap, QLatin1Char('x'));
    // The first half of the emoji sits at index cap - 1, the last place that fits, and the second
    // at index cap, just past it. Keeping one half would leave a broken character, so the kept
    // text is one unit shorter than the cap.
    const QString cutInTwo = QString(cap - 1, QLatin1Char('x')) + emoji;
    const Case cases[] = {
        {"five megabytes", megabytes, megabytes.left(cap)},
        {"just fits", justFits, justFits},
        {"two halves at the cap", cutInTwo + QStringLiteral("more"), QString(cap - 1, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = h.view->addFreeTextWithContents(c.pasted, page, {100, 500});
        ASSERT_TRUE(made);
        // Sizes are compared on their own so that a failure shows two numbers; the check below
        // only says whether the texts are equal.
        EXPECT_EQ(made->contents().size(), c.kept.size());
        EXPECT_TRUE(made->contents() == c.kept);
    }
}

TEST(PointerEditing, RotatingAPageUndoesAndRedoes)
{
    Harness h;
    const auto page = h.page(1);
    h.view->rotatePageAtIndex(1, 90);
    EXPECT_EQ(page->rotation(), 90);
    drainEvents();
    EXPECT_EQ(h.undo()->undoActionName(), QStringLiteral("Rotate Page"));
    h.undo()->undo();
    EXPECT_EQ(page->rotation(), 0);
    h.undo()->redo();
    EXPECT_EQ(page->rotation(), 90);
    // Neither call may disturb page 1: the first names another index, and 45 is no valid turn, as
    // a PDF page rotation is a multiple of 90.
    h.view->rotatePageAtIndex(99, 90);
    h.view->rotatePageAtIndex(1, 45);
    EXPECT_EQ(page->rotation(), 90);
}

TEST(PointerEditing, ReturnEditsAndArrowsNudgeTheSelectedAnnotation)
{
    struct Case {
        const char* name;
        PDFToolMode mode;
        int key;
        Qt::KeyboardModifiers modifiers;
        int editorRequests;
        // In page points with y upwards, so the up arrow is {0, 1}. An empty value means the note
        // has to stay where it is.
        QPointF moved;
    };
    const std::vector<Case> cases = {
        {"Return in the select tool", PDFToolModeSelect, Qt::Key_Return, Qt::NoModifier, 1, {}},
        {"Enter in an annotation tool", PDFToolModeCircle, Qt::Key_Enter, Qt::NoModifier, 1, {}},
        {"Shift-Return", PDFToolModeSelect, Qt::Key_Return, Qt::ShiftModifier, 0, {}},
        {"Return in the hand tool", PDFToolModeHand, Qt::Key_Return, Qt::NoModifier, 0, {}},
        {"right arrow", PDFToolModeSelect, Qt::Key_Right, Qt::NoModifier, 0, {1, 0}},
        {"up arrow", PDFToolModeSelect, Qt::Key_Up, Qt::NoModifier, 0, {0, 1}},
        {"Shift-left arrow", PDFToolModeSelect, Qt::Key_Left, Qt::ShiftModifier, 0, {-10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so the request count starts at 0 and the undo stack holds only
        // what this key did.
        Harness h;
        auto note = std::make_shared<ZVAnnotationText>(QRectF(100, 100, 24, 24));
        h.page(0)->addAnnotation(note);
        h.view->setSelectedAnn(note);
        h.delegate.mode = c.mode;
        h.key(c.key, c.modifiers);
        EXPECT_EQ(h.view->editorRequests, c.editorRequests);
        zvtest::expectRect(note->bounds(), QRectF(QPointF(100, 100) + c.moved, QSizeF(24, 24)), 0.01);
        // Only a nudge leaves a step to take back; for the other cases there is nothing to undo.
        if (!c.moved.isNull()) {
            h.undo()->undo();
            zvtest::expectRect(note->bounds(), QRectF(100, 100, 24, 24), 0.01);
        }
    }
}

TEST(PointerEditing, ArrowsFollowTheTurnedPageAndStayOnIt)
{
    Harness h;
    const auto page = h.page(0);
    page->setRotation(90);
    // The rotation was set on the page directly, so the view is laid out again before keys are
    // read against the turned page.
    h.view->layoutDocumentView();
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(0, 100, 80, 60));
    page->addAnnotation(square);
    h.view->setSelectedAnn(square);
    // Turned a quarter clockwise, the page's left edge is at the top of the screen: "up" runs
    // towards smaller x, and the square already touches that edge.
    h.view->moveSelectedAnnotationForKey(0xF700, 5);
    // A step of 5 would take x from 0 to -5, off the page, so the square stays put.
    zvtest::expectRect(square->bounds(), QRectF(0, 100, 80, 60), 0.01);
    // The opposite direction leads away from the edge: x goes from 0 to 5 and y is unchanged,
    // although on screen the move is vertical.
    h.view->moveSelectedAnnotationForKey(0xF701, 5);
    zvtest::expectRect(square->bounds(), QRectF(5, 100, 80, 60), 0.01);
}

TEST(PointerEditing, DoubleClickEditsNotesAndFreeTextsOnly)
{
    struct Case {
        const char* name;
        std::shared_ptr<PDFAnnotation> annotation;
        int editorRequests;
    };
    const std::vector<Case> cases = {
        {"free text", std::make_shared<ZVAnnotationFreeText>(QRectF(100, 300, 120, 40)), 1},
        {"note", std::make_shared<ZVAnnotationText>(QRectF(100, 300, 24, 24)), 1},
        {"square", std::make_shared<ZVAnnotationSquare>(QRectF(100, 300, 120, 40)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.page(0)->addAnnotation(c.annotation);
        const QRectF before = c.annotation->bounds();
        // A double click as the platform delivers it: a click, then a double-click press and its release.
        const QPoint p = h.at(0, before.center()).toPoint();
        QTest::mouseClick(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(h.view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        drainEvents();
        EXPECT_EQ(h.view->editorRequests, c.editorRequests);
        // The square is selected like the others, so the missing editor request is due to its type
        // and not to a missed click.
        EXPECT_EQ(h.view->selectedAnn(), c.annotation);
        EXPECT_EQ(c.annotation->bounds(), before) << "clicks without a drag move nothing";
    }
}

TEST(PointerEditing, CursorsFollowTheToolAndWhatIsUnderThePointer)
{
    ZVRegisterStartupImages();
    Harness h;
    auto square = std::make_shared<ZVAnnotationSquare>(QRectF(200, 200, 100, 60));
    h.page(0)->addAnnotation(square);
    h.view->setSelectedAnn(square);
    // Gives the shape as a number, or -1 when the view offers no cursor of its own, so both
    // outcomes can be compared in one line.
    auto shapeAt = [&](QPointF pagePoint, Qt::KeyboardModifiers m = Qt::NoModifier) -> int {
        const auto cursor = h.view->getCursorForEvent(h.at(0, pagePoint), m);
        return cursor ? int(cursor->shape()) : -1;
    };
    // The square spans 200 to 300 across and 200 to 260 up, so this point is the middle of its
    // right edge and the next the middle of its top edge.
    EXPECT_EQ(shapeAt({300, 230}), Qt::SizeHorCursor) << "right handle";
    EXPECT_EQ(shapeAt({250, 260}), Qt::SizeVerCursor) << "top handle";
    EXPECT_EQ(shapeAt({250, 230}), Qt::OpenHandCursor) << "on the selected square";
    EXPECT_EQ(shapeAt({400, 400}), Qt::OpenHandCursor) << "white space drags";
    EXPECT_EQ(shapeAt({400, 400}, Qt::ShiftModifier), -1) << "Shift selects text";
    EXPECT_EQ(shapeAt({100, 654}), -1) << "text: PDFView's own cursor";
    EXPECT_EQ(shapeAt({400, 400}, Qt::ControlModifier), Qt::ArrowCursor);

    h.delegate.mode = PDFToolModeHand;
    EXPECT_EQ(shapeAt({100, 654}), Qt::OpenHandCursor);
    h.delegate.mode = PDFToolModeEraser;
    EXPECT_EQ(shapeAt({100, 654}), -1);
    h.delegate.mode = PDFToolModeSelectArea;
    EXPECT_EQ(shapeAt({400, 400}), Qt::CrossCursor);
    h.delegate.mode = PDFToolModeZoom;
    const auto zoomIn = h.view->getCursorForEvent(h.at(0, {400, 400}), Qt::NoModifier);
    const auto zoomOut = h.view->getCursorForEvent(h.at(0, {400, 400}), Qt::ShiftModifier);
    // Both are read through the optional below, so an empty one has to end the test here.
    ASSERT_TRUE(zoomIn && zoomOut);
    // Cursors made from pixmaps all report the same shape, so the images are compared. Copies of
    // one pixmap share a cache key, which tells zooming in from zooming out.
    EXPECT_EQ(zoomIn->pixmap().cacheKey(), ZVCursors::zoomInCursor().pixmap().cacheKey());
    EXPECT_EQ(zoomOut->pixmap().cacheKey(), ZVCursors::zoomOutCursor().pixmap().cacheKey());
    EXPECT_EQ(shapeAt({400, 400}, Qt::ControlModifier), Qt::ArrowCursor);

    // Hovering sets the cursor on the view.
    h.delegate.mode = PDFToolModeSelect;
    // The calls above only ask which cursor fits; a real mouse move shows that the view also
    // applies it.
    h.hover(h.at(0, {300, 230}));
    EXPECT_EQ(h.view->viewport()->cursor().shape(), Qt::SizeHorCursor);
}

TEST(PointerEditing, ResizeCursorsTurnWithThePage)
{
    struct Case {
        ZVResizeHandle handle;
        Qt::CursorShape upright;
        Qt::CursorShape turned;
    };
    // 1 and 4 are the handles of the left and right edges, 2 and 8 those of the top and bottom. A
    // half turn keeps an edge's direction, while a quarter turn swaps horizontal and vertical.
    for (const Case& c :
         {Case{1, Qt::SizeHorCursor, Qt::SizeVerCursor}, Case{4, Qt::SizeHorCursor, Qt::SizeVerCursor},
          Case{2, Qt::SizeVerCursor, Qt::SizeHorCursor}, Case{8, Qt::SizeVerCursor, Qt::SizeHorCursor}}) {
        EXPECT_EQ(YPDFView::cursorForResizeHandle(c.handle, 0)->shape(), c.upright) << c.handle;
        EXPECT_EQ(YPDFView::cursorForResizeHandle(c.handle, 180)->shape(), c.upright) << c.handle;
        EXPECT_EQ(YPDFView::cursorForResizeHandle(c.handle, 90)->shape(), c.turned) << c.handle;
        EXPECT_EQ(YPDFView::cursorForResizeHandle(c.handle, 270)->shape(), c.turned) << c.handle;
    }
    ZVRegisterStartupImages();
    const qint64 d45 = ZVCursors::resizeDiagonal45Cursor().pixmap().cacheKey();
    const qint64 d135 = ZVCursors::resizeDiagonal135Cursor().pixmap().cacheKey();
    // Corners are sums of two edges: 3 is 1 + 2, and 12 is 4 + 8, the corner opposite, so both lie
    // on the same diagonal.
    EXPECT_EQ(YPDFView::cursorForResizeHandle(3, 0)->pixmap().cacheKey(), d45);
    EXPECT_EQ(YPDFView::cursorForResizeHandle(12, 0)->pixmap().cacheKey(), d45);
    EXPECT_EQ(YPDFView::cursorForResizeHandle(6, 0)->pixmap().cacheKey(), d135);
    // 9 is 8 + 1, the corner opposite 6, which takes the 135 cursor on an upright page. A quarter
    // turn swaps the diagonals, so here it takes the 45 one.
    EXPECT_EQ(YPDFView::cursorForResizeHandle(9, 90)->pixmap().cacheKey(), d45);
    // No edge, two opposite edges (5 is 1 + 4, 10 is 2 + 8), all four together, and a value beyond
    // the four bits: none names an edge or a corner.
    for (ZVResizeHandle none : {0, 5, 10, 15, 16})
        EXPECT_FALSE(YPDFView::cursorForResizeHandle(none, 0).has_value()) << none;
}

TEST(PointerEditing, WhatTheGesturesMadeIsSavedAndReadBack)
{
    Harness h;
    h.delegate.mode = PDFToolModeCircle;
    h.gesture(0, {{300, 300}, {360, 250}});
    h.delegate.mode = PDFToolModeLine;
    h.gesture(0, {{100, 400}, {200, 450}});
    h.delegate.mode = PDFToolModeInk;
    h.gesture(0, {{100, 200}, {110, 210}, {120, 215}, {135, 220}, {150, 230}});
    h.delegate.mode = PDFToolModeText;
    h.gesture(0, {{400, 500}});
    h.delegate.mode = PDFToolModeSquare;
    h.gesture(0, {{400, 100}, {460, 150}});
    // Moved onto the second page.
    h.delegate.mode = PDFToolModeSelect;
    // Lowers the square by 25, from 100–150 to 75–125 in y. The next press at y 110 is therefore
    // inside it.
    h.gesture(0, {{430, 125}, {430, 100}});
    h.press(h.at(0, {430, 110}));
    // The point is given in the second page's coordinates. At half size both pages are in the
    // window, so one drag can cross from one to the other.
    h.drag(h.at(1, {430, 600}));
    h.release(h.at(1, {430, 600}));
    drainEvents();

    const auto first = h.page(0)->annotations();
    const auto second = h.page(1)->annotations();
    // Circle, line, ink and note remain; the square has left. A move that only copied it, or that
    // failed, would leave five here.
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 1u);

    const QString saved = h.dir.filePath("saved.pdf");
    ASSERT_TRUE(h.view->document()->writeToFile(saved));
    QString output;
    // An outside tool checks the structure of the file, so an error shared by this program's
    // writer and reader does not go unnoticed.
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", saved}, &output), 0) << output.toStdString();

    const auto reopened = PDFDocument::documentWithFile(saved);
    ASSERT_TRUE(reopened);
    // Looking up by type works because no page here has two annotations of one type; a second
    // would replace the first in the map.
    auto readBack = [](const std::shared_ptr<PDFPage>& page) {
        std::map<QString, std::shared_ptr<PDFAnnotation>> out;
        for (const auto& a : page->annotations())
            out[a->type()] = a;
        return out;
    };
    // A line's rectangle takes in its stroke when written; its end points are what it is.
    auto expectSame = [](const PDFAnnotation& back, const PDFAnnotation& made) {
        const auto* madeLine = dynamic_cast<const PDFAnnotationLine*>(&made);
        const auto* backLine = dynamic_cast<const PDFAnnotationLine*>(&back);
        if (!madeLine) {
            zvtest::expectRect(back.bounds(), made.bounds(), 1.0);
            return;
        }
        ASSERT_TRUE(backLine);
        for (auto point : {&PDFAnnotationLine::startPoint, &PDFAnnotationLine::endPoint}) {
            // End points are stored relative to the rectangle's origin, so the origin is added
            // back. If the box grows from (100, 400) to (99, 399), the start goes from (0, 0) to
            // (1, 1) and the sum is still (100, 400).
            const QPointF a = (madeLine->*point)() + made.bounds().topLeft();
            const QPointF b = (backLine->*point)() + back.bounds().topLeft();
            EXPECT_NEAR(a.x(), b.x(), 0.5);
            EXPECT_NEAR(a.y(), b.y(), 0.5);
        }
    };
    const auto firstBack = readBack(reopened->pageAtIndex(0));
    const auto secondBack = readBack(reopened->pageAtIndex(1));
    for (const auto& a : first) {
        SCOPED_TRACE(a->type().toStdString());
        // Has to come before at(), which throws for a type that was not read back.
        ASSERT_TRUE(firstBack.count(a->type()));
        expectSame(*firstBack.at(a->type()), *a);
    }
    ASSERT_TRUE(secondBack.count("Square"));
    expectSame(*secondBack.at("Square"), *second.front());
}
