#pragma once

#include "ZVAnnotationDrawing.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// Drawing and sizing of free-text boxes. Drawing is in page space, as in ZVAnnotationDrawing.h.

struct ZVFreeTextStyle {
    // Its point size is in page points, whatever the resolution of the device drawn on.
    QFont font;
    // Invalid: black.
    QColor fontColor;
    // Horizontal alignment only: Qt::AlignLeft, AlignRight, AlignHCenter or AlignJustify (with
    // Qt::AlignAbsolute where left must stay left in right-to-left text).
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignAbsolute;
    // Invalid or transparent: no background.
    QColor background;
    // A width of 0 or a transparent colour: no border.
    ZVStrokeStyle border{QColor(), 0.0, {}};
    // The turn of the box's text (its /Rotate): the text reads upright on a page shown turned by
    // as much, wrapped to the box's width and from its top as such a page shows them. The turn of
    // the page the box lies on, for a box that reads upright as its page is shown.
    int textRotation = 0;
};

// Room kept between the box's edge (or the inside of its border) and the text.
inline constexpr qreal ZVFreeTextPadding = 2.0;

// How far a box's lines are drawn above the top of its text rectangle: the font's ascent less 0.8
// of its size, so the first baseline lies where other readers put it when they draw the box from
// its properties (a box from another program without a look of its own keeps its words where
// they showed); never below 0, nor more than the padding (`padding`, in the same units).
qreal ZVFreeTextFirstLineLift(qreal ascent, qreal fontSize, qreal padding);

// Where the text goes: the bounds inset by the border width and the padding.
QRectF ZVFreeTextTextRect(const QRectF& bounds, qreal borderWidth);

// The box: background, border (inside the bounds) and the text, wrapped to the box's width at word
// boundaries (inside a word when the word alone is too wide), lines broken at line ends, tabs
// expanded, starting at the top (lifted by ZVFreeTextFirstLineLift), aligned as asked and cut off
// at the box's edge. Nothing at all when the bounds have no area.
void ZVDrawFreeText(QPainter& painter, const QRectF& bounds, const QString& text, const ZVFreeTextStyle& style);

// The height the box needs to show all of `text` at its width, laid out as ZVDrawFreeText lays it
// out (border, padding and every wrapped line). At least the room of one line; 0 for a width that
// leaves no room for text.
qreal ZVFreeTextNeededHeight(qreal width, const QString& text, const ZVFreeTextStyle& style);

// The bounds grown to show all of `text`, in the frame its text reads in (style.textRotation),
// inside `limit` (page space, y up) as far as it allows and short of each of `neighbours` (page
// space; those the box overlaps already are passed over): first along the lines, where a word
// of the text is wider than the box, or where the box is one line high and narrower than a box
// made by a click (to hold the whole text on one line, up to the width of such a box; short of
// that, the lines wrap); then downwards as the text reads, their shown top edge kept; upwards
// where `limit` or a neighbour ends it below; and, where all the height there is not enough,
// wider. Bounds big enough already are answered unchanged: a box never shrinks here.
QRectF ZVFreeTextGrownBounds(const QRectF& bounds, const QString& text, const ZVFreeTextStyle& style,
                             const QRectF& limit, const std::vector<QRectF>& neighbours = {});

// A free text made by a click (or a drag under 5 points in width or height) gets one line of its
// font in height and a fixed width of 100, the click point 5 points inside its left edge at half
// height: (x - 5, y - h / 2, 100, h) with h = pointSize * pixelsPerInch / 72 + 6. On a page
// turned by `pageRotation` the box is that size and the click at that place as the page shows
// them, so the 100 points run along the text there. Larger bounds are answered unchanged.
QRectF ZVFreeTextAdjustedBounds(const QRectF& bounds, qreal pointSize, qreal pixelsPerInch, int pageRotation = 0);
