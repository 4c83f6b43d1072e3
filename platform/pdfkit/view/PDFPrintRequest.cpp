#include "pdfkit/view/PDFPrintRequest.h"

#include "pdfkit/view/PDFPrinting.h"

#include <QPageLayout>
#include <QPageRanges>
#include <QPrintEngine>
#include <QPrinter>

#include <algorithm>

namespace {

// Where Qt's print dialog keeps the choices that only a CUPS queue carries out, for its own
// printing to hand to CUPS: a list of option names and values on the printer's engine.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The page indexes (0-based) of 1-based ranges, within the document.
std::vector<int> pagesIn(const QPageRanges& ranges, int pageCount)
{
    std::vector<int> pages;
    for (const QPageRanges::Range& range : ranges.toRangeList())
        for (int page = std::max(range.from, 1); page <= std::min(range.to, pageCount); ++page)
            pages.push_back(page - 1);
    return pages;
}

// The page indexes to print, in the order the printer's choices ask for, each once.
std::vector<int> chosenPages(const QPrinter& printer, int pageCount, int currentPageIndex)
{
    std::vector<int> pages;
    auto addRange = [&](int from, int to) { // 1-based, inclusive
        for (int page = std::max(from, 1); page <= std::min(to, pageCount); ++page)
            pages.push_back(page - 1);
    };
    if (printer.printRange() == QPrinter::CurrentPage) {
        if (currentPageIndex >= 0 && currentPageIndex < pageCount)
            pages.push_back(currentPageIndex);
    } else if (const QPageRanges ranges = printer.pageRanges(); !ranges.isEmpty()) {
        pages = pagesIn(ranges, pageCount);
    } else if (printer.fromPage() > 0) {
        addRange(printer.fromPage(), printer.toPage() > 0 ? printer.toPage() : pageCount);
    } else {
        addRange(1, pageCount);
    }
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    return pages;
}

QString mediaName(const QPageSize& size)
{
    if (size.id() != QPageSize::Custom && !size.key().isEmpty())
        return size.key();
    const QSizeF points = size.size(QPageSize::Point);
    return QStringLiteral("Custom.%1x%2").arg(qRound(points.width())).arg(qRound(points.height()));
}

} // namespace

PDFPrintRequest PDFPrintRequest::fromPrinter(const QPrinter& printer, const PDFPrintOptions& options, int pageCount)
{
    PDFPrintRequest request;
    request.destination = printer.outputFormat() == QPrinter::PdfFormat ? Destination::file : Destination::printer;
    request.outputFile = printer.outputFileName();
    request.printerName = printer.printerName();
    request.title = printer.docName();
    request.pages = chosenPages(printer, pageCount, options.currentPageIndex);
    request.copies = std::max(1, printer.copyCount());
    request.collate = printer.collateCopies();
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide:
        request.sides = Sides::longEdge;
        break;
    case QPrinter::DuplexShortSide:
        request.sides = Sides::shortEdge;
        break;
    case QPrinter::DuplexAuto:
        request.sides = Sides::printersDefault;
        break;
    case QPrinter::DuplexNone:
        break;
    }
    const QPageLayout layout = printer.pageLayout();
    request.media = mediaName(layout.pageSize());
    request.sheet.paper = layout.fullRect(QPageLayout::Point).size();
    request.sheet.printable = layout.paintRect(QPageLayout::Point);
    request.sheet.autoRotate = options.autoRotate;
    request.sheet.box = options.box;
    if (request.destination == Destination::printer && printer.printEngine())
        request.takeQueueChoices(printer.printEngine()->property(kCupsOptions).toStringList(), pageCount,
                                 printer.pageOrder() == QPrinter::LastPageFirst);

    return request;
}

void PDFPrintRequest::takeQueueChoices(const QStringList& cupsOptions, int pageCount, bool lastPageFirst)
{
    // Made here: the queue would otherwise apply them a second time to a print that already
    // follows them (pages chosen, copies, sides, paper, sheets turned, order).
    static const QStringList made = {
        "copies", "collate",  "Collate",   "multiple-document-handling", "sides",       "Duplex",
        "media",  "PageSize", "landscape", "orientation-requested",      "outputorder", "page-ranges"};
    for (qsizetype i = 0; i + 1 < cupsOptions.size(); i += 2) {
        const QString& name = cupsOptions[i];
        const QString& value = cupsOptions[i + 1];
        if (name == QLatin1String("page-ranges")) {
            pages = pagesIn(QPageRanges::fromString(value), pageCount);
            if (lastPageFirst)
                std::reverse(pages.begin(), pages.end());
        }
        if (!made.contains(name) && !name.isEmpty())
            queueOptions.append({name, value});
    }
}

std::vector<int> PDFPrintRequest::sheets() const
{
    if (destination == Destination::printer || copies <= 1)
        return pages;
    std::vector<int> repeated;
    if (collate) {
        for (int copy = 0; copy < copies; ++copy)
            repeated.insert(repeated.end(), pages.begin(), pages.end());
    } else {
        for (int page : pages)
            repeated.insert(repeated.end(), size_t(copies), page);
    }
    return repeated;
}

PDFPrintSubmission PDFPrintRequest::submission(const QString& file) const
{
    PDFPrintSubmission job;
    job.printer = printerName;
    job.title = title;
    job.file = file;
    if (copies > 1) {
        job.options.append({QStringLiteral("copies"), QString::number(copies)});
        job.options.append({QStringLiteral("multiple-document-handling"),
                            collate ? QStringLiteral("separate-documents-collated-copies")
                                    : QStringLiteral("separate-documents-uncollated-copies")});
    }
    static const char* const sideNames[] = {"one-sided", "two-sided-long-edge", "two-sided-short-edge"};
    if (sides != Sides::printersDefault)
        job.options.append({QStringLiteral("sides"), QString::fromLatin1(sideNames[int(sides)])});
    // The sheets already lie as the panel chose, so no orientation is asked of the printer: it
    // would turn them a second time.
    if (!media.isEmpty())
        job.options.append({QStringLiteral("media"), media});
    job.options.append(queueOptions);
    return job;
}
