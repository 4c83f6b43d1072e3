#pragma once

#include <QRect>
#include <QString>

#include <optional>

// A window frame as text, "{{x, y}, {width, height}}", the form the window list stores.
QString ZVStringFromRect(const QRect& rect);

// The rectangle written by ZVStringFromRect; none for any other text, for sizes that are not
// positive and for numbers no screen could hold.
std::optional<QRect> ZVRectFromString(const QString& text);

// `frame` as it is when it touches a screen; when it lies wholly off them (a screen that is
// gone, say), made to fit the screen nearest its centre and moved wholly onto it.
QRect ZVFrameOnScreen(const QRect& frame);
