#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// Whether page object `num` of `doc`, a file read with an update appended to it, draws its content
// from what it drew it from before the update: every entry but its annotations as the earlier file
// had it, the same boxes, turn and resources inherited from its nodes, and none of the objects its
// content, resources and boxes reach written again or freed by the update. Its content, and the
// text read from it, are then the earlier file's byte for byte, whatever the update did to its
// annotations. False where unsure (a new page, a walk too long, MuPDF threw); never throws. Only
// for a document no other thread reads, such as the written-file check's own.
bool pageContentUntouchedByUpdate(fz_context* ctx, pdf_document* doc, int num);

} // namespace zvmu
