// Printing a long document to a PDF file: how long it takes and how large the print is beside
// the document it comes from.
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/view/PDFPrinting.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString& documentPath()
{
    static QString path = QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
    return path;
}

// Each iteration prints every page to a file, as the print dialog's "Print to File" does; the
// copy of the document's bytes is made anew each time. Counters: the print's size in MB and as a
// share of the document's.
void BM_PrintEveryPageToAFile(benchmark::State& state)
{
    const bool withAnnotations = state.range(0);
    const auto document = PDFDocument::documentWithFile(documentPath());
    if (!document) {
        state.SkipWithError("cannot open the document");
        return;
    }
    QTemporaryDir dir;
    const QString output = dir.filePath("printed.pdf");
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        QString error;
        if (!PDFPrintDocument(*document, &printer, kPDFDisplayBoxCropBox, true, withAnnotations, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    const double printed = double(QFileInfo(output).size());
    state.counters["print_MB"] = printed / 1e6;
    state.counters["of_source"] = printed / double(QFileInfo(documentPath()).size());
    state.counters["pages"] = document->pageCount();
}
BENCHMARK(BM_PrintEveryPageToAFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// print_bench [document.pdf]: without a document, the R reference manual (r-doc-pdf).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        documentPath() = QString::fromLocal8Bit(argv[1]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
