#pragma once

#include "pdfkit/core/internal/GraphDigest.h"
#include "pdfkit/core/internal/Mu.h"

#include <optional>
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
        FoldedDigest digest;  // what it reaches
    };
    std::vector<Annotation> annots;
};

// Annotation `annotation` of page `page` (both as `opened` holds them), a kept reference (drop it),
// or null.
pdf_obj* openedAnnotation(fz_context* c, pdf_document* opened, pdf_obj* page, const OpenedPage::Annotation& annotation);

// A node of a page tree as a file holds it.
struct TreeNodeFound {
    int count = 0;
    std::vector<int> kids; // by object number; 0 for a kid that is no reference
};

// Node `node` (isTreeNode), as a file holds it. Throws: only inside fz_try.
TreeNodeFound treeNodeFound(fz_context* c, pdf_obj* node);

// What a share of the objects of the bytes a document reads holds of its page tree, read apart
// from it: the nodes, and what each page reaches.
struct OpenedTreeFound {
    struct Page {
        GraphDigest content; // GraphDigests::ofPageContent
        // By place in its /Annots: the annotation's object (0: held in /Annots itself) and what it
        // reaches.
        std::vector<std::pair<int, FoldedDigest>> annots;
    };
    std::optional<GraphDigests> digests; // of the share's own document, made before noting
    std::unordered_map<int, TreeNodeFound> nodes;
    std::unordered_map<int, Page> pages;
    // The share was read through, and its document needed no repair (each reader repairs its own
    // document where it meets the damage, and what a repair loses depends on what was read
    // before it: what such shares found is not the bytes as the document reads them).
    bool whole = false;
    bool repaired = false;
    // Notes object `num` (`obj`, borrowed) where it is a node or a page. Throws: only inside fz_try.
    void note(fz_context* c, int num, pdf_obj* obj);
};

// Notes each page of `now` (its pages found) as `opened` (the bytes the document reads, opened
// apart in `c`) holds it, read one by one in page order, as the document read them: for bytes
// that needed a repair.
void notePagesOf(fz_context* c, pdf_document* opened, const DocumentNow& now, OpenedTreeFound* found);

// What each page of `now` was in the bytes the document reads, from what the shares of their
// objects found (`shares`, taken over), as digests whose streams are taken as stored; `opened`
// (those bytes, opened apart in `c`, with `digests`) answers what they did not find: an
// annotation of a page the document changed, found by its number. Never throws; pages not found
// are not held. Where `now` holds its pages apart, they are found first, walking the tree the
// shares found through the nodes and pages the document changed, and put in `now`; where that
// tree is not surely the one the document reads (a node counts other pages than it holds, a kid
// is no page, a node is reached twice), nothing is answered and `now` keeps no pages: ask
// documentNow without pages apart, and this again.
std::vector<OpenedPage> openedPagesOf(fz_context* c, pdf_document* opened, GraphDigests* digests,
                                      std::vector<OpenedTreeFound>* shares, DocumentNow* now);

} // namespace zvmu
