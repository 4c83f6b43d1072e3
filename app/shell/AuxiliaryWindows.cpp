#include "shell/AuxiliaryWindows.h"

// The preferences and about windows are not there yet.
void showPreferencesWindow() {}
void showAboutWindow() {}
