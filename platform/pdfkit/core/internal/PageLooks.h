#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvmu {

// What a page shows besides its text, as MuPDF reads it, in a form that the open document and a
// file written from it compare by: the normal appearance of each annotation the page lists, in
// its order, and what each font of the page's resources is made of, by resource name. A
// reference that reads as another object than before (an appearance or a font program whose
// number a new object took, an object a repair lost) reads otherwise here; so does an appearance
// drawn otherwise. Object numbers play no part, so a file packed anew compares too.
struct PageLooks {
    std::vector<uint64_t> appearances;
    std::vector<std::pair<std::string, uint64_t>> fonts; // by resource name, sorted

    bool operator==(const PageLooks& other) const = default;
};

// The looks of `page`, a page dictionary; false where they cannot be read. Under its document's
// lock. Reads each appearance's stream; fonts are told by their objects' kinds and
// dictionaries, without decoding their programs.
bool readPageLooks(fz_context* ctx, pdf_obj* page, PageLooks* out);

} // namespace zvmu
