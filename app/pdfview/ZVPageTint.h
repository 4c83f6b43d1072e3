#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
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

// An annotation's look made ready to draw over a page the painter holds already tinted, so that
// it shows as it does on the page's own paper. Most looks are simply drawn over the tinted page in
// their own colours; two need the paper under them:
// - a look that multiplies the page under it (a highlight): at sunset it multiplies the tinted
//   page, whose sand only warms it; at night, multiplied over light words on dark paper it would
//   turn near black, so where it covers, the page is turned back to its own colours first, and
//   it keeps its colour with its words dark on it, as on paper;
// - a look drawn for white paper (a form field's dark text, with no background of its own): at
//   night the whole `paper` rectangle under it is turned back, so the field reads as on paper.
// Without a tint the look is drawn as it is.
struct ZVLookOnPaper {
    ZVPageTint tint = ZVPageTint::None;
    bool multiplies = false;
    QImage look;     // premultiplied, with its device pixel ratio
    QImage inverter; // at night: white where the page is turned back
    QImage dodger;   // at night: the tint there
};

// `paper` is in the look's device pixels; empty, the page is turned back where the look covers.
ZVLookOnPaper ZVMakeLookOnPaper(const QImage& look, ZVPageTint tint, bool multiplies, const QRect& paper = {});

// Draws it with its top-left corner at `origin`, in device-independent pixels.
void ZVDrawLookOnPaper(QPainter& painter, QPoint origin, const ZVLookOnPaper& look);
