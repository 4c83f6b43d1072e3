// The gestures that run from a press to its release: moving and resizing the selected
// annotation, the eraser and the area selection; and nudging with the arrow keys.
//
// Every step starts again from the state at the press, so the result depends only on where the
// pointer is, not on the path it took. Annotations change through the property edits of
// app/edits, which record each change for undo; the press's step holds all of them.

#include "engine/YPDFView.h"

#include "edits/ZVUndoSteps.h"
#include "engine/YPDFViewGesture.h"
#include "annotations/ZVAnnotationKinds.h"
#include "support/ZVEventHelpers.h"
#include "support/ZVGeometry.h"
#include "annotations/ZVInkAnnotation.h"
#include "annotations/ZVInkGeometry.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QCoreApplication>
#include <QCursor>

#include <cmath>

namespace {

// Annotations are never resized below this in either direction.
constexpr qreal kMinimumSize = 8.0;

qreal right(const QRectF& r)
{
    return r.x() + r.width();
}
qreal top(const QRectF& r)
{
    return r.y() + r.height();
}

QRectF grown(const QRectF& r, qreal by)
{
    return r.adjusted(-by, -by, by, by);
}

QPointF roundedPoint(QPointF p)
{
    return QPointF(std::round(p.x()), std::round(p.y()));
}

// One axis of a resize from the edge a handle holds (the far edge, or else the near one): that
// edge moves by `delta`, kept within [lo, hi]; the other edge stays where it was, and the span
// never falls below kMinimumSize.
void resizeAxis(qreal& origin, qreal& span, qreal delta, bool farEdge, bool nearEdge, qreal lo, qreal hi)
{
    if (farEdge) {
        span += delta;
        if (origin + span > hi)
            span = hi - origin;
        if (span < kMinimumSize)
            span = kMinimumSize;
    } else if (nearEdge) {
        origin += delta;
        span -= delta;
        if (origin < lo) {
            span = (origin + span) - lo;
            origin = lo;
        }
        if (span < kMinimumSize) {
            origin = origin + span - kMinimumSize;
            span = kMinimumSize;
        }
    }
}

} // namespace

// ---- Moving and resizing ----------------------------------------------------------------------

void YPDFView::beginDragAnnotation()
{
    YPDFViewGesture& g = *m_gesture;
    const auto annotation = selectedAnn();
    if (!annotation) {
        beginSwallow(false);
        return;
    }
    g.kind = YPDFViewGesture::Kind::DragAnnotation;
    g.annotation = annotation;
    g.oldBounds = annotation->bounds();
    const auto* line = dynamic_cast<const PDFAnnotationLine*>(annotation.get());
    g.isLine = line != nullptr;
    g.inkWithEmptyBounds = YExtensions::isInk(*annotation) && g.oldBounds.isEmpty();
    const auto page = pageForPoint(g.pressPoint, true);
    g.p0 = page ? PDFView::convertPointToPage(g.pressPoint, page.get()) : g.pagePoint;
    g.handle = YExtensions::resizeHandleForPoint(*annotation, g.p0, scaleFactor());
    if (g.handle != ZVResizeHandleNone)
        setNeedsDisplayForAnnotation(annotation);
    g.grip = g.p0 - g.oldBounds.topLeft();
    if (line) {
        g.oldStart = roundedPoint(line->startPoint() + g.oldBounds.topLeft());
        g.oldEnd = roundedPoint(line->endPoint() + g.oldBounds.topLeft());
    }
    std::optional<QCursor> cursor;
    if (g.handle != ZVResizeHandleNone) {
        const auto annotationPage = annotation->page();
        cursor = cursorForResizeHandle(g.handle, annotationPage ? annotationPage->rotation() : 0);
    }
    pushCursor(cursor.value_or(QCursor(Qt::ClosedHandCursor)));
    g.lastDragPoint = g.pressPoint;
    g.previousDragPoint = g.pressPoint;
    // Keeps the annotation following (and the view scrolling) while the pointer rests outside.
    g.periodic.start();
}

void YPDFView::dragAnnotationStep(QPointF viewPoint, bool periodic)
{
    YPDFViewGesture& g = *m_gesture;
    if (g.kind != YPDFViewGesture::Kind::DragAnnotation)
        return;
    const auto annotation = g.annotation.lock();
    if (!annotation)
        return;
    if (g.handle != ZVResizeHandleNone && g.isLine) {
        doResizeLineAnnotation(viewPoint, g.p0, g.oldStart, g.oldEnd, g.handle);
    } else if (g.handle != ZVResizeHandleNone) {
        doResizeAnnotation(viewPoint, g.p0, g.oldBounds, g.handle);
    } else if (g.inkWithEmptyBounds) {
        if (periodic)
            return;
        const auto page = annotation->page();
        auto* ink = dynamic_cast<PDFAnnotationInk*>(annotation.get());
        if (!page || !ink)
            return;
        // The strokes follow the pointer in page space (y grows upwards there).
        const QPointF delta = PDFView::convertPointToPage(g.lastDragPoint, page.get())
                              - PDFView::convertPointToPage(g.previousDragPoint, page.get());
        propertyEdits().change(annotation, [&](PDFAnnotation&) { YExtensions::moveByOffset(*ink, delta); });
        annotationsChangedOnPage(page);
    } else {
        doMoveAnnotation(viewPoint, g.grip);
    }
    // The property changes name their step "Edit Note"; the undo item says what the drag did.
    const char* name = g.madeByPress ? "Add Note" : g.handle != ZVResizeHandleNone ? "Resize" : "Move";
    ZVUndoSteps::renameOpenStep(undoManager(), QCoreApplication::translate("YPDFView", name));
}

void YPDFView::doMoveAnnotation(QPointF viewPoint, QPointF offset)
{
    const auto annotation = m_gesture->annotation.lock();
    if (!annotation)
        return;
    autoscroll(viewPoint.toPoint());
    const auto page = pageForPoint(viewPoint, true);
    if (!page)
        return;
    if (annotation->page() != page)
        moveAnnotation(annotation, page);
    const QPointF q = PDFView::convertPointToPage(viewPoint, page.get());
    const QRectF moved(roundedPoint(q - offset), annotation->bounds().size());
    setSelectedAnnBounds(ZVConstrainRectToRect(moved, page->boundsForBox(displayBox())));
}

void YPDFView::doResizeAnnotation(QPointF viewPoint, QPointF fromPoint, const QRectF& oldBounds, ZVResizeHandle handle)
{
    const auto annotation = m_gesture->annotation.lock();
    const auto page = annotation ? annotation->page() : nullptr;
    if (!page)
        return;
    const QRectF box = page->boundsForBox(displayBox());
    const QPointF q = PDFView::convertPointToPage(viewPoint, page.get());
    const qreal dx = q.x() - fromPoint.x();
    const qreal dy = q.y() - fromPoint.y();

    ZVResizeHandle k = handle;
    if (oldBounds.width() == 0 && oldBounds.height() == 0) {
        // A shape made by this press grows towards the pointer, whichever way it goes.
        k = (dx >= 0 ? ZVResizeHandleMaxX : ZVResizeHandleMinX) | (dy <= 0 ? ZVResizeHandleMinY : ZVResizeHandleMaxY);
    } else {
        if ((k & ZVResizeHandleMinX) && (k & ZVResizeHandleMaxX))
            k &= ~(dx >= 0 ? ZVResizeHandleMinX : ZVResizeHandleMaxX);
        if ((k & ZVResizeHandleMinY) && (k & ZVResizeHandleMaxY))
            k &= ~(dy <= 0 ? ZVResizeHandleMaxY : ZVResizeHandleMinY);
    }

    // Resized where it is drawn: a look kept upright on a turned page lies off its bounds.
    const QRectF shown = annotation->shownBoundsFor(oldBounds);
    qreal x = shown.x(), y = shown.y(), w = shown.width(), h = shown.height();
    resizeAxis(x, w, dx, k & ZVResizeHandleMaxX, k & ZVResizeHandleMinX, box.x(), right(box));
    resizeAxis(y, h, dy, k & ZVResizeHandleMaxY, k & ZVResizeHandleMinY, box.y(), top(box));
    setSelectedAnnBounds(annotation->boundsForShownBounds(ZVIntegralRect(QRectF(x, y, w, h))));
}

void YPDFView::doResizeLineAnnotation(QPointF viewPoint, QPointF fromPoint, QPointF oldStart, QPointF oldEnd,
                                      ZVResizeHandle handle)
{
    const auto annotation = m_gesture->annotation.lock();
    auto* line = dynamic_cast<PDFAnnotationLine*>(annotation.get());
    const auto page = annotation ? annotation->page() : nullptr;
    if (!line || !page)
        return;
    const QRectF box = page->boundsForBox(displayBox());
    const QPointF d = PDFView::convertPointToPage(viewPoint, page.get()) - fromPoint;
    QPointF start = oldStart;
    QPointF end = oldEnd;
    QPointF& moved = (handle & ZVResizeHandleMinX) ? start : end;
    const QPointF clamped = ZVClampPointToRect(moved + d, box);
    moved = QPointF(std::floor(clamped.x()), std::floor(clamped.y()));

    qreal left = std::floor(std::min(start.x(), end.x()));
    qreal bottom = std::floor(std::min(start.y(), end.y()));
    qreal width = std::ceil(std::max(start.x(), end.x()) - left);
    qreal height = std::ceil(std::max(start.y(), end.y()) - bottom);
    if (width < kMinimumSize) {
        width = kMinimumSize;
        left = std::floor((start.x() + end.x() - kMinimumSize) / 2);
    }
    if (height < kMinimumSize) {
        height = kMinimumSize;
        bottom = std::floor((start.y() + end.y() - kMinimumSize) / 2);
    }
    const QPointF origin(left, bottom);
    propertyEdits().change(annotation, [&](PDFAnnotation&) {
        line->setStartPoint(start - origin);
        line->setEndPoint(end - origin);
    });
    setSelectedAnnBounds(QRectF(origin, QSizeF(width, height)));
}

void YPDFView::setSelectedAnnBounds(const QRectF& bounds)
{
    if (const auto annotation = selectedAnn())
        propertyEdits().change(annotation, [&](PDFAnnotation& a) { a.setBounds(bounds); });
}

// ---- Eraser -----------------------------------------------------------------------------------

void YPDFView::beginErase()
{
    // The press itself erases nothing: only a drag across annotations does.
    m_gesture->kind = YPDFViewGesture::Kind::Erase;
}

void YPDFView::eraseStep(QPointF viewPoint)
{
    const auto page = pageForPoint(viewPoint, true);
    if (!page)
        return;
    const QPointF q = PDFView::convertPointToPage(viewPoint, page.get());
    const auto annotations = YExtensions::validAnnotations(*page);
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        const auto& annotation = *it;
        if (YExtensions::isEditing(*annotation) || !YExtensions::hitTest(*annotation, q))
            continue;
        removeAnnotation(annotation);
        // Again: ending an editor on the way may have named the step after its text.
        ZVUndoSteps::name(undoManager(), QCoreApplication::translate("YPDFView", "Delete Annotation"));
        return; // the topmost one per drag event
    }
}

// ---- Area selection ---------------------------------------------------------------------------

bool YPDFView::beginSelectArea()
{
    YPDFViewGesture& g = *m_gesture;
    const auto doc = document();
    const auto page = pageForPoint(g.pressPoint, false);
    if (!page || !doc)
        return false;
    const int index = doc->indexForPage(page);
    if (index < 0)
        return false;
    const qreal zone = 4.0 / scaleFactor();
    if (hasAreaSelection() && m_selectionPageIndex != index) {
        const QRectF old = grown(m_selectionRect, zone);
        if (const auto oldPage = doc->pageAtIndex(m_selectionPageIndex))
            setNeedsDisplayInRectOfPage(old, oldPage.get());
        setNeedsDisplayInRectOfPage(old, page.get());
    }
    m_selectionPageIndex = index;
    const QPointF p = PDFView::convertPointToPage(g.pressPoint, page.get());

    const QRectF r = m_selectionRect;
    g.areaHadNoRect = r.isEmpty();
    g.areaMoves = false;
    g.areaHandle = ZVResizeHandleNone;
    if (!r.isEmpty() && (g.areaHandle = ZVResizeHandleForPoint(p, zone, r)) != ZVResizeHandleNone) {
        // resize from that handle
    } else if (!r.isEmpty() && r.contains(p)) {
        g.areaMoves = true;
    } else {
        if (!r.isNull())
            viewport()->update();
        m_selectionRect = QRectF(p, QSizeF(0, 0));
        g.areaHandle = ZVResizeHandleMaxX | ZVResizeHandleMinY;
    }
    g.areaStart = m_selectionRect;
    g.areaPressPoint = p;
    g.areaFirstDrag = true;
    g.kind = YPDFViewGesture::Kind::SelectArea;
    if (g.areaMoves) {
        pushCursor(QCursor(Qt::ClosedHandCursor));
    } else {
        pushCursor(cursorForResizeHandle(g.areaHandle, page->rotation()).value_or(QCursor(Qt::CrossCursor)));
        setNeedsDisplayInRectOfPage(grown(g.areaStart, zone), page.get());
    }
    return true;
}

void YPDFView::selectAreaStep(QPointF viewPoint, Qt::KeyboardModifiers modifiers)
{
    YPDFViewGesture& g = *m_gesture;
    const auto page = currentSelectionPage();
    if (!page)
        return;
    const QRectF box = page->boundsForBox(displayBox());
    const QPointF q = PDFView::convertPointToPage(viewPoint, page.get());
    const qreal dx = q.x() - g.areaPressPoint.x();
    const qreal dy = q.y() - g.areaPressPoint.y();
    const ZVResizeHandle k = g.areaHandle;
    qreal x = g.areaStart.x(), y = g.areaStart.y(), w = g.areaStart.width(), h = g.areaStart.height();

    if (g.areaMoves) {
        x += dx;
        y += dy;
    } else if (!(modifiers & Qt::ShiftModifier)) {
        // Dragging an edge across the opposite one turns the selection over.
        if (k & ZVResizeHandleMaxX) {
            w += dx;
        } else if (k & ZVResizeHandleMinX) {
            x += dx;
            w -= dx;
        }
        if (w < 0) {
            x += w;
            w = -w;
        }
        if (k & ZVResizeHandleMaxY) {
            h += dy;
        } else if (k & ZVResizeHandleMinY) {
            y += dy;
            h -= dy;
        }
        if (h < 0) {
            y += h;
            h = -h;
        }
    } else {
        // Shift keeps it square, growing away from the fixed corner and staying on the page.
        const qreal w2 = (k & ZVResizeHandleMinX) ? w - dx : (k & ZVResizeHandleMaxX) ? w + dx : w;
        const qreal h2 = (k & ZVResizeHandleMinY) ? h - dy : (k & ZVResizeHandleMaxY) ? h + dy : h;
        const bool horizontal = k & (ZVResizeHandleMinX | ZVResizeHandleMaxX);
        const bool vertical = k & (ZVResizeHandleMinY | ZVResizeHandleMaxY);
        qreal s = !horizontal ? std::abs(h2) : !vertical ? std::abs(w2) : std::max(std::abs(w2), std::abs(h2));
        const qreal r = x + w;
        const qreal t = y + h;
        if (k & ZVResizeHandleMinX)
            s = std::min(s, w2 >= 0 ? r - box.x() : right(box) - r);
        else
            s = std::min(s, w2 >= 0 ? right(box) - x : x - box.x());
        if (k & ZVResizeHandleMinY)
            s = std::min(s, h2 >= 0 ? t - box.y() : top(box) - t);
        else
            s = std::min(s, h2 >= 0 ? top(box) - y : y - box.y());
        s = std::max<qreal>(s, 0);
        if (k & ZVResizeHandleMinX)
            x = w2 >= 0 ? r - s : r;
        else if ((k & ZVResizeHandleMaxX) && w2 < 0)
            x = x - s;
        if (k & ZVResizeHandleMinY)
            y = h2 >= 0 ? t - s : t;
        else if ((k & ZVResizeHandleMaxY) && h2 < 0)
            y = y - s;
        w = h = s;
    }
    const QRectF result = ZVClampRectToRect(QRectF(x, y, w, h), box);

    const qreal zone = 4.0 / scaleFactor();
    if (g.areaFirstDrag && g.areaHadNoRect) {
        viewport()->update();
    } else {
        const QRectF dirty = grown(m_selectionRect, zone).united(grown(result, zone));
        for (const auto& visible : visiblePages())
            setNeedsDisplayInRectOfPage(dirty, visible.get());
    }
    g.areaFirstDrag = false;
    m_selectionRect = result;
    NotificationCenter::defaultCenter().post(kPDFViewContentSelectionDidChangeNotification, this);
}

void YPDFView::endSelectArea()
{
    YPDFViewGesture& g = *m_gesture;
    if (m_selectionRect.isEmpty()) {
        clearAreaSelection();
        NotificationCenter::defaultCenter().post(kPDFViewContentSelectionDidChangeNotification, this);
        viewport()->update();
    } else if (!g.areaMoves) {
        if (const auto page = currentSelectionPage())
            setNeedsDisplayInRectOfPage(grown(m_selectionRect, 4.0 / scaleFactor()), page.get());
    }
}

// ---- Nudging ----------------------------------------------------------------------------------

void YPDFView::moveSelectedAnnotationForKey(char16_t arrow, qreal amount)
{
    const auto annotation = selectedAnn();
    const auto page = annotation ? annotation->page() : nullptr;
    if (!page || !YExtensions::isMovable(*annotation))
        return;
    QPointF onScreen;
    switch (arrow) {
    case YExtensions::ZVUpArrowFunctionKey:
        onScreen = {0, -1};
        break;
    case YExtensions::ZVDownArrowFunctionKey:
        onScreen = {0, 1};
        break;
    case YExtensions::ZVLeftArrowFunctionKey:
        onScreen = {-1, 0};
        break;
    case YExtensions::ZVRightArrowFunctionKey:
        onScreen = {1, 0};
        break;
    default:
        return;
    }
    // The screen direction on the page as it is shown (turned pages included).
    const QTransform toPage = pageToViewTransform(page.get()).inverted();
    QPointF direction = toPage.map(onScreen) - toPage.map(QPointF(0, 0));
    const qreal length = std::hypot(direction.x(), direction.y());
    if (!(length > 0))
        return;
    direction = QPointF(std::round(direction.x() / length), std::round(direction.y() / length)) * amount;
    const QRectF moved = annotation->bounds().translated(direction);
    propertyEdits().change(annotation, [&](PDFAnnotation& a) {
        a.setBounds(ZVConstrainRectToRect(moved, page->boundsForBox(displayBox())));
    });
}
