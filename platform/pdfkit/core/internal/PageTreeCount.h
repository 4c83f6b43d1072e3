#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// The number of pages the document's page tree holds. A tree's /Count is whatever the file says,
// and MuPDF finds a page by the /Count of each node on the way down, so a count that is too high
// shows pages that are not there (and a written file repeats the lie, which then no longer reads
// back as the pages shown). When the root's /Count disagrees with its kids, or the last page it
// counts cannot be found, the whole tree is walked, its pages counted and every node's /Count set to what it really holds. Throws as MuPDF
// does, so only inside fz_try; the caller holds the document's lock.
int settlePageCount(fz_context* ctx, pdf_document* doc);

// What a damaged page tree lists beside its `pages` pages, where its root lists more kids than
// that: the places among the pages MuPDF's lookup finds that hold an object of another kind (a
// font listed among the kids, which readers show as a blank page), kept in `otherKinds` (room for
// `capacity`; their number in `*otherKindCount`), and the answer: every kid that is no node, as a
// walk of the kids in order counts them, objects of another kind past the pages left out (no
// reader looks there). -1 where the root lists no more kids than pages, the tree loops or holds
// more such places than there is room for, or there are more than 2,048 pages to look up. Throws as MuPDF does; the caller holds the lock.
int pageTreeOddities(fz_context* ctx, pdf_document* doc, int pages, int* otherKinds, int capacity,
                     int* otherKindCount);

} // namespace zvmu
