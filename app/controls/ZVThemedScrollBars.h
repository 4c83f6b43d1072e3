#pragma once

class QAbstractScrollArea;
class ZVTheme;

// The widget style draws scroll bars in the desktop's colours, which are light: beside the dark
// pages and lists of a dark theme they glare. A themed scroll area hands its bars the dark
// theme's colours, and in a light theme gives them back the colours they inherit (the style's
// own, as every other program on the desktop draws them). Each themed scroll area calls this
// with the rest of its colours: on every move into a window and every theme switch.
void applyThemeToScrollBars(QAbstractScrollArea& area, const ZVTheme& theme);
