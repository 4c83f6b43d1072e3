#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvmu {

// What a page shows besides its text, as MuPDF reads it: the normal appearance of each
// annotation the page lists, in its order, and what each font of the page's resources is made
// of, by resource name. A reference that reads as another object than before (an appearance or
// a font program whose number a new object took, an object a repair lost) reads otherwise here.
// Told by the objects' kinds and dictionaries, without decoding a stream, so reading them costs
// little where a page's annotations are first read.
struct PageLooks {
    std::vector<std::pair<int, uint64_t>> appearances;   // object number (0: none), appearance
    std::vector<std::pair<std::string, uint64_t>> fonts; // by resource name, sorted
};

// The looks of `page`, a page dictionary; false where they cannot be read. Under its document's
// lock.
bool readPageLooks(fz_context* ctx, pdf_obj* page, PageLooks* out);

// What a written page must show: the appearances at these places of its /Annots, and these fonts.
struct ExpectedLooks {
    std::vector<std::pair<int, uint64_t>> appearances; // place in /Annots, appearance
    std::vector<std::pair<std::string, uint64_t>> fonts;
};

// Whether a written page's looks are what was expected of them.
bool showsAsExpected(const PageLooks& written, const ExpectedLooks& expected);

} // namespace zvmu
