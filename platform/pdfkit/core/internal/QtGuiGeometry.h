#pragma once

// The layer's own geometry as QtGui's types, for the library above the one that reads and draws
// pages (which has no QtGui).
#include "pdfkit/core/internal/Affine.h"

#include <QTransform>

namespace zvmu {

inline QTransform toQTransform(const Affine& a)
{
    return QTransform(a.m11, a.m12, a.m21, a.m22, a.dx, a.dy);
}

} // namespace zvmu
