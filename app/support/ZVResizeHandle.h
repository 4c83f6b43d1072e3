#pragma once

// Which handle of a selected annotation a point is over. Page space has y growing upwards, so
// MinY is the bottom edge; a corner is the sum of its two edges. For a line, MinX is the handle
// on its start point and MaxX the one on its end point.
using ZVResizeHandle = int;

inline constexpr ZVResizeHandle ZVResizeHandleNone = 0;
inline constexpr ZVResizeHandle ZVResizeHandleMinX = 1;
inline constexpr ZVResizeHandle ZVResizeHandleMinY = 2;
inline constexpr ZVResizeHandle ZVResizeHandleMaxX = 4;
inline constexpr ZVResizeHandle ZVResizeHandleMaxY = 8;
