#pragma once

#include "graphics/ZVCursorImage.h"

#include <QCursor>
#include <QString>

// The program's own cursors, made from the named images drawn at start-up. Each is made on its
// first request and the same object is answered from then on.
class ZVCursors {
public:
    static const QCursor& zoomInCursor();
    static const QCursor& zoomOutCursor();
    static const QCursor& resizeDiagonal45Cursor();
    static const QCursor& resizeDiagonal135Cursor();
    static const QCursor& cameraCursor();
    static const QCursor& openHandBarCursor();
    static const QCursor& closedHandBarCursor();
    static const QCursor& textNoteCursor();
    static const QCursor& anchoredNoteCursor();
    static const QCursor& circleNoteCursor();
    static const QCursor& squareNoteCursor();
    static const QCursor& highlightNoteCursor();
    static const QCursor& underlineNoteCursor();
    static const QCursor& strikeOutNoteCursor();
    static const QCursor& lineNoteCursor();
    static const QCursor& inkNoteCursor();

    // The picture and hot spot of the cursor made from the named image; a null picture when the
    // name is not one of the cursor images or has not been drawn yet.
    static ZVCursorImage cursorImage(const QString& imageName);
    // The cursor made from the named image, kept for the rest of the run once made. Before the
    // image exists the answer is the arrow and nothing is kept, so a later request (after the
    // start-up drawing) gets the real cursor.
    static const QCursor& cursorNamed(const QString& imageName);
};
