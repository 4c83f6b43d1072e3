#pragma once

#include <QList>
#include <QRect>

class QLabel;
class QPainter;
class QWidget;

// Small layout helpers for hand-placed widgets (the in-place editors and picker rows).

// A label for measuring and showing wrapped text: left aligned, word wrapping, not selectable,
// disabled, with no frame and no background of its own.
QLabel* ZVCreateWrappingLabel(QWidget* parent = nullptr);

// Draws an empty, sunken text-field frame in `frame` in the style of `view`.
void ZVDrawBezelInView(QPainter& painter, const QWidget* view, const QRect& frame);

// The widget keeps its place in its layout while hidden, so hiding it moves nothing beside it.
void ZVKeepPlaceWhileHidden(QWidget* view);

// Moves each widget right by dx and widens it by dw.
void ZVOffsetViewFrames(const QList<QWidget*>& views, int dx, int dw);

// Lines the widgets up in a row of buttons from the first one's left edge (or, with fromRight,
// leftwards from its right edge). Each gets its preferred width plus 12, and at least the widest
// such width clamped to 82..100, so short buttons share one width. Heights and y stay.
void ZVLayoutButtonRow(const QList<QWidget*>& views, bool fromRight);

// Right-aligns the labels on one edge (the leftmost label's x plus the widest label's width),
// then moves the fields by as much as the last label's right edge moved; with `resize` the
// fields also give up that much width, so their right edges stay where they were.
void ZVAlignViewColumns(const QList<QWidget*>& labels, const QList<QWidget*>& fields, bool resize);
