#pragma once

#include <QtGlobal>

#include <functional>

class QPainter;
class QWidget;

enum class VQWindowOrdering { Above, Below };

// Makes `subview` a child of `container` that fills it less the paddings (horizontal on the
// left and right, vertical at the top and bottom) and keeps doing so as the container resizes.
// With a sibling that is a child of `container`, the subview is stacked directly above or below
// it; otherwise it goes on top of the container's other children and `ordering` is not used.
// A subview that was explicitly hidden stays hidden.
void vq_addSubview(QWidget* container, QWidget* subview, qreal horizontalPadding = 0, qreal verticalPadding = 0,
                   VQWindowOrdering ordering = VQWindowOrdering::Above, QWidget* sibling = nullptr);

// The width of one device pixel in the widget's units: 1 on a standard screen, 0.5 at scale 2.
qreal vq_lineWidth(const QWidget* widget);
// The same for whatever the painter paints on (a screen, an image, a printer).
qreal vq_lineWidth(const QPainter& painter);

// Calls `block` for every descendant widget, depth first, each before its own children,
// children in stacking order (bottom first). The receiver is not passed, nor are child widgets
// that are windows of their own. Each level's list is taken before it is walked; a child that
// an earlier call destroys is skipped.
void vq_forEachSubview(const QWidget* widget, const std::function<void(QWidget*)>& block);
