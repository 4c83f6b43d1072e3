#pragma once

#include "pdfkit/core/PDFDocument.h"

#include <functional>
#include <memory>

// What a saver needs beyond PDFDocument::prepareDataRepresentation. Where the check of the
// written file refuses what it wrote (a damaged file can read one way as opened and another
// through an update appended to it, or name a page it shows no page), the document can still be
// written whole, repaired as it was read and shown: nothing of the file's own bytes reused, and
// every page it shows named a page.
struct PDFSaveSerialisers {
    // As prepareDataRepresentation answers it: an update appended to the opened bytes where one
    // can be, else the whole file.
    PDFDocument::Serialiser bytes;
    // The same document written whole in any case, every page it shows named a page (empty where
    // `bytes` is).
    PDFDocument::Serialiser wholeFile;
    // Whether the last bytes either answered were an update appended to the opened bytes.
    std::function<bool()> appendedUpdate;
};

// Main thread, as prepareDataRepresentation; the serialisers run on any thread.
PDFSaveSerialisers PDFPrepareSaveSerialisers(PDFDocument& document,
                                             std::shared_ptr<PDFDocument::OpenedBytesPrefix> prefix = nullptr);
