// Presses, drags, releases, pointer movement and keys under the current tool mode.
//
// A press is followed until its release through the gesture state (YPDFViewGesture.h). Where
// the outcome of a press depends on whether the button comes up or the pointer moves first,
// the press waits in the Deciding state for the next of those two events and then carries on
// as if it had known from the start; that event is then handled by the gesture it started.

#include "engine/YPDFView.h"
#include "engine/YPDFViewNotificationKeys.h"

#include "edits/ZVUndoSteps.h"
#include "engine/YPDFViewGesture.h"
#include "annotations/ZVAnnotationKindDrawing.h"
#include "annotations/ZVAnnotationKinds.h"
#include "graphics/ZVCursors.h"
#include "support/ZVEventHelpers.h"
#include "support/ZVGeometry.h"
#include "annotations/ZVInkSmoothing.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationLink.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <utility>

namespace {

// Half the side of the square around a press in which text makes the press select text.
constexpr qreal kTextDistance = 40.0;

// Path elements as a freehand stroke counts them: a curve is one element, not three.
int strokeElementCount(const QPainterPath& path)
{
    // QPainterPath stores a cubic curve as one CurveToElement followed by two CurveToDataElements.
    // Skipping the data elements makes a move and three curves, 10 raw elements, count as 4.
    int count = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type != QPainterPath::CurveToDataElement)
            ++count;
    }
    return count;
}

bool isReturnLike(char16_t c)
{
    return c == 0x03 || c == 0x0A || c == 0x0C || c == 0x0D;
}

bool isArrow(char16_t c)
{
    return c == YExtensions::ZVUpArrowFunctionKey || c == YExtensions::ZVDownArrowFunctionKey
           || c == YExtensions::ZVLeftArrowFunctionKey || c == YExtensions::ZVRightArrowFunctionKey;
}

} // namespace

// Deciding and Swallow count as tracking too, so an editor asked for during such a press waits for
// its release (see editAddedAnnotation).
bool YPDFView::isTrackingGesture() const
{
    return m_gesture && m_gesture->kind != YPDFViewGesture::Kind::None;
}

// ---- Press ------------------------------------------------------------------------------------

void YPDFView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go straight to PDFView and leave a left-button gesture in progress as it is.
    if (event->button() != Qt::LeftButton) {
        PDFView::mousePressEvent(event);
        return;
    }
    // A release we never saw (the pointer was grabbed elsewhere) ends the last gesture here.
    if (isTrackingGesture())
        endGesture();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    event->accept();

    YPDFViewGesture& g = *m_gesture;
    // Qt's event lives only as long as this handler, but a press that waits in Deciding is handed
    // to PDFView from a later move or release, so a copy is kept.
    g.press.reset(event->clone());
    g.pressPoint = event->position();
    g.pressModifiers = YExtensions::standardModifierFlags(*event);
    g.clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    g.area = areaOfInterestForMouse(event);
    g.found.reset();
    // Everything one press does, up to its release, is one undo step.
    g.undoGroupOpen = ZVUndoSteps::open(undoManager());

    // With no document, or a locked one, no tool applies: PDFView gets the whole press, and its
    // release follows through PassThrough.
    const auto doc = document();
    if (!doc || doc->isLocked()) {
        passPressToPDFView();
        return;
    }
    const auto page = pageForPoint(g.pressPoint, true);
    g.page = page;
    g.pagePoint = page ? convertPointToPage(g.pressPoint, page.get()) : QPointF();

    // Tested before the tool mode, so a press outside the pages scrolls whatever tool is chosen.
    if (g.area == kPDFNoArea) {
        beginDragToScroll();
        return;
    }
    switch (toolMode()) {
    case PDFToolModeHand:
        clearSelection();
        if (g.area & kPDFLinkArea)
            passPressToPDFView();
        else
            beginDragToScroll();
        return;
    case PDFToolModeSelectArea:
        clearSelection();
        // A refused area selection still has to own the press; swallowing it keeps the following
        // drag and release from doing anything else.
        if (!beginSelectArea())
            beginSwallow(false);
        return;
    case PDFToolModeEraser:
        beginErase();
        return;
    default:
        break;
    }
    // False means either that no annotation was hit or that the answer is not known yet. The kind
    // tells the two apart and must be checked before the press goes on.
    const bool hit = hitAnnotationWithEvent(event);
    if (g.kind == YPDFViewGesture::Kind::Deciding)
        return; // the next drag or release decides
    continuePress(hit);
}

// Qt sends this event in place of the second press, so without forwarding it that press would
// start no gesture and clickCount would stay 1.
void YPDFView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click.
    mousePressEvent(event);
}

// Tells whether a press here may make an annotation with bounds. Markup and ink are excluded
// because they are made at the release, from the text selection and the pending stroke. The point
// must also lie inside the page box on display.
bool YPDFView::creationAllowedAt(const PDFPage* page, QPointF pagePoint) const
{
    const PDFToolMode mode = toolMode();
    return page && isAnnToolMode(mode) && !PDFToolModeIsMarkupTool(mode) && mode != PDFToolModeInk
           && page->boundsForBox(displayBox()).contains(pagePoint);
}

std::shared_ptr<PDFAnnotation> YPDFView::annotationAtPoint(const std::shared_ptr<PDFPage>& page,
                                                           QPointF pagePoint) const
{
    if (!page)
        return nullptr;
    // The first match in list order wins where annotations overlap. One that is being edited is
    // passed over, so a press on it can find what lies beneath.
    for (const auto& annotation : YExtensions::validAnnotations(*page)) {
        if (YExtensions::isEditing(*annotation) || annotation->isHiddenInFile())
            continue;
        // Notes are hit where they are drawn, like every other kind: their bounds are in the same
        // page space as the pointer, whatever the crop box.
        if (YExtensions::hitTest(*annotation, pagePoint))
            return annotation;
    }
    return nullptr;
}

// First half of a press: finds what is under it and stores that in g.found. It then either leaves
// the gesture in Deciding for the next event or finishes at once as a click would.
bool YPDFView::hitAnnotationWithEvent(QMouseEvent*)
{
    YPDFViewGesture& g = *m_gesture;
    const auto page = g.page.lock();
    const auto selected = selectedAnn();
    std::shared_ptr<PDFAnnotation> found;
    // The selected annotation's resize handles come before a plain hit test, so a handle can be
    // grabbed even where another annotation lies under it.
    if (selected && page && selected->page() == page && YExtensions::isResizable(*selected)
        && YExtensions::resizeHandleForPoint(*selected, g.pagePoint, scaleFactor()) != ZVResizeHandleNone)
        found = selected;
    else
        found = annotationAtPoint(page, g.pagePoint);
    g.found = found;

    if (page) {
        // Three presses mean different things as click and as drag. On an empty spot with the
        // circle tool, a click only deselects while a drag makes a circle. On a highlight, a click
        // selects it while a drag selects text. With the ink tool on an unselected annotation, a
        // click selects it while a drag draws.
        const bool outcomeWaitsForNextEvent = (!found && creationAllowedAt(page.get(), g.pagePoint))
                                              || (found && YExtensions::isMarkup(*found))
                                              || (toolMode() == PDFToolModeInk && found && found != selected);
        if (outcomeWaitsForNextEvent) {
            g.kind = YPDFViewGesture::Kind::Deciding;
            return false;
        }
    }
    return finishHitAnnotation(false);
}

// Settles which annotation the press is about, making a new one where the tool allows it, and
// selects it. Returns false when there is none, which continuePress takes as a press on the bare
// page. It must run once per press, since it may add an annotation.
bool YPDFView::finishHitAnnotation(bool isDrag)
{
    YPDFViewGesture& g = *m_gesture;
    const auto page = g.page.lock();
    const PDFToolMode mode = toolMode();
    const auto selected = selectedAnn();
    std::shared_ptr<PDFAnnotation> found = g.found;

    if (page) {
        if (!found && creationAllowedAt(page.get(), g.pagePoint)) {
            // Notes and text boxes are made by a click or a drag; lines, circles and squares need
            // a drag, so a stray click leaves no shape of zero size.
            if (mode == PDFToolModeText || mode == PDFToolModeFreeText || isDrag) {
                // While the selected annotation is being edited, a press outside it makes nothing
                // new; found stays null and the selection is cleared below.
                if (!(selected && YExtensions::isEditing(*selected))) {
                    found = addAnnotationWithType(annTypeForToolMode(mode), page, QRectF(g.pagePoint, QSizeF(0, 0)));
                    // addAnnotationWithType may return null, and then the press made nothing and
                    // the flag stays false.
                    g.madeByPress = bool(found);
                    if (found && !isDrag) {
                        if (auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(found.get()))
                            YExtensions::adjustBoundsIfNeeded(*freeText);
                    }
                }
            }
        } else {
            if (found && YExtensions::isMarkup(*found) && isDrag)
                found.reset(); // a drag over a highlight selects text
            if (mode == PDFToolModeInk && found && found != selected && isDrag)
                found.reset(); // a drag that starts on another annotation draws ink
        }
    }
    // Null is passed on as well: a press that found nothing, or whose find was dropped above
    // because it was a drag, clears the selection.
    if (found != selectedAnn())
        setSelectedAnn(found);
    g.found = found;
    return bool(found);
}

// Resumes a waiting press, now known to be a click or a drag. The caller's switch runs after this
// and sees the new kind, so the event that settled the matter also counts as the first event of
// the gesture it started.
void YPDFView::decideClickOrDrag(bool isDrag)
{
    m_gesture->kind = YPDFViewGesture::Kind::None;
    continuePress(finishHitAnnotation(isDrag));
}

// Second half of a press: picks the gesture that will own the following moves and release.
// answeredYes is the result of finishHitAnnotation and means that an annotation was found or made.
void YPDFView::continuePress(bool answeredYes)
{
    YPDFViewGesture& g = *m_gesture;
    const auto page = g.page.lock();
    const PDFToolMode mode = toolMode();

    if (answeredYes) {
        const auto selected = selectedAnn();
        // The double click is tested before movability, or the second press on a movable note
        // would start a drag instead of opening its editor. Movement before the release is
        // ignored, and the release opens the editor.
        if (selected && g.clickCount == 2 && YExtensions::isEditable(*selected))
            beginSwallow(true);
        else if (selected && YExtensions::isMovable(*selected))
            beginDragAnnotation();
        else
            passPressToPDFView(); // text selection may start on a highlight
        return;
    }
    // Reached only when no annotation took the press, so an annotation lying over the bookmark
    // indicator wins.
    if (page && hitBookmarkIndicatorWithPoint(g.pagePoint, page)) {
        beginSwallow(false);
        return;
    }
    if (page && mode == PDFToolModeInk) {
        newPendingInkPath(g.pressPoint, page);
        return;
    }
    setSelectedAnn(nullptr);
    // Outside the tools that make shapes, text boxes or notes, a plain press far from text drags
    // the page. The area is compared for equality, not tested as a bit, so a spot that also
    // carries another flag, such as a link, goes to PDFView, as does a press with a modifier held.
    if (!isAnnToolMode(mode) || PDFToolModeIsMarkupTool(mode)) {
        if (page && g.pressModifiers == Qt::NoModifier && g.area == kPDFPageArea
            && noTextNear(page.get(), g.pagePoint)) {
            beginDragToScroll();
            return;
        }
    }
    passPressToPDFView();
}

// Looks for characters in a square centred on the point, in page units: for (100, 200) it runs
// from (60, 160) to (140, 240). A null page counts as having no text. getCursorForEvent asks the
// same question, so the hand cursor matches what a press would do.
bool YPDFView::noTextNear(const PDFPage* page, QPointF pagePoint) const
{
    if (!page)
        return true;
    const QRectF square(pagePoint.x() - kTextDistance, pagePoint.y() - kTextDistance, 2 * kTextDistance,
                        2 * kTextDistance);
    return !page->selectionForRect(square).hasCharacters();
}

// Replays the stored press rather than the current event, so a text selection decided on by a
// later move still starts where the button went down.
void YPDFView::passPressToPDFView()
{
    YPDFViewGesture& g = *m_gesture;
    g.kind = YPDFViewGesture::Kind::PassThrough;
    if (g.press)
        PDFView::mousePressEvent(g.press.get());
}

void YPDFView::beginDragToScroll()
{
    YPDFViewGesture& g = *m_gesture;
    g.kind = YPDFViewGesture::Kind::DragScroll;
    // Each move scrolls relative to this rectangle, so it must stay unchanged for the whole drag.
    g.visibleAtPress = documentVisibleRect();
    pushCursor(QCursor(Qt::ClosedHandCursor));
}

void YPDFView::beginSwallow(bool editOnRelease)
{
    m_gesture->kind = YPDFViewGesture::Kind::Swallow;
    m_gesture->editOnRelease = editOnRelease;
}

// Starts a stroke with a single move element. The line width is read from the settings once, here;
// later points reuse the stored width, so a change of the setting does not alter a stroke under
// way.
void YPDFView::newPendingInkPath(QPointF viewPoint, const std::shared_ptr<PDFPage>& page)
{
    QPainterPath path;
    path.moveTo(PDFView::convertPointToPage(viewPoint, page.get()));
    setSelectedAnn(nullptr);
    const qreal width = UserDefaults::standard().doubleValue(QString::fromLatin1(ZVAnnInkLineWidthKey));
    setPendingInk(path, page, width);
    m_gesture->kind = YPDFViewGesture::Kind::Ink;
}

// ---- Drag -------------------------------------------------------------------------------------

void YPDFView::mouseMoveEvent(QMouseEvent* event)
{
    YPDFViewGesture& g = *m_gesture;
    const QPointF point = event->position();
    // With the left button up, or no gesture running, movement only updates the cursor. A gesture
    // whose release never arrived is therefore not carried on by a bare move; the next press ends
    // it.
    if (!(event->buttons() & Qt::LeftButton) || g.kind == YPDFViewGesture::Kind::None) {
        if (const auto cursor = getCursorForEvent(point, YExtensions::standardModifierFlags(*event))) {
            viewport()->setCursor(*cursor);
            event->accept();
            return;
        }
        PDFView::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // No minimum distance applies: the first move with the button held makes the press a drag.
    if (g.kind == YPDFViewGesture::Kind::Deciding)
        decideClickOrDrag(true);

    switch (g.kind) {
    case YPDFViewGesture::Kind::DragScroll:
        // The offset is the press point minus the pointer, so the page follows the hand: pressed
        // at (200, 300) and now at (200, 260), the rectangle shifts by (0, 40). Measuring from the
        // press keeps errors from adding up over many moves.
        scrollRectToVisible(g.visibleAtPress.translated(g.pressPoint - point));
        break;
    case YPDFViewGesture::Kind::DragAnnotation:
        g.previousDragPoint = g.lastDragPoint;
        g.lastDragPoint = point;
        dragAnnotationStep(point, false);
        break;
    case YPDFViewGesture::Kind::Erase:
        eraseStep(point);
        break;
    case YPDFViewGesture::Kind::SelectArea:
        selectAreaStep(point, YExtensions::standardModifierFlags(*event));
        break;
    case YPDFViewGesture::Kind::PassThrough:
        PDFView::mouseMoveEvent(event);
        break;
    case YPDFViewGesture::Kind::Ink: {
        const auto page = pageForPoint(point, true);
        // A position with no page adds no point; the stroke carries on with the next one that has
        // a page.
        if (!page)
            break;
        QPainterPath path = pendingInkPath();
        YExtensions::addPoint(PDFView::convertPointToPage(point, page.get()), path);
        setPendingInk(path, pendingInkPage(), m_pendingInkLineWidth);
        if (const auto inkPage = pendingInkPage())
            setNeedsDisplayForPage(inkPage.get());
        NotificationCenter::defaultCenter().post(kPDFViewPendingAnnInkDidChangeNotification, this,
                                                 PDFViewPendingInkInfo{page}.toUserInfo());
        break;
    }
    case YPDFViewGesture::Kind::None:
    case YPDFViewGesture::Kind::Deciding:
    case YPDFViewGesture::Kind::Swallow:
        break;
    }
}

// ---- Release ----------------------------------------------------------------------------------

void YPDFView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        PDFView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    YPDFViewGesture& g = *m_gesture;
    const QPointF point = event->position();
    const Qt::KeyboardModifiers modifiers = YExtensions::standardModifierFlags(*event);
    // No move came, so the press was a click. It is carried out now and the switch below ends it
    // with this same release; if it went to PDFView, PDFView gets the press and its release as a
    // pair.
    if (g.kind == YPDFViewGesture::Kind::Deciding)
        decideClickOrDrag(false);

    switch (g.kind) {
    case YPDFViewGesture::Kind::DragScroll:
        popCursorAndUpdateLater(point, modifiers);
        break;
    case YPDFViewGesture::Kind::Swallow:
        if (g.editOnRelease)
            editSelectedAnnotation();
        break;
    case YPDFViewGesture::Kind::DragAnnotation:
        g.periodic.stop();
        popCursorAndUpdateLater(g.pressPoint, g.pressModifiers);
        break;
    case YPDFViewGesture::Kind::Erase:
        break;
    case YPDFViewGesture::Kind::SelectArea:
        endSelectArea();
        popCursorAndUpdateLater(point, modifiers);
        break;
    case YPDFViewGesture::Kind::Ink: {
        const auto page = pageForPoint(point, true);
        // A stroke of fewer than four elements, such as a click with its single move element,
        // leaves no annotation. The empty rectangle is fine because ink bounds are computed from
        // the path. The pending path must be cleared only afterwards, as addAnnotationWithType
        // builds the annotation from it.
        if (strokeElementCount(pendingInkPath()) >= 4)
            addAnnotationWithType(PDFAnnotationSubtypeInk, page, QRectF());
        clearPendingInk();
        break;
    }
    case YPDFViewGesture::Kind::None:
    case YPDFViewGesture::Kind::Deciding:
    case YPDFViewGesture::Kind::PassThrough:
        handleMouseUpAfterPassThrough(event);
        break;
    }
    // Comes last so that whatever the release added still falls inside the press's undo step.
    endGesture();
}

void YPDFView::handleMouseUpAfterPassThrough(QMouseEvent* event)
{
    // PDFView must see the release before the selection is read, so that it has finished its own
    // handling of the drag. The markup is then built from that text selection, which is why no
    // bounds are given.
    PDFView::mouseReleaseEvent(event);
    const PDFToolMode mode = toolMode();
    if (!PDFToolModeIsMarkupTool(mode))
        return;
    const auto selection = currentSelection();
    if (!selection || !selection->hasCharacters())
        return;
    // In a markup tool every text selection becomes markup as soon as the button comes up.
    addAnnotationWithType(annTypeForToolMode(mode), pageForPoint(event->position(), true), QRectF());
    setSelectedAnn(nullptr);
}

// Ends the gesture without the work of a release: a half-drawn stroke is dropped instead of
// becoming an annotation. Does nothing when no gesture is running.
void YPDFView::cancelGesture()
{
    if (!isTrackingGesture())
        return;
    if (m_gesture->kind == YPDFViewGesture::Kind::Ink)
        clearPendingInk();
    endGesture();
}

// Shared end of a release, a cancelled gesture and a press whose release was lost. Calling it
// again is harmless: the timer is already stopped, no cursor is pushed and the undo flag is false.
void YPDFView::endGesture()
{
    if (!m_gesture)
        return;
    YPDFViewGesture& g = *m_gesture;
    g.periodic.stop();
    popCursor();
    // The flag is copied and cleared before the group is closed, so a call that comes back here
    // meanwhile cannot close it twice.
    const bool closeGroup = g.undoGroupOpen;
    g.undoGroupOpen = false;
    g.kind = YPDFViewGesture::Kind::None;
    g.press.reset();
    g.found.reset();
    g.annotation.reset();
    g.editOnRelease = false;
    g.madeByPress = false;
    if (closeGroup)
        ZVUndoSteps::close(undoManager());
    // The note or text box the press made and dragged out gets its editor now, after the
    // release has been handled.
    if (auto made = std::exchange(m_annToEditAfterGesture, {}).lock()) {
        // The call runs later from the main queue, when the view or the annotation may be gone.
        // Neither is kept alive: the view pointer is tested, and editAddedAnnotation returns on a
        // null annotation.
        const QPointer<YPDFView> self(this);
        MainQueue::async(
            [self, weak = std::weak_ptr<PDFAnnotation>(made)] {
                if (self)
                    self->editAddedAnnotation(weak.lock());
            },
            this);
    }
}

// ---- Cursors ----------------------------------------------------------------------------------

void YPDFView::pushCursor(const QCursor& cursor)
{
    YPDFViewGesture& g = *m_gesture;
    // Only the first push saves the viewport's cursor. A second one in the same gesture just
    // replaces the shape, so popCursor still restores what was there before the press.
    if (!g.cursorPushed) {
        g.savedCursor = viewport()->cursor();
        g.cursorPushed = true;
    }
    viewport()->setCursor(cursor);
}

void YPDFView::popCursor()
{
    YPDFViewGesture& g = *m_gesture;
    if (g.cursorPushed) {
        viewport()->setCursor(g.savedCursor);
        g.cursorPushed = false;
    }
}

// The new cursor is chosen later because the release calls this before endGesture, while the
// gesture still counts as running. If another press has begun by then, its cursor is left alone.
void YPDFView::popCursorAndUpdateLater(QPointF viewPoint, Qt::KeyboardModifiers modifiers)
{
    popCursor();
    const QPointer<YPDFView> self(this);
    MainQueue::async(
        [self, viewPoint, modifiers] {
            if (!self || self->isTrackingGesture())
                return;
            if (const auto cursor = self->getCursorForEvent(viewPoint, modifiers))
                self->viewport()->setCursor(*cursor);
        },
        this);
}

void YPDFView::doUpdateCursor()
{
    const QPointF point = mouseLocation();
    // Neither button argument names a button, so mouseMoveEvent takes its pointer-only branch and
    // this made-up move cannot advance or decide a gesture.
    QMouseEvent moved(QEvent::MouseMove, point, viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                      QGuiApplication::queryKeyboardModifiers());
    mouseMoveEvent(&moved);
}

void YPDFView::clickLinkAnnotationWithEvent(QMouseEvent*)
{
    const auto link = std::dynamic_pointer_cast<PDFAnnotationLink>(selectedAnn());
    if (!link)
        return;
    // A destination inside the document takes precedence over an address; a link with neither does
    // nothing.
    if (const auto destination = link->destination())
        goToDestination(*destination);
    else if (!link->url().isEmpty())
        // The way a clicked link opens its address: the delegate may take it, and only web and
        // mail addresses leave the program.
        performAction(std::make_shared<PDFActionURL>(link->url()));
}

// Returns the cursor that announces what a press at this point would do, so its tests have to stay
// in step with mousePressEvent and continuePress. No value means the view has no opinion:
// mouseMoveEvent then leaves the move to PDFView.
std::optional<QCursor> YPDFView::getCursorForEvent(QPointF viewPoint, Qt::KeyboardModifiers modifiers) const
{
    const auto doc = document();
    if (!doc || doc->isLocked())
        return std::nullopt;
    if (modifiers & Qt::ControlModifier)
        return QCursor(Qt::ArrowCursor);
    const auto page = pageForPoint(viewPoint, true);
    const QPointF q = page ? PDFView::convertPointToPage(viewPoint, page.get()) : QPointF();
    const PDFAreaOfInterest area = areaOfInterestForPoint(viewPoint);
    const PDFToolMode mode = toolMode();
    const int rotation = page ? page->rotation() : 0;

    if (mode == PDFToolModeSelect || isAnnToolMode(mode)) {
        const auto selected = selectedAnn();
        const bool selectedHere = selected && page && selected->page() == page;
        // Handles are tested before the body, in the same order as for a press, since near an edge
        // both can match.
        if (selectedHere && YExtensions::isResizable(*selected)) {
            const ZVResizeHandle handle = YExtensions::resizeHandleForPoint(*selected, q, scaleFactor());
            if (handle != ZVResizeHandleNone)
                return cursorForResizeHandle(handle, rotation);
        }
        if (area == kPDFNoArea)
            return QCursor(Qt::OpenHandCursor);
        if (selectedHere && YExtensions::isMovable(*selected) && YExtensions::hitTest(*selected, q))
            return QCursor(Qt::OpenHandCursor);
        // The counterpart of the drag-to-scroll test in continuePress. The text search comes last,
        // so it is skipped when the mode, area or modifiers already rule the hand out.
        if ((mode == PDFToolModeSelect || PDFToolModeIsMarkupTool(mode)) && area == kPDFPageArea
            && modifiers == Qt::NoModifier && noTextNear(page.get(), q))
            return QCursor(Qt::OpenHandCursor);
        if (isAnnToolMode(mode))
            return cursorForToolMode(mode);
        return std::nullopt;
    }
    switch (mode) {
    case PDFToolModeHand:
        return QCursor((area & kPDFLinkArea) ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    case PDFToolModeSelectArea: {
        if (area == kPDFNoArea)
            return QCursor(Qt::OpenHandCursor);
        if (hasAreaSelection() && !m_selectionRect.isEmpty()) {
            // Dividing by the scale keeps the grab distance constant on screen: 4 becomes 2 page
            // units at scale 2 and 8 at scale 0.5. When no handle is near, the lookup below yields
            // no cursor and the inside-or-outside choice decides.
            const ZVResizeHandle handle = ZVResizeHandleForPoint(q, 4.0 / scaleFactor(), m_selectionRect);
            if (const auto cursor = cursorForResizeHandle(handle, rotation))
                return cursor;
        }
        return QCursor(m_selectionRect.contains(q) ? Qt::OpenHandCursor : Qt::CrossCursor);
    }
    case PDFToolModeZoom:
        if (area == kPDFNoArea)
            return QCursor(Qt::OpenHandCursor);
        return (modifiers & Qt::ShiftModifier) ? ZVCursors::zoomOutCursor() : ZVCursors::zoomInCursor();
    default:
        return std::nullopt;
    }
}

std::optional<QCursor> YPDFView::cursorForResizeHandle(ZVResizeHandle handle, int rotation)
{
    // Handles are named in page space, so a quarter turn swaps what they look like on screen: at
    // 90 degrees the MaxX edge moves vertically, while at 180 the horizontal cursor is right
    // again.
    const bool upright = rotation % 180 == 0;
    switch (handle) {
    case ZVResizeHandleMinX:
    case ZVResizeHandleMaxX:
        return QCursor(upright ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    case ZVResizeHandleMinY:
    case ZVResizeHandleMaxY:
        return QCursor(upright ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    // A corner is the combination of its two edges. Opposite corners share a diagonal, and a
    // quarter turn exchanges the two diagonals.
    case ZVResizeHandleMinX | ZVResizeHandleMinY:
    case ZVResizeHandleMaxX | ZVResizeHandleMaxY:
        return upright ? ZVCursors::resizeDiagonal45Cursor() : ZVCursors::resizeDiagonal135Cursor();
    case ZVResizeHandleMaxX | ZVResizeHandleMinY:
    case ZVResizeHandleMinX | ZVResizeHandleMaxY:
        return upright ? ZVCursors::resizeDiagonal135Cursor() : ZVCursors::resizeDiagonal45Cursor();
    default:
        return std::nullopt;
    }
}

// ---- Keys -------------------------------------------------------------------------------------

void YPDFView::keyPressEvent(QKeyEvent* event)
{
    const char16_t c = YExtensions::firstCharacter(*event);
    const Qt::KeyboardModifiers modifiers = YExtensions::standardModifierFlags(*event);
    const PDFToolMode mode = toolMode();
    const auto selected = selectedAnn();
    // Return and the arrows act on an annotation only while one is selected in the select or an
    // annotation tool; otherwise PDFView gets the key.
    if (selected && (mode == PDFToolModeSelect || isAnnToolMode(mode))) {
        if (isReturnLike(c) && modifiers == Qt::NoModifier) {
            editSelectedAnnotation();
            event->accept();
            return;
        }
        // Modifiers must match exactly: an arrow moves by 1, with Shift by 10, and with other
        // combinations it goes to PDFView, as it does when the annotation cannot be moved.
        if (isArrow(c) && YExtensions::isMovable(*selected)
            && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            moveSelectedAnnotationForKey(c, modifiers == Qt::ShiftModifier ? 10.0 : 1.0);
            event->accept();
            return;
        }
    }
    PDFView::keyPressEvent(event);
}
