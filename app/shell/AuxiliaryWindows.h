#pragma once

// The program's own windows besides the document windows, each shown from the menu bar:
// brought to the front when already open.
void showPreferencesWindow();
void showAboutWindow();
