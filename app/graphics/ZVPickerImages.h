#pragma once

#include "ZVLineArrowType.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>

// The small images the pickers show: colour swatches, check badges and line-aspect samples.
// Sizes are in points; `scale` is the device pixel ratio the image is made for (the image carries
// it, so it paints at its point size). Coordinates in the drawing rules have y upwards, as in page
// space: a check mark rises to the right.
//
// A colour with alpha 0 (or an invalid QColor) counts as "no colour".

// 20 x 20: a filled disc, with a white check when selected; for no colour a grey ring with a
// slash and never a check. Registered in ZVNamedImages under `name`.
QImage ZVCreateColorSwatchImage(const QString& name, const QColor& color, bool selected, qreal scale = 1.0);

// 14 x 14: a disc with a white check when checked (no check over no colour). Not registered.
QImage ZVCreateCheckBadgeImage(const QColor& color, bool checked, qreal scale = 1.0);

// 40 x 40: a disc with a white check when checked, drawn even over no colour. Not registered.
QImage ZVCreateLargeCheckBadgeImage(const QColor& color, bool checked, qreal scale = 1.0);

// 40 x 40: a ring, a smaller filled disc inside it and, when checked, a check. Not registered.
QImage ZVCreateRingBadgeImage(const QColor& fill, const QColor& ring, const QColor& check, bool checked,
                              qreal scale = 1.0);

// The outline of a bar of the given thickness across a width x height box, with arrow heads
// (length headLength, width headWidth) at the ends `arrowType` asks for, `inset` in from each
// side. Meant to be filled. An unknown arrow type gives an empty path.
QPainterPath ZVCreateArrowPath(int arrowType, qreal width, qreal height, qreal inset, qreal headLength, qreal headWidth,
                               qreal thickness);

// 70 x 14: a grey sample of a line style (solid or dashed, of the given width) or of an arrow
// shape, with a check when checked. Registered in ZVNamedImages under `name`.
QImage ZVCreateLineAspectSampleImage(const QString& name, int lineType, int arrowType, bool checked, qreal lineWidth,
                                     qreal scale = 1.0);
