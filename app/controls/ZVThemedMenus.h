#pragma once

class QMenu;
class QMenuBar;
class ZVTheme;

// The menu bar sits in the window above the tab strip and the toolbar: in a dark theme it turns
// dark with them, its menus too, instead of the desktop's light bar over a dark window. In a
// light theme it gives back the colours it inherits (the style's own, as every other program on
// the desktop draws its menus). Called once the menus are built and on every theme switch.
void applyThemeToMenuBar(QMenuBar& bar, const ZVTheme& theme);

// The same colours for one menu.
void applyThemeToMenu(QMenu& menu, const ZVTheme& theme);

// Every other menu the program opens (the page's and the lists' context menus, the Share menu,
// the menus of buttons and of edit fields) takes the current theme's colours as it shows: menus
// open as windows of their own, which take no colours from the window they open over. Installs
// itself once, for the rest of the run; calling it again does nothing.
void followThemeInEveryMenu();
