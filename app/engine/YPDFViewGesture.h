#pragma once

#include "support/ZVResizeHandle.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPointF>
#include <QRectF>
#include <QTimer>

#include <memory>

class PDFAnnotation;
class PDFPage;

// What the view remembers of a press until its release. A platform with modal mouse tracking
// would keep this on the stack of one loop; here every press, drag and release event (and the
// periodic timer that keeps a drag scrolling) moves the state along.
struct YPDFViewGesture {
    enum class Kind {
        None,
        // A press on a page whose outcome depends on whether the button is released or dragged
        // first (creating a shape, a drag over a highlight, ink started on an annotation).
        Deciding,
        DragScroll,
        // The rest of the press is ignored until the release.
        Swallow,
        DragAnnotation,
        Erase,
        SelectArea,
        // PDFView has the press (text selection, links).
        PassThrough,
        // A freehand stroke is being drawn.
        Ink,
    };

    Kind kind = Kind::None;
    bool undoGroupOpen = false;

    // The press.
    std::unique_ptr<QMouseEvent> press;
    QPointF pressPoint;
    Qt::KeyboardModifiers pressModifiers;
    int clickCount = 1;
    int area = 0; // PDFAreaOfInterest of the press
    std::weak_ptr<PDFPage> page;
    QPointF pagePoint;

    // Deciding: the annotation found under the press (null for none).
    std::shared_ptr<PDFAnnotation> found;

    // Cursor pushed for the gesture.
    bool cursorPushed = false;
    QCursor savedCursor;

    // Drag-scrolling: where the press was and what was visible then (document-view space).
    QRectF visibleAtPress;

    // Swallow: open the selected annotation's editor after the release.
    bool editOnRelease = false;

    // Moving and resizing the selected annotation; everything from the press.
    std::weak_ptr<PDFAnnotation> annotation;
    QRectF oldBounds;
    // The press made the annotation it drags out, so the step stays its addition.
    bool madeByPress = false;
    bool isLine = false;
    bool inkWithEmptyBounds = false;
    QPointF p0;
    ZVResizeHandle handle = 0;
    QPointF grip;
    QPointF oldStart;
    QPointF oldEnd;
    QPointF lastDragPoint;
    QPointF previousDragPoint;
    QTimer periodic;

    // Area selection.
    QRectF areaStart;
    ZVResizeHandle areaHandle = 0;
    bool areaMoves = false;
    bool areaHadNoRect = false;
    bool areaFirstDrag = true;
    QPointF areaPressPoint;
};
