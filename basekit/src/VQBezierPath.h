#pragma once

#include <QBrush>
#include <QList>
#include <QPainterPath>
#include <QPen>

class QPainter;

// A path with the stroke state that travels with it: line width and dash pattern, both in the
// path's own units (points). Stroked with the butt caps and mitred joins that the program's
// drawing code expects.
struct VQBezierPath {
    QPainterPath path;
    qreal lineWidth = 1.0;
    QList<qreal> dashPattern; // painted, gap, painted, ...; empty for a solid line
    qreal dashPhase = 0;

    VQBezierPath() = default;
    explicit VQBezierPath(const QPainterPath& path, qreal lineWidth = 1.0)
        : path(path)
        , lineWidth(lineWidth)
    {
    }

    void setDashPattern(const QList<qreal>& pattern, qreal phase = 0)
    {
        dashPattern = pattern;
        dashPhase = phase;
    }

    // A pen for this path's width and dash with the given paint. Qt measures dashes in pen
    // widths, so the lengths are converted; an odd pattern is repeated to make it even, and a
    // pattern with nothing to paint or with invalid lengths draws a solid line.
    QPen pen(const QBrush& brush) const;
};

// The size in the painter's units of one device pixel: 1 / the device height of a unit square.
// 1 without a painter or with a degenerate transform.
qreal vq_devicePixelSize(const QPainter* painter);

// Moves the path so that a stroke `width` wide (vertical lines) and `height` high (horizontal
// lines) falls on whole device pixels. An axis whose size is an odd number of device pixels
// moves by pixel / 2 - 1; any other axis does not move. The path itself moves, so aligning
// twice moves it twice. Non-finite or out-of-range sizes leave the path where it is.
void vq_align(QPainterPath& path, qreal width, qreal height, qreal devicePixelRatio);
void vq_align(VQBezierPath& path, qreal width, qreal height, const QPainter* painter);

// Align for the path's own line width, then stroke with the painter's current pen paint.
void vq_stroke(QPainter& painter, VQBezierPath& path);
// The same, correcting only the vertical position (a horizontal line)...
void vq_strokeHoriLine(QPainter& painter, VQBezierPath& path);
// ...or only the horizontal position (a vertical line).
void vq_strokeVertLine(QPainter& painter, VQBezierPath& path);
