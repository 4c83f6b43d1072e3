#pragma once

class AboutWindowController;

// The program's own windows besides the document windows, each shown from the menu bar:
// brought to the front when already open.
void showPreferencesWindow();
void showAboutWindow();

// The About window's controller, made by the first showAboutWindow() and kept for the run;
// null before.
AboutWindowController* aboutWindowController();
// Quitting closes both windows.
void closeAuxiliaryWindows();
