// How long the saving service holds up the main thread while it saves a 1,000-page document.
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFPage.h"

#include "BenchStats.h"
#include "PdfAssembly.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A PDF whose pages each carry a line of text in their own content stream.
bool writePdfWithPages(const QString& path, int pages)
{
    std::vector<zvtest::TextPdfPage> texts(pages);
    for (int i = 0; i < pages; ++i) {
        QByteArray& text = texts[i].content;
        text = "BT /F1 11 Tf 72 720 Td 14 TL";
        for (int line = 0; line < 40; ++line)
            text += " (Page " + QByteArray::number(i + 1) + ", line " + QByteArray::number(line) + ") '";
        text += " ET\n";
    }
    const QByteArray out = zvtest::assembleTextPDF(texts);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

QString& documentPath()
{
    static QString path;
    return path;
}

// Each iteration: open the document, read its pages as the window does, add a bookmark, hand it
// to the service and wait until it is written. The time reported is the longest the main thread's event loop could not turn from the
// hand-over to the end of the save (a 1 ms heartbeat timer measures it); the hand-over alone, and
// the time from it until the file is replaced, are reported as counters.
void BM_SaveThousandPagesThroughTheService(benchmark::State& state)
{
    PDFSavingService service;
    double longestAddTaskMs = 0;
    std::vector<double> saveMs;
    for (auto _ : state) {
        auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(documentPath()), nullptr);
        if (!document) {
            state.SkipWithError("cannot open the generated document");
            return;
        }
        // As the window does once a document opens: its page maps and page sizes read on a worker.
        bool pagesRead = false;
        document->readPagesInBackground(QCoreApplication::instance(), [&pagesRead] { pagesRead = true; });
        while (!pagesRead)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // A bookmark on another page each time: the file holds those saved before, and a page
        // takes one bookmark only.
        const int page = document->pageCount() / 2 + int(saveMs.size());
        if (!document->addBookmarkWith(document->pageAtIndex(page), QStringLiteral("Page %1").arg(page + 1))) {
            state.SkipWithError("no bookmark could be added");
            return;
        }

        QElapsedTimer sinceTick;
        qint64 longestStallNs = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestStallNs = std::max(longestStallNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        heartbeat.start();
        sinceTick.start();
        QElapsedTimer addTask;
        addTask.start();
        service.addTask(document);
        longestAddTaskMs = std::max(longestAddTaskMs, addTask.nsecsElapsed() / 1e6);
        while (service.numberOfTasks() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        saveMs.push_back(addTask.nsecsElapsed() / 1e6);
        longestStallNs = std::max(longestStallNs, sinceTick.nsecsElapsed());
        heartbeat.stop();
        state.SetIterationTime(double(longestStallNs) / 1e9);
    }
    state.counters["addTask_ms_max"] = longestAddTaskMs;
    // From the hand-over to the file replaced.
    if (!saveMs.empty()) {
        std::sort(saveMs.begin(), saveMs.end());
        state.counters["save_ms_median"] = saveMs[saveMs.size() / 2];
        state.counters["save_ms_max"] = saveMs.back();
    }
}
BENCHMARK(BM_SaveThousandPagesThroughTheService)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A search of the whole document for a word it does not hold, on the worker as the window
// searches: every page's text is read (and kept as first read, for the check of a written file).
void searchEveryPage(PDFDocument& document)
{
    bool ended = false;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        PDFDocumentDidEndFindNotification, &document, [&](const Notification&) { ended = true; });
    document.beginFindString(QStringLiteral("zzyzx"));
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    NotificationCenter::defaultCenter().removeObserver(token);
}

// One square added and the document saved through the service, with and without a search before
// it, in turns (a fresh document each time): the time from the hand-over to the file replaced.
// Reported as medians and as the ratio of the saves after a search to those without, with the
// load average beside them.
//
// With a pause (the argument, in milliseconds), the page is first drawn as the view shows it
// and the square added that long after, as a user who sees the page and draws on it: on a machine
// whose hypervisor takes back the memory a guest frees (free page reporting), pages freed seconds
// before a save are faulted in from the host again as the new file is written
// (given_back_memory_probe), which without the pause only the search's freed memory is.
void BM_SaveOneSquareAfterASearch(benchmark::State& state)
{
    const int shownPagePauseMs = int(state.range(0));
    PDFSavingService service;
    std::vector<double> plain;
    std::vector<double> searched;
    for (auto _ : state) {
        for (const bool search : {false, true}) {
            auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(documentPath()), nullptr);
            if (!document) {
                state.SkipWithError("cannot open the document");
                return;
            }
            bool pagesRead = false;
            document->readPagesInBackground(QCoreApplication::instance(), [&pagesRead] { pagesRead = true; });
            while (!pagesRead)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (search)
                searchEveryPage(*document);
            // As a user saves: not in the moment the search ends, while its worker still lets go
            // of what it read.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            const int index = document->pageCount() / 2;
            if (shownPagePauseMs > 0) {
                (void)document->pageAtIndex(index)->imageForBox(kPDFDisplayBoxCropBox, 2.0);
                QElapsedTimer pause;
                pause.start();
                while (pause.elapsed() < shownPagePauseMs)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
            const QRectF bounds(100, 100 + 10 * double(plain.size() % 40), 50, 30);
            document->pageAtIndex(index)->addAnnotation(std::make_shared<PDFAnnotationSquare>(bounds));
            document->setNumberOfChanges(document->numberOfChanges() + 1);
            QElapsedTimer save;
            save.start();
            service.addTask(document);
            while (service.numberOfTasks() > 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            const double ms = save.nsecsElapsed() / 1e6;
            (search ? searched : plain).push_back(ms);
            state.SetIterationTime(ms / 1e3);
        }
    }
    state.counters["save_ms_median"] = median(plain);
    state.counters["after_search_ms_median"] = median(searched);
    state.counters["ratio"] = median(plain) > 0 ? median(searched) / median(plain) : 0;
    state.counters["load_average"] = loadAverage();
}
BENCHMARK(BM_SaveOneSquareAfterASearch)
    ->ArgName("shown_page_pause_ms")
    ->Arg(0)
    ->Arg(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// What a save is measured against: copying the same file as `cp` does, by the kernel where it can
// (its time is that of one iteration, beside save_ms_median above).
void BM_CopyTheFileAsCpDoes(benchmark::State& state)
{
    const std::filesystem::path from = documentPath().toStdString();
    const std::filesystem::path to = from.string() + ".copy";
    for (auto _ : state)
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(to);
}
BENCHMARK(BM_CopyTheFileAsCpDoes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same copy flushed to disk, as a save must before the copy may take the file's place.
void BM_CopyTheFileAndFlushIt(benchmark::State& state)
{
    const std::filesystem::path from = documentPath().toStdString();
    const std::filesystem::path to = from.string() + ".copy";
    for (auto _ : state) {
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
        const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
        ::fsync(fd);
        ::close(fd);
    }
    std::filesystem::remove(to);
}
BENCHMARK(BM_CopyTheFileAndFlushIt)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// saving_bench [document.pdf]: without a document, a generated one of 1,000 text pages. A given
// document is copied into a temporary folder first, and that copy is saved over and over.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    documentPath() = dir.filePath("document.pdf");
    if (argc > 1) {
        if (!QFile::copy(QString::fromLocal8Bit(argv[1]), documentPath()))
            return 1;
        QFile::setPermissions(documentPath(), QFile::ReadOwner | QFile::WriteOwner);
    } else if (!writePdfWithPages(documentPath(), 1000)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
