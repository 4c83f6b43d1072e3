#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// MuPDF's writer copies a stream's stored bytes as they are (decrypted, still encoded), and in a
// damaged encrypted file those bytes may not decrypt whole: a flipped byte upsets the last block's
// padding, a wrong /Length cuts the data short. MuPDF then copies nothing at all, though the
// stream decodes far enough for the page to show, and the saved file loses what was shown. Each
// such stream is given what it decodes to instead (no filter, so the writer compresses it anew).
// Image streams MuPDF decodes only while drawing are left as they are. Answers how many streams
// were changed, or -1 where the document could not be walked. The caller holds the lock.
int keepDecodableContent(fz_context* ctx, pdf_document* doc);

} // namespace zvmu
