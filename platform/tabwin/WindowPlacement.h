#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Keeping windows wholly on a screen. Geometries here are a window's inside, as
// QWidget::geometry() gives it; the frame is what the window manager draws around it.

// The frame around `window`: its own once the window manager has framed it (the extents it
// gives, _NET_FRAME_EXTENTS on X11); before that, the frame of another visible top-level window
// (a window manager frames them alike), else the frame last seen around a window of this program,
// in this run or an earlier one; none without any.
QMargins windowFrameMargins(const QWidget* window);
// The frame the window manager has given `window` itself; none before it is framed.
QMargins ownFrameMargins(const QWidget* window);

// The available area (the screen less panels and docks) of the screen that holds the largest
// part of `frame`; of the screen nearest its centre when it lies on none. Empty without screens.
QRect availableScreenArea(const QRect& frame);

// `geometry` shrunk and then moved, each only as far as needed, so that the window with its
// `frame` lies inside `available`; unchanged when it does already or `available` is empty.
QRect geometryInsideArea(const QRect& geometry, const QMargins& frame, const QRect& available);
