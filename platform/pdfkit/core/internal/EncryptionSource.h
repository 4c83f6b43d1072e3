#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <QByteArray>

namespace zvmu {

// A PDF file of no pages that holds only the document's encryption dictionary and /ID, as MuPDF
// read them: the password that unlocks the document unlocks it too, to the same key. Encrypting
// a file as this one is encrypting it as the document is, with the author's passwords and
// permissions, where the document's own file is too damaged for anything but MuPDF to read.
// Empty where the document is not encrypted. The caller holds the document's lock.
QByteArray encryptionOnlyFile(fz_context* ctx, pdf_document* doc);

} // namespace zvmu
