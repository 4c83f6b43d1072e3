#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

// The stroke being drawn with the ink tool, from the press that starts it to the release that
// turns it into an ink annotation: a smoothed freehand path in page space (see
// YExtensions::addPoint) and the width it is drawn with, with round caps and joins.
class ZVFreehandStroke {
public:
    // Starts at the pressed point. A width of 0 (or less) draws the thinnest line.
    ZVFreehandStroke(QPointF start, qreal lineWidth);

    void addPoint(QPointF point);

    const QPainterPath& path() const { return m_path; }
    qreal lineWidth() const { return m_lineWidth; }

    // Whether the stroke has become an ink annotation's worth (at least 4 segments): a click or a
    // drag of a sample or two is dropped.
    bool isLongEnough() const;

    // Strokes the path in `color` (page space painter), antialiased; the painter is left as it was.
    void draw(QPainter& painter, const QColor& color) const;

    // The page rectangle the stroke covers, its width included, in whole points.
    QRectF displayRect() const;

private:
    QPainterPath m_path;
    qreal m_lineWidth;
};
