#pragma once

#include "pdfkit/core/internal/GraphDigest.h"
#include "pdfkit/core/internal/Mu.h"

#include <vector>

namespace zvmu {

// A page of a document as its objects stand now, noted under the document's lock for the check
// of a file written from it.
struct PageNow {
    int num = 0;          // the page's object (0: none could be found)
    bool changed = false; // its object was changed (or made) since the file was read
    // Where it changed: by place in its /Annots, the annotation's object where the file holds it
    // unchanged since it was read; 0 for one added or changed since (written as it is now).
    std::vector<int> annots;
};

// A document's pages as they stand now, and the objects changed since its file was read.
struct DocumentNow {
    std::vector<PageNow> pages;
    std::vector<int> changed; // ascending
    bool isChanged(int num) const;
};

// Under the document's lock: the document as it stands now.
DocumentNow documentNow(DocCore* core);

// Whether object `num` of `doc` was changed (or made) since its file was read.
bool isChangedSinceRead(pdf_document* doc, int num);

// A page as the bytes the document reads (the opened file, and updates it took as its own)
// hold it, read apart from the document: what a file written from it must show on that page.
struct OpenedPage {
    bool held = false; // those bytes hold the page (else it was made or pasted since)
    int num = 0;
    GraphDigest content; // what its content draws with (GraphDigests::ofPageContent)
    // The annotations the document has not changed since.
    struct Annotation {
        int place = 0;        // in the page's /Annots now
        int openedPlace = -1; // in the page's /Annots there, where the page is unchanged
        int num = 0;          // its object there (0: held in the page's /Annots itself)
        GraphDigest digest;   // what it reaches
    };
    std::vector<Annotation> annots;
};

// Annotation `annotation` of page `page` (both as `opened` holds them), a kept reference (drop it),
// or null.
pdf_obj* openedAnnotation(fz_context* c, pdf_document* opened, pdf_obj* page, const OpenedPage::Annotation& annotation);

// What each page of `now` was in `opened` (the bytes the document reads, opened apart in `c`),
// as digests whose streams are taken as stored. Never throws; pages it cannot read are not held.
std::vector<OpenedPage> readOpenedPages(fz_context* c, pdf_document* opened, GraphDigests* digests,
                                        const DocumentNow& now);

} // namespace zvmu
