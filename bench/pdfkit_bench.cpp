// PDF core benchmark: opening and drawing page 1, render throughput, search (first and
// repeated) and writing after an edit, each next to mutool and pdftoppm doing the same work.
// Opening and drawing are timed in fresh processes on both sides (ours through
// pdfkit_bench_child), then warm in this process.
// Not a test: run it by hand (see bench/README.md).
#include "BenchTiming.h"
#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr double kDpi = 150.0;
constexpr double kScale = kDpi / 72.0;
constexpr int kFreshRuns = 15;
constexpr int kRenderPages = 200;
constexpr int kRenderRuns = 5;

// mutool draw's arguments for drawing `pages` of `file` at 150 dpi in colour, as we do, to no file.
// Without -c, PNM output is drawn in grey: a byte a pixel instead of our four, a third of the
// pixel work; that figure is shown beside, for reference.
QStringList mutoolDraw(const QString& file, const QString& pages, bool grey = false)
{
    QStringList args{"draw", "-q", "-r", "150"};
    if (!grey)
        args << "-c"
             << "rgb";
    return args << "-F"
                << "pnm"
                << "-o"
                << "/dev/null" << file << pages;
}

// Wall-clock of a fresh process from its start to its exit, or -1 when it is missing or fails.
double toolMs(const QString& program, const QStringList& args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    p.waitForFinished(600000);
    const double ms = t.nsecsElapsed() / 1e6;
    return (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) ? ms : -1;
}

// Runs each of `runs` `rounds` times, in turns that start with a different one each round: no
// program always follows the same other one (a program that leaves much memory freed behind
// changes what the next one finds).
void inTurns(int rounds, const std::vector<std::function<void()>>& runs)
{
    const int n = int(runs.size());
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < n; ++i)
            runs[size_t((round + i) % n)]();
}

// This process's resident memory (VmRSS), in MB.
double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return -1;
}

void row(const char* what, double ours, double mutool, double poppler)
{
    std::printf("%-58s %10.1f ms", what, ours);
    if (mutool > 0)
        std::printf("   mutool %9.1f ms (ours/mutool %.2fx)", mutool, ours / mutool);
    if (poppler > 0)
        std::printf("   pdftoppm %9.1f ms (pdftoppm/ours %.2fx)", poppler, poppler / ours);
    std::printf("\n");
}

// A row of the comparison table (bench/compare collects the rows of every benchmark).
void tableRow(const char* measure, const QString& ours, const QString& peer, double ratio)
{
    std::printf("| %s | %s | %s | %.2fx |\n", measure, qPrintable(ours), qPrintable(peer), ratio);
}

QString ms(double value)
{
    return QString::number(value, 'f', 0) + " ms";
}

QImage renderPage(PDFPage& page)
{
    auto list = page.displayList(true);
    if (!list)
        return {};
    PDFRenderRequest r;
    r.scale = kScale;
    return list->render(r);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString file =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
    const QString word = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("matrix");
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "%s not found; install r-doc-pdf or pass a PDF path\n", qPrintable(file));
        return 1;
    }
    QTemporaryDir tmp;
    if (auto probe = PDFDocument::documentWithFile(file))
        std::printf("file: %s (%d pages)\n\n", qPrintable(file), probe->pageCount());

    // 1. Open and draw page 1 at 150 dpi in a fresh process, ours and the tools' timed alike
    // (process start to exit), taken in turns so that load hits all of them alike.
    const QString child = QCoreApplication::applicationDirPath() + "/pdfkit_bench_child";
    if (!QFileInfo(child).isExecutable()) {
        std::fprintf(stderr, "%s not found: build the pdfkit_bench_child target\n", qPrintable(child));
        return 1;
    }
    std::vector<double> oursFresh, mutoolFresh, mutoolGreyFresh, popplerFresh;
    inTurns(kFreshRuns, {
                            [&] {
                                oursFresh.push_back(toolMs(child, {"first", file}));
                            },
                            [&] { mutoolFresh.push_back(toolMs("mutool", mutoolDraw(file, "1"))); },
                            [&] { mutoolGreyFresh.push_back(toolMs("mutool", mutoolDraw(file, "1", true))); },
                            [&] {
                                popplerFresh.push_back(toolMs("pdftoppm", {"-r", "150", "-f", "1", "-l", "1",
                                                                           "-singlefile", file, tmp.filePath("p")}));
                            },
                        });
    const double popplerFirst = median(popplerFresh);
    const double oursFirstMs = median(oursFresh), mutoolFirstMs = median(mutoolFresh);
    char label[80];
    std::snprintf(label, sizeof label, "open + page 1 at 150 dpi, fresh process (median of %d)", kFreshRuns);
    row(label, oursFirstMs, mutoolFirstMs, popplerFirst);
    row("  the same, against mutool drawing in grey", oursFirstMs, median(mutoolGreyFresh), -1);

    // The same in this process: the first open (MuPDF's context, fonts and glyph cache start
    // empty), then warm ones.
    std::vector<double> firstRuns;
    for (int i = 0; i < 7; ++i)
        firstRuns.push_back(timeMs([&] {
            auto doc = PDFDocument::documentWithFile(file);
            renderPage(*doc->pageAtIndex(0));
        }));
    row("open + page 1 at 150 dpi, in process, first (cold)", firstRuns.front(), median(mutoolFresh), popplerFirst);
    row("open + page 1 at 150 dpi, warm, in process, median of 7", median(firstRuns), median(mutoolFresh),
        popplerFirst);

    // 2. Throughput over the first N pages: fresh processes (ours on one thread, as mutool
    // draws), then in this process on one thread and on two workers.
    auto doc = PDFDocument::documentWithFile(file);
    const int n = std::min(kRenderPages, doc->pageCount());
    const QString range = QStringLiteral("1-%1").arg(n);
    std::vector<double> oursRender, mutoolRender, mutoolGreyRender;
    inTurns(kRenderRuns, {
                             [&] {
                                 oursRender.push_back(toolMs(child, {"render", file, QString::number(n)}));
                             },
                             [&] { mutoolRender.push_back(toolMs("mutool", mutoolDraw(file, range))); },
                             [&] { mutoolGreyRender.push_back(toolMs("mutool", mutoolDraw(file, range, true))); },
                         });
    const double oursAll = median(oursRender), mutoolAll = median(mutoolRender);
    std::snprintf(label, sizeof label, "render %d pages at 150 dpi, fresh process (median of %d)", n, kRenderRuns);
    row(label, oursAll, mutoolAll, -1);
    row("  the same, against mutool drawing in grey", oursAll, median(mutoolGreyRender), -1);

    // Each on a document of its own, opened but not yet drawn, so the two compare like with like
    // (and two workers show what the threads cost each other).
    auto forOneThread = PDFDocument::documentWithFile(file);
    std::vector<std::shared_ptr<PDFPage>> list;
    for (int i = 0; i < n; ++i)
        list.push_back(forOneThread->pageAtIndex(i));
    const double oneThread = timeMs([&] {
        for (auto& p : list)
            renderPage(*p);
    });
    auto forTwoWorkers = PDFDocument::documentWithFile(file);
    std::vector<std::shared_ptr<PDFPage>> list2;
    for (int i = 0; i < n; ++i)
        list2.push_back(forTwoWorkers->pageAtIndex(i));
    const double twoThreads = timeMs([&] {
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 2; ++w)
            workers.emplace_back([&] {
                for (int i = next++; i < n; i = next++)
                    renderPage(*list2[size_t(i)]);
            });
        for (auto& t : workers)
            t.join();
    });
    std::snprintf(label, sizeof label, "render %d pages at 150 dpi, in process, new document, 1 thread", n);
    row(label, oneThread, mutoolAll, -1);
    std::snprintf(label, sizeof label, "render %d pages at 150 dpi, in process, new document, 2 workers", n);
    row(label, twoThreads, mutoolAll, -1);
    std::printf("%-58s %10.1f pages/s (fresh process), %.1f (in process, 1 thread), %.1f (in process, 2 workers)\n\n",
                "throughput", n * 1000.0 / oursAll, n * 1000.0 / oneThread, n * 1000.0 / twoThreads);

    // 3. Search every page, first time (text extraction) and again (cached text).
    auto searchDoc = PDFDocument::documentWithFile(file);
    size_t hits = 0;
    const double firstSearch = timeMs([&] { hits = searchDoc->findString(word).size(); });
    const double repeatSearch = timeMs([&] { searchDoc->findString(word); });
    std::printf("%-58s %10.1f ms (%zu matches of \"%s\")\n", "search all pages, first", firstSearch, hits,
                qPrintable(word));
    std::printf("%-58s %10.1f ms (repeat/first %.3fx)\n", "search all pages, repeated", repeatSearch,
                repeatSearch / firstSearch);
    // The way the program searches: on the worker, results posted back to this thread.
    auto asyncDoc = PDFDocument::documentWithFile(file);
    int asyncHits = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(PDFDocumentDidFindMatchNotification, asyncDoc.get(),
                                                                 [&](const Notification&) { ++asyncHits; });
    const double residentBefore = residentMB();
    for (const char* pass : {"first", "repeated"}) {
        asyncHits = 0;
        const double ms = timeMs([&] {
            asyncDoc->beginFindString(word);
            while (asyncDoc->isFinding())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        });
        std::printf("%-58s %10.1f ms (%d matches; RSS %.0f MB, %.0f MB before the first)\n",
                    pass[0] == 'f' ? "background search, first" : "background search, repeated", ms, asyncHits,
                    residentMB(), residentBefore);
    }
    // A whole file written after a search is checked against the text of every page the search
    // read; one written before any page was read, against none.
    for (const auto& [label, document] : {std::pair{"check of the file written, after a search", asyncDoc},
                                          std::pair{"check of the file written, no page read",
                                                    PDFDocument::documentWithFile(file)}}) {
        const QString written = tmp.filePath("checked.pdf");
        const auto check = document->writtenFileCheck();
        if (!document->writeToFile(written)) {
            std::printf("%-58s write FAILED\n", label);
            continue;
        }
        bool passed = false;
        const double ms = timeMs([&] { passed = check(written, nullptr); });
        std::printf("%-58s %10.1f ms (%s)\n", label, ms, passed ? "passed" : "FAILED");
    }
    std::printf("\n");

    // 4. Write after one edit.
    auto writeDoc = PDFDocument::documentWithFile(file);
    writeDoc->pageAtIndex(0)->setRotation(90);
    const QString out = tmp.filePath("written.pdf");
    bool ok = false;
    const double write = timeMs([&] { ok = writeDoc->writeToFile(out); });
    const double mutoolClean = toolMs("mutool", {"clean", file, tmp.filePath("clean.pdf")});
    row(ok ? "rotate page 1 and write the file" : "write FAILED", write, mutoolClean, -1);
    std::printf("  written %.1f MB (source %.1f MB)\n", QFileInfo(out).size() / 1e6, QFileInfo(file).size() / 1e6);

    // 5. Saving after one edit as the program does (outline read, a note added): the update
    // appended to the file, next to the whole file written (a removed annotation forces that),
    // mutool clean and qpdf rewriting it. Medians of 3, taken in turns so load hits all alike.
    std::vector<double> appended, whole, clean, qpdf, appendedData, wholeData;
    qint64 appendedBytes = 0, wholeBytes = 0, qpdfBytes = 0;
    for (int i = 0; i < 3; ++i) {
        auto doc = PDFDocument::documentWithFile(file);
        doc->outlineRoot();
        doc->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));
        const QString a = tmp.filePath("appended.pdf");
        appended.push_back(timeMs([&] { doc->writeToFile(a); }));
        appendedBytes = QFileInfo(a).size();

        auto other = PDFDocument::documentWithFile(file);
        other->outlineRoot();
        other->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));
        for (int index = 0; index < other->pageCount(); ++index) {
            auto page = other->pageAtIndex(index);
            if (!page->annotations().empty()) {
                const auto first = page->annotations().front();
                page->removeAnnotation(first);
                break;
            }
        }
        const QString w = tmp.filePath("whole.pdf");
        whole.push_back(timeMs([&] { other->writeToFile(w); }));
        wholeBytes = QFileInfo(w).size();
        appendedData.push_back(timeMs([&] { doc->dataRepresentation(); }));
        wholeData.push_back(timeMs([&] { other->dataRepresentation(); }));

        clean.push_back(toolMs("mutool", {"clean", file, tmp.filePath("clean.pdf")}));
        const QString q = tmp.filePath("qpdf.pdf");
        qpdf.push_back(toolMs("qpdf", {file, q}));
        qpdfBytes = QFileInfo(q).size();
    }
    const double source = double(QFileInfo(file).size());
    std::printf(
        "%-58s %10.1f ms   whole file %9.1f ms (appended/whole %.2fx)   mutool clean %9.1f ms   qpdf %9.1f ms\n",
        "add a note and save (median of 3)", median(appended), median(whole), median(appended) / median(whole),
        median(clean), median(qpdf));
    std::printf("  bytes only, no disk: appended %.1f ms, whole file %.1f ms (%.2fx)\n", median(appendedData),
                median(wholeData), median(appendedData) / median(wholeData));
    std::printf(
        "  sizes: appended %.2f MB (%.3fx source)   whole %.2f MB (%.2fx)   qpdf %.2f MB (%.2fx)   source %.2f MB\n",
        appendedBytes / 1e6, appendedBytes / source, wholeBytes / 1e6, wholeBytes / source, qpdfBytes / 1e6,
        qpdfBytes / source, source / 1e6);

    std::printf("\n");
    tableRow("open + page 1 at 150 dpi, fresh process", ms(oursFirstMs), "mutool, colour " + ms(mutoolFirstMs),
             oursFirstMs / mutoolFirstMs);
    tableRow(qPrintable(QStringLiteral("render %1 pages at 150 dpi, fresh process").arg(n)), ms(oursAll),
             "mutool, colour " + ms(mutoolAll), oursAll / mutoolAll);
    tableRow("file written after one edit",
             QStringLiteral("%1 MB (%2x the source)")
                 .arg(appendedBytes / 1e6, 0, 'f', 2)
                 .arg(appendedBytes / source, 0, 'f', 3),
             QStringLiteral("qpdf %1 MB").arg(qpdfBytes / 1e6, 0, 'f', 2), double(appendedBytes) / double(qpdfBytes));
    tableRow("save after one edit, total",
             ms(median(appended))
                 + QStringLiteral(" (%1x our whole rewrite)").arg(median(appended) / median(whole), 0, 'f', 2),
             "mutool clean " + ms(median(clean)), median(appended) / median(clean));
    return 0;
}
