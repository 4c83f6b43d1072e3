#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class ZVTheme;

// The colouring of pages in the two themes with coloured paper. Night turns a page into light
// marks on dark grey paper (white becomes the night grey, black becomes white); sunset puts the
// page on warm sand-coloured paper, its dark marks kept dark.
enum class ZVPageTint { None, Sunset, Night };

// Night for the night theme, sunset for the sunset theme, none for the others (and for null).
ZVPageTint ZVPageTintFor(const ZVTheme* theme);

// The colour the paper takes: calibrated white 0.16 at night, (242, 236, 212) at sunset.
QColor ZVPageTintColor(ZVPageTint tint);

// Recolours what the painter already holds inside `rect` (in the painter's coordinates). The
// painter's state is left as it was. Nothing for ZVPageTint::None.
void ZVTintPage(QPainter& painter, const QRectF& rect, ZVPageTint tint);
