#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <memory>

class PDFDocument;
class QPrinter;

// Prints a document page by page on a printer: each page's box is rendered by the core at the
// printer's resolution (capped, so huge pages stay within memory) and fitted into the printable
// area, centred. With autoRotate, a landscape page on portrait paper (or the reverse) is turned
// to fill the sheet. Answers false when there is nothing to print or the printer fails.
bool PDFPrintDocument(PDFDocument& document, QPrinter* printer, PDFDisplayBox box, bool autoRotate,
                      bool withAnnotations);
