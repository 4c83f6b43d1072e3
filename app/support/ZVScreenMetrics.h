#pragma once

#include <QtGlobal>

// Pixels per inch of the primary screen, measured in device-independent pixels (the unit views
// lay out in) over the screen's physical width. Screens that report no physical size (virtual,
// headless and some projectors) give the screen's logical DPI instead, and with no screen at all
// the answer is 72, so the result is always finite and positive.
qreal ZVScreenPixelsPerInch();

qreal ZVPointsToScreenPixels(qreal points);
qreal ZVScreenPixelsToPoints(qreal pixels);

// The computation behind ZVScreenPixelsPerInch, apart from the screen, so it can be checked on
// the sizes a broken monitor reports.
qreal ZVPixelsPerInchForScreen(qreal widthInPixels, qreal physicalWidthMM, qreal logicalDpi);
