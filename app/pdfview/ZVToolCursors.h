#pragma once

#include "engine/PDFToolMode.h"
#include "graphics/ZVCursorImage.h"
#include "graphics/ZVDrawnImage.h"

#include <QCursor>
#include <QString>

#include <functional>
#include <optional>

// The cursor the application's PDF view shows over a page in each tool mode: the arrow where no
// annotation is made, and for every annotation tool the tool's icon in grey beside the cursor that
// suits it (an I-beam for the text markup tools, a crosshair for the shapes and ink) or alone.
// Main thread only.
class ZVToolCursors {
public:
    enum class Base { Arrow, IBeam, Crosshair, IconAlone };

    // How the cursor of a mode is made: the base picture and how far the icon overlaps it.
    struct Recipe {
        Base base = Base::Arrow;
        qreal overlap = 0;
    };
    static Recipe recipeForToolMode(int mode);
    static bool isAnnToolMode(int mode) { return PDFToolModeIsAnnotationTool(mode); }

    // The cursor for the mode; never null. Each annotation tool's cursor is composed on its first
    // request and the same object answered from then on. When the tool's icon cannot be had the
    // answer is the arrow and nothing is kept, so the next request tries again.
    static const QCursor& cursorForToolMode(int mode);
    // The composed picture and hot spot for an annotation tool, at every density; null when the
    // mode makes no annotation or its icon is missing.
    static ZVCursorImage cursorImageForToolMode(int mode);

    // A picture of `base` with `decorativeImage` at its lower right, overlapping it by `overlap`
    // points in each direction, drawn over it; the hot spot stays on the same point of the base.
    static ZVCursorImage cursorWith(const ZVCursorImage& base, const ZVDrawnImage& decorativeImage, qreal overlap);

    // The icon of an annotation tool, untinted; null when there is none. By default the
    // "Ann_<type>_18pt" named image of the tool's annotation type. The PDF view may install its
    // own lookup (for instance one that logs missing images); null restores the default.
    using IconProvider = std::function<ZVDrawnImage(int mode)>;
    static void setIconProvider(IconProvider provider);
    static std::optional<QString> annTypeForToolMode(int mode);

    // The cursor over a resize handle of a selected annotation or area (handle codes: bit 1 left,
    // 2 bottom, 4 right, 8 top; corners combine two) on a page turned by `rotation` degrees. On a
    // page turned a quarter the horizontal and vertical cursors swap, and so do the diagonals.
    // None for 0 and for codes that name no handle.
    static std::optional<QCursor> cursorForResizeHandle(int handle, int rotation);

    // The colour the icons are tinted with.
    static QColor iconTint();
};
