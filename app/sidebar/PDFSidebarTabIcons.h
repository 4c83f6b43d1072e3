#pragma once

#include "graphics/ZVDrawnImage.h"

// The images of the sidebar's four tab buttons, drawn in code in black (the buttons tint them
// for the theme): page thumbnails, the table of contents, annotations and bookmarks, by the raw
// value of the sidebar tab. A null image for any other value.
ZVDrawnImage PDFSidebarTabIcon(int tab);
// The image for a screen of twice the density, one pixmap for the program, so the buttons'
// tints of it are made once as well. Main thread only.
QPixmap PDFSidebarTabPixmap(int tab);
