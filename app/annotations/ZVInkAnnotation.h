#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class PDFAnnotationInk;

// An ink annotation's own geometry, over the strokes it keeps relative to its bounds origin.
// See ZVInkGeometry.h for the rules.
namespace YExtensions {

// The border's line width; 0 without a border.
qreal borderLineWidth(const PDFAnnotationInk& ink);

// Gives a new ink annotation its strokes: page-space paths moved into the annotation's space (by
// its bounds origin) and added in order. Make the annotation with ZVInkBoundsForPaths(paths) as
// its bounds first.
void addPagePaths(PDFAnnotationInk& ink, const QList<QPainterPath>& pagePaths);

QRectF enclosedBounds(const PDFAnnotationInk& ink);
bool hitTest(const PDFAnnotationInk& ink, QPointF pagePoint);
QRectF displayRectForBounds(const PDFAnnotationInk& ink, const QRectF& bounds, qreal lineWidth);
QRectF displayRect(const PDFAnnotationInk& ink);

// Moves the strokes (not the bounds) by `offset`, as while the annotation is dragged.
void moveByOffset(PDFAnnotationInk& ink, QPointF offset);

// Copies of the strokes in page space.
QList<QPainterPath> pagePaths(const PDFAnnotationInk& ink);
// For each stroke, the end points of its segments, in annotation space.
QList<QList<QPointF>> pointLists(const PDFAnnotationInk& ink);

// Ink is moved, never resized.
inline bool isResizable(const PDFAnnotationInk&)
{
    return false;
}

} // namespace YExtensions
