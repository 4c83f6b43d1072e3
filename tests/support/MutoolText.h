#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace zvtest {

// A line of text as MuPDF reads it from a drawn page (its annotations' looks included), in its
// device space: points, y down, (0, 0) at the top-left corner of the page's crop box.
struct MutoolLine {
    // Its characters, in the order MuPDF reads them.
    QString text;
    // "x y": the direction the line reads in (y down): "1 0" level, "0 -1" upwards.
    QString direction;
    QRectF bounds;
    // Each character's box (as tall as its font's whole height) and the point its baseline
    // starts at, one each per character of `text`.
    std::vector<QRectF> charBounds;
    std::vector<QPointF> charOrigins;
};

// Every line MuPDF finds on page `pageNumber` (from 1) of `pdf`; none when mutool fails.
std::vector<MutoolLine> mutoolLines(const QString& pdf, int pageNumber = 1);

} // namespace zvtest
