// The PDF core's share of pdfkit_bench run as a fresh process, so that it is timed exactly as
// the tools it is compared with are: process start, library loading, opening and drawing.
//
//   pdfkit_bench_child first FILE       open FILE and draw page 1 at 150 dpi
//   pdfkit_bench_child render FILE N    open FILE and draw pages 1..N at 150 dpi, one thread
//
// It links the PDF core alone (no widgets, no QtGui, no application code), as mutool links MuPDF
// alone, and draws into plain memory as mutool draws into its own pixmap.
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool drawPage(PDFDocument& document, int index)
{
    const auto page = document.pageAtIndex(index);
    const auto list = page ? page->displayList(true) : nullptr;
    if (!list)
        return false;
    PDFRenderRequest request;
    request.scale = 150.0 / 72.0;
    return !list->renderPixels(request).isNull();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || (std::strcmp(argv[1], "first") != 0 && std::strcmp(argv[1], "render") != 0)) {
        std::fprintf(stderr, "usage: %s first FILE | render FILE PAGES\n", argv[0]);
        return 2;
    }
    auto document = PDFDocument::documentWithFile(QString::fromLocal8Bit(argv[2]));
    if (!document)
        return 1;
    const int pages =
        std::strcmp(argv[1], "first") == 0 ? 1 : std::min(document->pageCount(), argc > 3 ? std::atoi(argv[3]) : 200);
    for (int i = 0; i < pages; ++i)
        if (!drawPage(*document, i))
            return 1;
    return 0;
}
