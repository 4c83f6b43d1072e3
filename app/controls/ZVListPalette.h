#pragma once

#include <QPalette>

class QWidget;
class ZVTheme;

// The colours every themed list, tree and grid takes from the theme: the table colour behind
// the items and the label colour for their text, over the widget's own palette. A list adds
// those of its own before it sets the palette.
QPalette listPalette(const QWidget& list, const ZVTheme& theme);
