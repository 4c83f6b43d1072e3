#pragma once

#include "pdfkit/core/internal/Mu.h"

#include <QByteArray>

#include <vector>

namespace zvmu {

// The whole file of an open, unencrypted document that MuPDF did not have to repair, made in one
// pass over the document's own objects and packed as compactly as they allow (MuPDF 1.21 writes no
// object streams): only what the trailer reaches, numbered from one without gaps, the objects that
// are not streams in compressed object streams, streams with their stored bytes (those stored
// uncompressed compressed). The document is not changed: each object is written from a copy, and what the
// pass parsed is let go again as it goes, so it holds about the file read and the file made.
// Pages the page tree holds are written as pages whose /Contents lists only streams. With
// `pagesRemoved`, a page out of the tree goes with what only it refers to: references to it name
// a null object.
// `numbers` receives for each object number of the file made the document's number for it.
// Empty where the document cannot be written so. The caller holds the document's lock.
QByteArray packOpenDocument(fz_context* ctx, pdf_document* doc, bool pagesRemoved, std::vector<int>* numbers);

// MuPDF's whole file of an unencrypted document, read back and packed as packOpenDocument packs
// an open one. `numbers` receives for each object number of the packed file the number the object
// had in `pdf`. Empty where the file cannot be read so, is encrypted, or had to be repaired.
QByteArray packWrittenFile(const QByteArray& pdf, bool pagesRemoved, std::vector<int>* numbers);

} // namespace zvmu
