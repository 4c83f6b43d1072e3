// The view's default handling of the pointer and the keyboard: text selection, links,
// scrolling keys, the context menu, and what lies under a point.

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFPageView.h"
#include "pdfkit/view/PDFView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>

namespace {

// Both edges of the rectangle count as inside. A link whose rectangle has no width or no height
// contains no point.
bool linkContains(const PDFLink& link, QPointF point)
{
    // Page-space rectangles grow upwards; QRectF::contains only needs them normalised.
    return link.bounds.normalized().contains(point);
}

} // namespace

// ---- What lies under a point ----------------------------------------------------------------

const std::vector<PDFLink>& PDFView::linksOfPage(const PDFPage* page) const
{
    // Links are read from a page once, on the first request, since pointer moves ask for them
    // again and again. The key is the page's bare address, so a relayout empties the cache before
    // another page can turn up at the same address. Use the returned reference before the cache
    // changes again.
    auto it = m_linkCache.find(page);
    if (it == m_linkCache.end())
        it = m_linkCache.insert(page, page->links());
    return it.value();
}

// Takes a point in view coordinates and answers null off the pages or where no link applies. Mouse
// press uses it to tell a link click from a selection, and release uses it to find the action to
// perform.
std::shared_ptr<PDFAction> PDFView::linkActionAt(QPointF viewPoint) const
{
    const auto page = pageForPoint(viewPoint, false);
    if (!page)
        return nullptr;
    const QPointF point = convertPointToPage(viewPoint, page.get());
    for (const PDFLink& link : linksOfPage(page.get())) {
        // A link without an action is passed over, so another link that overlaps it at the same
        // point can still answer.
        if (link.action && linkContains(link, point))
            return link.action;
    }
    return nullptr;
}

// Starts from the page flag and adds a flag for each kind of thing under the point, so the result
// can hold several at once: text inside a link gives page, text, link and annotation together. Off
// the pages it is kPDFNoArea alone.
PDFAreaOfInterest PDFView::areaOfInterestForPoint(QPointF viewPoint) const
{
    const auto page = pageForPoint(viewPoint, false);
    if (!page)
        return kPDFNoArea;
    PDFAreaOfInterest area = kPDFPageArea;
    const QPointF point = convertPointToPage(viewPoint, page.get());
    if (page->characterIndexAtPoint(point) >= 0)
        area |= kPDFTextArea;
    for (const PDFLink& link : linksOfPage(page.get())) {
        if (linkContains(link, point)) {
            // A link counts as an annotation too. One hit settles both flags, so the search stops
            // there.
            area |= kPDFLinkArea | kPDFAnnotationArea;
            break;
        }
    }
    // Annotations are searched on their own because those that are not links do not appear in the
    // loop above.
    for (const auto& annotation : page->annotations()) {
        if (annotation && annotation->bounds().normalized().contains(point)) {
            area |= kPDFAnnotationArea;
            break;
        }
    }
    return area;
}

PDFAreaOfInterest PDFView::areaOfInterestForMouse(const QMouseEvent* event) const
{
    return event ? areaOfInterestForPoint(event->position()) : kPDFNoArea;
}

void PDFView::updateCursor(QPointF viewPoint, Qt::KeyboardModifiers)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // While a selection is being dragged the I-beam stays whatever the pointer crosses, and no hit
    // testing is done.
    if (m_drag == Drag::Selecting) {
        shape = Qt::IBeamCursor;
    } else {
        const PDFAreaOfInterest area = areaOfInterestForPoint(viewPoint);
        // Link is tested before text, because the text of a link sets both flags and should show
        // the hand.
        if (area & kPDFLinkArea)
            shape = Qt::PointingHandCursor;
        else if (area & kPDFTextArea)
            shape = Qt::IBeamCursor;
    }
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

// ---- Selection ------------------------------------------------------------------------------

void PDFView::setCurrentSelection(const std::optional<PDFSelection>& selection, bool)
{
    std::optional<PDFSelection> next = selection;
    // An empty selection is stored as no selection, so code that finds m_selection set here need
    // not test for emptiness.
    if (next && next->isEmpty())
        next.reset();
    // Nothing is redrawn or posted when the selection stays the same: both absent, or both present
    // and equal. A drag calls this on every move, often with an unchanged result.
    if (next.has_value() == m_selection.has_value() && (!next || *next == *m_selection))
        return;
    m_selection = std::move(next);
    // Every page view is redrawn, since the old selection may have covered other pages than the
    // new one. The list can hold null entries.
    for (const auto& view : std::as_const(m_pageViews)) {
        if (view)
            view->update();
    }
    NotificationCenter::defaultCenter().post(PDFViewSelectionChangedNotification, this);
}

void PDFView::clearSelection()
{
    setCurrentSelection(std::nullopt);
}

void PDFView::selectAll()
{
    if (m_document)
        setCurrentSelection(m_document->selectionForEntireDocument());
    publishPrimarySelection();
}

// Fills the clipboard that a middle click pastes from, on platforms that have one; elsewhere
// supportsSelection() is false and nothing happens. It obeys the same copying permission as
// copy(), and empty text leaves the clipboard as it was.
void PDFView::publishPrimarySelection()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection() || !m_selection || !m_document || !m_document->allowsCopying())
        return;
    const QString text = m_selection->string();
    if (!text.isEmpty())
        clipboard->setText(text, QClipboard::Selection);
}

// Returns true only if text was put on the clipboard. With no selection, no document, no
// permission to copy or no text, the clipboard keeps what it had.
bool PDFView::copy()
{
    if (!m_selection || !m_document || !m_document->allowsCopying())
        return false;
    const QString text = m_selection->string();
    if (text.isEmpty())
        return false;
    QApplication::clipboard()->setText(text);
    return true;
}

// Builds the selection afresh from the anchor to the given point each time, rather than adding to
// the current one, so it shrinks again when the pointer moves back. The anchor page is held
// weakly: once it is gone, the selection is left alone.
void PDFView::extendSelectionTo(const std::shared_ptr<PDFPage>& page, QPointF pagePoint)
{
    const auto anchor = m_anchorPage.lock();
    if (!anchor || !page || !m_document)
        return;
    PDFSelection selection = m_document->selectionFromPage(anchor, m_anchorPoint, page, pagePoint);
    if (m_anchorSelection) {
        // After a double or triple click the selection grows by whole words or lines.
        selection.addSelection(*m_anchorSelection);
        // The unit under the pointer follows the click count: words after a double click, lines
        // from the third click on. Together with the unit first clicked, both ends of the
        // selection are whole.
        const PDFSelection unit =
            m_clickCount >= 3 ? page->selectionForLineAtPoint(pagePoint) : page->selectionForWordAtPoint(pagePoint);
        selection.addSelection(unit);
    }
    setCurrentSelection(selection);
}

// ---- Pointer --------------------------------------------------------------------------------

void PDFView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF point = event->position();
    const bool sameSpot = (point - m_lastClickPoint).manhattanLength() <= QApplication::startDragDistance();
    // Each press is timed from the one before it, not from the first, so a run of clicks goes on
    // as long as every gap is short and the pointer stays within the drag distance.
    if (m_lastClickTime.isValid() && m_lastClickTime.elapsed() <= QApplication::doubleClickInterval() && sameSpot)
        ++m_clickCount;
    else
        m_clickCount = 1;
    // Only ever raises the count. A fourth quick click may arrive as a double click too, and it
    // keeps its count of 4 and goes on selecting lines.
    if (event->type() == QEvent::MouseButtonDblClick)
        m_clickCount = std::max(m_clickCount, 2); // the platform's word for it, whatever came before
    m_lastClickTime.restart();
    m_lastClickPoint = point;
    m_pressPoint = point;
    event->accept();

    const auto page = pageForPoint(point, true);
    if (!page) {
        m_drag = Drag::None;
        return;
    }
    const QPointF pagePoint = convertPointToPage(point, page.get());
    const bool shift = event->modifiers() & Qt::ShiftModifier;

    // A press on a link only marks the drag state; the action waits for the release. Shift and
    // repeated clicks skip this, so they select even on top of a link.
    if (m_clickCount == 1 && !shift && linkActionAt(point)) {
        m_drag = Drag::Link;
        return;
    }
    m_drag = Drag::Selecting;
    // Shift extends from the anchor of the earlier click, which is left in place so that further
    // shift clicks pivot on the same point.
    if (shift && m_selection && m_anchorPage.lock()) {
        extendSelectionTo(page, pagePoint);
        return;
    }
    m_anchorPage = page;
    m_anchorPoint = pagePoint;
    m_anchorSelection.reset();
    if (m_clickCount >= 2) {
        PDFSelection unit =
            m_clickCount == 2 ? page->selectionForWordAtPoint(pagePoint) : page->selectionForLineAtPoint(pagePoint);
        // A double click on blank space gives an empty unit. The anchor selection then stays
        // unset, and a drag from there goes by exact points instead of words.
        if (!unit.isEmpty())
            m_anchorSelection = unit;
        setCurrentSelection(unit);
        return;
    }
    // A plain click drops the old selection; the anchor set above is where a drag will start the
    // new one.
    clearSelection();
}

void PDFView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Counted as a press: the click count says it is the second one.
    mousePressEvent(event);
}

void PDFView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    if (event->buttons() & Qt::LeftButton) {
        if (m_drag == Drag::Link && (point - m_pressPoint).manhattanLength() > QApplication::startDragDistance())
            m_drag = Drag::Selecting; // a drag that starts on a link selects its text
        if (m_drag == Drag::Selecting) {
            // Kept in a field because continueSelectionDrag() takes no argument and must be able
            // to repeat the step without a new mouse event.
            m_dragPoint = point;
            continueSelectionDrag();
            if (!viewport()->rect().contains(point.toPoint()))
                m_autoscrollTimer.start();
            else
                m_autoscrollTimer.stop();
        }
    }
    updateCursor(point, event->modifiers());
    event->accept();
}

void PDFView::continueSelectionDrag()
{
    // A lost button release shows up here: with no left button down, autoscrolling stops. If a
    // selection is still in progress, it is brought up to the last drag point all the same.
    if (m_drag != Drag::Selecting || !(QApplication::mouseButtons() & Qt::LeftButton)) {
        m_autoscrollTimer.stop();
        if (m_drag != Drag::Selecting)
            return;
    }
    // Scrolling comes first, so the point is converted against the new scroll position and the
    // selection takes in what has just come into view. The step grows with the distance: 12 pixels
    // past the bottom edge scrolls by 12.
    autoscroll(m_dragPoint.toPoint());
    if (const auto page = pageForPoint(m_dragPoint, true))
        extendSelectionTo(page, convertPointToPage(m_dragPoint, page.get()));
}

void PDFView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_autoscrollTimer.stop();
        if (m_drag == Drag::Link
            && (event->position() - m_pressPoint).manhattanLength() <= QApplication::startDragDistance()) {
            // Cleared before the action runs, because the action may change the page shown or call
            // into the delegate, and neither should find a drag still under way.
            m_drag = Drag::None;
            if (const auto action = linkActionAt(m_pressPoint))
                performAction(action);
        }
        // Once, when the selection is made, not on every step of the drag that makes it.
        if (m_drag == Drag::Selecting)
            publishPrimarySelection();
        m_drag = Drag::None;
        // Must follow the reset of m_drag, or the cursor would stay an I-beam.
        updateCursor(event->position(), event->modifiers());
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// Picks the behaviour by the action's actual type. A null action, an action of another type, a
// go-to without a destination and an unlisted name all do nothing.
void PDFView::performAction(const std::shared_ptr<PDFAction>& action)
{
    if (!action)
        return;
    if (const auto* goTo = dynamic_cast<const PDFActionGoTo*>(action.get())) {
        if (const auto destination = goTo->destination())
            goToDestination(*destination);
    } else if (const auto* link = dynamic_cast<const PDFActionURL*>(action.get())) {
        const QUrl url = link->url();
        // The delegate is asked before the scheme is looked at, so it sees every URL and can
        // handle those the view would not open. Returning true ends the matter.
        if (m_delegate && m_delegate->PDFViewWillClickOnLink(this, url))
            return;
        // Only web and mail links leave the program on their own; a file or script URL from
        // a document is never opened without the application asking for it.
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto"))
            QDesktopServices::openUrl(url);
    } else if (dynamic_cast<const PDFActionRemoteGoTo*>(action.get())) {
        if (m_delegate)
            m_delegate->PDFViewOpenPDF(this, action);
    } else if (const auto* named = dynamic_cast<const PDFActionNamed*>(action.get())) {
        const QString name = named->name();
        if (name == "NextPage")
            goToNextPage();
        else if (name == "PrevPage")
            goToPreviousPage();
        else if (name == "FirstPage")
            goToFirstPage();
        else if (name == "LastPage")
            goToLastPage();
        else if (name == "GoBack")
            goBack();
        else if (name == "GoForward")
            goForward();
    }
}

// ---- Keys and wheel -------------------------------------------------------------------------

void PDFView::scrollByPage(int direction)
{
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    bar->triggerAction(direction > 0 ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
    // An unmoved bar means the page's end was reached. Continuous modes have nothing further to do
    // there, as the bar spans the whole document.
    if (bar->value() != before || PDFDisplayModeIsContinuous(displayMode()))
        return;
    // Paged modes turn the page at the ends of the shown one.
    if (direction > 0 && canGoToNextPage()) {
        goToNextPage();
    } else if (direction < 0 && canGoToPreviousPage()) {
        goToPreviousPage();
        // Going backwards enters the previous page at its bottom, so reading carries on upwards.
        // The maximum is asked for after the turn because the range depends on the page shown.
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void PDFView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    const bool paged = !PDFDisplayModeIsContinuous(displayMode());
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int direction = event->key() == Qt::Key_Down ? 1 : -1;
        const int before = v->value();
        v->triggerAction(direction > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        // The arrow could not move the bar, so the shown page is at its end; scrollByPage() will
        // find the same and turn the page.
        if (paged && v->value() == before)
            scrollByPage(direction);
        break;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int direction = event->key() == Qt::Key_Right ? 1 : -1;
        // With no room to scroll sideways, left and right turn pages instead, in continuous modes
        // as well.
        if (h->maximum() > 0) {
            h->triggerAction(direction > 0 ? QAbstractSlider::SliderSingleStepAdd
                                           : QAbstractSlider::SliderSingleStepSub);
        } else {
            if (direction > 0)
                goToNextPage();
            else
                goToPreviousPage();
        }
        break;
    }
    case Qt::Key_PageDown:
        scrollByPage(1);
        break;
    case Qt::Key_PageUp:
        scrollByPage(-1);
        break;
    case Qt::Key_Space:
        scrollByPage(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
        break;
    case Qt::Key_Home:
        goToFirstPage();
        v->setValue(0);
        break;
    case Qt::Key_End:
        goToLastPage();
        // Read after goToLastPage(), since in paged modes the range belongs to the page then
        // shown.
        v->setValue(v->maximum());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PDFView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Qt reports 120 for one notch of a common wheel. Two notches scale by 1.1 × 1.1 = 1.21, a
        // trackpad's delta of 30 by about 1.024, and the same travel back undoes the zoom.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0) {
            m_autoScales = false;
            setScaleFactorAnchored(m_scaleFactor * std::pow(1.1, steps), event->position());
        }
        event->accept();
        return;
    }
    if (!PDFDisplayModeIsContinuous(displayMode()) && event->angleDelta().y() != 0) {
        // Paged modes: pushing on past the end of the shown page turns it, after a full notch
        // of travel at the edge so a trackpad's momentum does not flip several pages.
        QScrollBar* bar = verticalScrollBar();
        const int delta = event->angleDelta().y();
        // A negative delta moves towards the end of the page. A page that fits the view has equal
        // minimum and maximum, so it is at its edge in both directions.
        const bool atEdge = delta < 0 ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
        if (atEdge) {
            // Small deltas add up: three of -50 reach -150 and turn the page on the third, and the
            // surplus of 30 is dropped with the reset. Travel the other way cancels what has been
            // gathered.
            m_wheelAtEdge += delta;
            if (m_wheelAtEdge <= -120 && canGoToNextPage()) {
                m_wheelAtEdge = 0;
                goToNextPage();
            } else if (m_wheelAtEdge >= 120 && canGoToPreviousPage()) {
                m_wheelAtEdge = 0;
                goToPreviousPage();
                bar->setValue(bar->maximum());
            }
            event->accept();
            return;
        }
        // Scrolling within the page starts the count over, so only travel made at the edge goes
        // towards a turn.
        m_wheelAtEdge = 0;
    }
    QAbstractScrollArea::wheelEvent(event);
}

// ---- Context menu ---------------------------------------------------------------------------

QMenu* PDFView::menuForEvent(QMouseEvent*)
{
    // The caller deletes the menu. The view is its parent, so an undeleted one would live as long
    // as the view.
    auto* menu = new QMenu(this);
    QAction* copyAction = menu->addAction(tr("Copy"), this, [this] { copy(); });
    copyAction->setEnabled(m_selection && m_selection->hasCharacters());
    menu->addSeparator();
    menu->addAction(tr("Zoom In"), this, [this] { zoomIn(); })->setEnabled(canZoomIn());
    menu->addAction(tr("Zoom Out"), this, [this] { zoomOut(); })->setEnabled(canZoomOut());
    menu->addSeparator();
    menu->addAction(tr("Next Page"), this, [this] { goToNextPage(); })->setEnabled(canGoToNextPage());
    menu->addAction(tr("Previous Page"), this, [this] { goToPreviousPage(); })->setEnabled(canGoToPreviousPage());
    return menu;
}

void PDFView::contextMenuEvent(QContextMenuEvent* event)
{
    // menuForEvent() takes a mouse event, so a right-button press is made up from the position and
    // modifiers of this one. It lives on the stack and must not be kept.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(event->pos()), QPointF(event->globalPos()), Qt::RightButton,
                      Qt::RightButton, event->modifiers());
    QMenu* menu = menuForEvent(&press);
    if (menu) {
        menu->exec(event->globalPos());
        // exec() returns once the menu has closed, so it can be deleted here; otherwise one menu
        // would pile up under the view for each request.
        delete menu;
    }
    event->accept();
}
