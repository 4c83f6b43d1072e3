#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QList>
#include <QPainterPath>

// Freehand strokes. Paths are relative to the bounds origin; the border gives their width and
// the colour their colour. Curves are kept as they are in memory; the file stores each stroke
// as the points of its flattened path.
class PDFAnnotationInk : public PDFAnnotation {
public:
    explicit PDFAnnotationInk(const QRectF& bounds = QRectF());

    QList<QPainterPath> paths() const { return m_paths; }
    void setPaths(const QList<QPainterPath>& paths);
    void addBezierPath(const QPainterPath& path);

    bool appearanceFollowsProperties() const override { return true; }
    QVariant valueForKeyPath(const QString& keyPath) const override;
    bool setValueForKeyPath(const QString& keyPath, const QVariant& value) override;

private:
    QList<QPainterPath> m_paths;
};
