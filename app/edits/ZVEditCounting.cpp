#include "edits/ZVEditCounting.h"

// Out of line, so that the interface's type information lives in one library and the cast a
// command makes from a document to it works wherever the document was made.
ZVEditCounting::~ZVEditCounting() = default;
