#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QPainter;

// Drawing of the annotation kinds the program draws itself: lines with their end shapes,
// circles, squares, ink strokes and the boxed note icon. Free text is in ZVFreeTextDrawing.h.
//
// Every function draws in page space: the painter's transform must map page space (y grows
// upwards) to the device, as PDFPage::transformForBox does. Each turns antialiasing on for its own
// drawing and leaves the painter's state as it found it.

// The outline of an annotation: its colour, width and dash. A colour that is invalid or fully
// transparent strokes nothing.
struct ZVStrokeStyle {
    QColor color;
    // 0 for lines and ink: the thinnest line the device can show. Circles and squares with a
    // width of 0 have no outline.
    qreal lineWidth = 1.0;
    // Lengths in points, drawn and skipped alternately; empty for a solid line.
    QList<qreal> dashPattern;
};

// A pen `lineWidth` wide in the colour, dashed by `dashPattern` (points).
QPen ZVStrokePen(const ZVStrokeStyle& style, Qt::PenCapStyle cap, Qt::PenJoinStyle join);

// A line from `start` to `end` with the end shapes of ZVLineEndings.h (styles by number), all
// stroked with the same width, colour and dash. Nothing when the two points are the same.
void ZVDrawLine(QPainter& painter, QPointF start, QPointF end, int startLineStyle, int endLineStyle,
                const ZVStrokeStyle& stroke);

enum class ZVShapeKind { Circle, Square };

// The ellipse or rectangle of `bounds`, filled with `interior` (invalid or transparent for none)
// and outlined inside the bounds, so a wide border never spills over them. Nothing when the
// bounds have no area.
void ZVDrawShape(QPainter& painter, ZVShapeKind kind, const QRectF& bounds, const QColor& interior,
                 const ZVStrokeStyle& stroke);

// The path of such a shape's outline: the bounds inset by half the line width (never past their
// middle).
QPainterPath ZVShapeOutlinePath(ZVShapeKind kind, const QRectF& bounds, qreal lineWidth);

// Ink strokes kept relative to `origin` (the annotation's bounds origin), with rounded joins;
// solid strokes get round caps, dashed ones butt caps so the gaps stay open.
void ZVDrawInkPaths(QPainter& painter, const QList<QPainterPath>& paths, QPointF origin, const ZVStrokeStyle& stroke);

// The side of the note icon, in points, whatever the note's bounds.
inline constexpr qreal ZVNoteIconSize = 18.0;

// A note as the page shows it: `enclosedBounds` filled white and framed in grey one device pixel
// (one point on a PDF device) wide inside its edge, and `icon` tinted with `tint` in the 18 x 18 square centred on `bounds`.
// A null icon leaves just the framed box; an invalid tint draws the icon as it is.
void ZVDrawNoteBox(QPainter& painter, const QRectF& bounds, const QRectF& enclosedBounds, const QColor& tint,
                   const QImage& icon);
