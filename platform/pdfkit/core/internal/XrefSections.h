#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// Object `num`'s entry in cross-reference section `section` of `doc` (0 the newest: an update
// appended to the file, or the changes made since it was read), or null where the section does
// not cover it.
const pdf_xref_entry* sectionEntry(pdf_document* doc, int section, int num);

// Whether an entry holds an object in use: at an offset of the file or in an object stream.
inline bool isInUse(const pdf_xref_entry& entry)
{
    return entry.type == 'n' || entry.type == 'o';
}

} // namespace zvmu
