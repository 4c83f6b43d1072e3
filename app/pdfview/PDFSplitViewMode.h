#pragma once

// How the two PDF views of a document tab are arranged; the raw values are kept in the window
// list and are the tags of the controls that choose them.
enum class PDFSplitViewMode : int {
    none = 0,
    horizontal = 1, // side by side
    vertical = 2,   // one above the other
};
