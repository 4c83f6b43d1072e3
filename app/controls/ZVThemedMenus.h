#pragma once

class QMenuBar;
class ZVTheme;

// The menu bar sits in the window above the tab strip and the toolbar: in a dark theme it turns
// dark with them, its menus too, instead of the desktop's light bar over a dark window. In a
// light theme it gives back the colours it inherits (the style's own, as every other program on
// the desktop draws its menus). Called once the menus are built and on every theme switch.
void applyThemeToMenuBar(QMenuBar& bar, const ZVTheme& theme);
