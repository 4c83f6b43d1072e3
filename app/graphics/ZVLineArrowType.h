#pragma once

// The arrow heads of a line, as stored under "Ann_LineArrowType" and drawn by the line-aspect
// picker. An arrow end is an open arrow; an end without one has no line ending.
enum ZVLineArrowType : int {
    ZVLineArrowTypeNone = 0,
    ZVLineArrowTypeBoth = 1,
    ZVLineArrowTypeEnd = 2,
    ZVLineArrowTypeStart = 3,
};
