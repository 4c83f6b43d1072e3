#pragma once

#include "pdfkit/core/internal/Mu.h"

namespace zvmu {

// A damaged file's page may list in its /Contents array what is no stream (a number, null, a
// reference to a dictionary or to nothing). Readers skip such an entry when drawing, but a strict
// one (qpdf's check) refuses a file whose page contents hold one, so a file read with warnings
// would come out of a save refused. Each page the write is about to write again keeps only the
// streams of its /Contents, named with their own generation (MuPDF finds "7 10 R" at object 7 of
// generation 0, qpdf finds nothing), and a /Contents that is itself no stream or array goes:
// nothing drawn changes. With `everyPage`, every page of the document (the whole file is written); otherwise
// only the pages changed since opening (those an appended update holds). Answers how many pages
// were changed, or -1 where the pages could not be walked. The caller holds the document's lock.
int keepOnlyStreamsInContents(fz_context* ctx, pdf_document* doc, bool everyPage);

} // namespace zvmu
