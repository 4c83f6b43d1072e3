#pragma once

#include "pdfkit/core/internal/GraphDigest.h"
#include "pdfkit/core/internal/Mu.h"

#include <unordered_map>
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

// A node or page of the document's page tree changed (or made) since its file was read, as the
// document holds it now.
struct ChangedTreeObject {
    enum class Kind { node, page, other };
    Kind kind = Kind::other;
    int count = 0;           // a node's /Count
    std::vector<int> kids;   // a node's kids by object number (0: a kid that is no reference)
    std::vector<int> annots; // a page's annotations, as PageNow::annots
};

// A document's pages as they stand now, and the objects changed since its file was read.
struct DocumentNow {
    std::vector<PageNow> pages;
    std::vector<int> changed; // ascending
    bool isChanged(int num) const;
    // Where the document has not mapped its pages, finding each by its index would parse every
    // page of it under its lock, to be let go again: its pages are found instead in the bytes it
    // reads, which are parsed for the check anyway (readOpenedPages), through the tree's nodes
    // and pages it changed, held here. `pages` is empty until then.
    bool pagesApart = false;
    int pageCount = 0;
    int root = 0; // the tree's root node
    std::unordered_map<int, ChangedTreeObject> changedTree;
};

// Under the document's lock: the document as it stands now, its pages found apart where they
// can be and the document has not mapped them.
DocumentNow documentNow(DocCore* core, bool pagesApartAllowed = true);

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
// Where `now` holds its pages apart, they are found first, walking the tree of `opened` through
// the nodes and pages the document changed, and put in `now`; where that tree is not surely the
// one the document reads (a node counts other pages than it holds, a kid is no page, a node is
// reached twice, `opened` needed a repair), nothing is answered and `now` keeps no pages: ask
// documentNow without pages apart.
std::vector<OpenedPage> readOpenedPages(fz_context* c, pdf_document* opened, GraphDigests* digests, DocumentNow* now);

} // namespace zvmu
