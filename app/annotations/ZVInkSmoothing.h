#pragma once

#include <QPainterPath>
#include <QPointF>

namespace YExtensions {

// Appends a pointer sample to a freehand stroke and keeps the stroke smooth: the first sample
// starts the path, the second draws a straight segment to it, and every later sample adds a cubic
// segment whose tangent at the previous sample runs along the chord from the sample before it to
// the new one; the segment before is bent to meet it, so the stroke has no corners at the samples.
// Control distances are a third of the projections of the two neighbouring segments on that chord.
//
// Constant time per sample: only the last segment is changed and one is appended. Samples that
// repeat the stroke's last point or are not finite add nothing (a zero-length segment has no
// direction to smooth along). Points are in whatever space the caller uses.
void addPoint(QPointF point, QPainterPath& path);

} // namespace YExtensions
