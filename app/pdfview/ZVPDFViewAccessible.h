#pragma once

// Makes every child widget of a document view reachable by assistive technology: the page badge,
// the password panel and the in-place editors sit on the view itself, beside its viewport, where
// Qt's accessible for a scroll area (which lists only the viewport, the scroll bars and the corner
// widget) would hide them. Safe to call more than once.
void ZVInstallPDFViewAccessible();
