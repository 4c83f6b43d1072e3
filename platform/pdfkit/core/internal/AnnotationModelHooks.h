#pragma once

#include "pdfkit/core/internal/Mu.h"

class PDFPage;

// The annotation model (colours, fonts and paths are QtGui's) lives in the library above the
// one that reads and draws pages. What pages and the writer ask of it goes through these, set
// when that library loads; a process without it has no modelled annotations: pages draw their
// annotations as the file has them and a write leaves them as they were read.
namespace zvannot {

struct ModelHooks {
    // The page was turned: the looks of its annotations that are laid against the turn follow.
    void (*pageTurned)(PDFPage* page) = nullptr;
    // Puts the page's modelled annotations into its page object before a write; false, with the
    // error, when one cannot be put there. *listed receives how many the page object lists.
    bool (*syncPage)(const PDFPage* page, zvmu::MuError* e, int* listed) = nullptr;
};

ModelHooks& modelHooks();

// Annotation objects that renders leave out (display-only state: drawn by an overlay instead).
// Any thread; `obj` is borrowed.
void hideFromRenders(pdf_obj* obj);
void showInRenders(pdf_obj* obj);

// MuPDF is linked into this library alone, its symbols kept inside: the model above reaches the
// few object calls it makes through these (the current thread's context).
pdf_obj* keepObject(pdf_obj* obj);
void dropObject(pdf_obj* obj);
int objectNumber(pdf_obj* obj);
bool isIndirectObject(pdf_obj* obj);
void dropDisplayList(fz_display_list* list);

} // namespace zvannot
