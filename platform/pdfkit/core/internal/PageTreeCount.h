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

} // namespace zvmu
