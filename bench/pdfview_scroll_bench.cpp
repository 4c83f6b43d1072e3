// Scrolls a large document from the top down through the PDF view on the offscreen platform,
// as a fast reader would, and reports how the main thread kept up; then edits an annotation on
// every frame while the saving service writes the document.
//
//   pdfview_scroll_bench [file.pdf] [--pages N] [--step PIXELS] [--width W] [--height H] [--no-save]
//
// Without a file, a large document is made with qpdf from the corpus's tracemonkey paper
// repeated (real text and figures on every page). A 16 ms timer drives the frames (a 60 Hz
// display); each frame moves the view by --step pixels and asks for a repaint, which Qt runs as
// its own event, as it does for a user's scrolling. A 1 ms probe timer runs on the main thread
// throughout: the gap between two of its ticks is how long the thread could not turn its event
// loop, whatever held it (frame, paint, tile deliveries, notifications, the saver's hand-over).
// Reported: time to the first sharp screen, the longest the thread was held up between two ticks
// (events handled and waits for a CPU; the rest of a gap it slept with nothing to do), the
// probe's gaps (median, 99th percentile, longest) with the longest single event and its CPU
// time, the share of frames that showed a page without any picture, the tile cache and the peak
// resident memory.

#include "LargeDocument.h"
#include "MainThreadProbe.h"

#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFTileCache.h"
#include "pdfkit/view/PDFView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs `frame` every 16 ms with the event loop turning in between, until it returns false.
template <class F>
void runFrames(F frame)
{
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(16);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (!frame())
            loop.quit();
    });
    timer.start();
    loop.exec();
}

// True when no page on screen has any picture: neither a sharp tile nor its preview.
bool showsPageWithoutPicture(PDFView& view)
{
    for (const auto& page : view.visiblePages()) {
        bool any = false;
        const quint32 generation = quint32(page->displayGeneration());
        const quint32 key = PDFTileCache::scaleKeyFor(view.scaleFactor() * view.devicePixelRatioF());
        for (int c = 0; c < 8 && !any; ++c)
            for (int r = 0; r < 8 && !any; ++r)
                any = view.tileCache()->contains({view.tileSerialForPage(page.get()), generation, key, c, r});
        const QSizeF size = page->displaySize(view.displayBox());
        const double previewScale = 384.0 / std::max(size.width(), size.height());
        any = any
              || view.tileCache()->contains(
                  {view.tileSerialForPage(page.get()), generation, PDFTileCache::scaleKeyFor(previewScale), -1, -1});
        if (!any)
            return true;
    }
    return false;
}

// Saves a copy of the file through the saving service (as the program saves) while a note on
// the page on screen is moved every frame and the view repaints; reports the probe's gaps.
void saveWhileEditing(PDFView& view, const QString& path, const QString& folder)
{
    const QString copy = folder + "/saved.pdf";
    QFile::remove(copy);
    if (!QFile::copy(path, copy) || !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner)) {
        std::printf("save while editing: cannot copy the file\n");
        return;
    }
    PDFError error;
    auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(copy), nullptr, &error);
    if (!document) {
        std::printf("save while editing: cannot open the copy: %s\n", qPrintable(error.message));
        return;
    }
    view.setDocument(document);
    // A reader edits and saves a while after opening: the pages and the outline a long document
    // reads on a worker after opening are in by then. Opening's own stalls are the launch
    // benchmark's.
    QElapsedTimer reading;
    reading.start();
    while (view.isLayoutProvisional() && reading.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("save while editing: the copy's pages and outline were read %.0f ms after opening\n",
                reading.nsecsElapsed() / 1e6);
    view.goToPage(document->pageAtIndex(std::min(10, document->pageCount() - 1)));
    const auto page = view.currentPage();
    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(72, 72, 100, 80));
    page->addAnnotation(square);
    QApplication::processEvents();

    PDFSavingService service;
    LagProbe probe;
    constexpr int kSaves = 3;
    std::vector<double> saveMs;
    int edits = 0;
    double longestEditMs = 0;
    probe.start();
    for (int save = 0; save < kSaves; ++save) {
        QElapsedTimer clock;
        clock.start();
        if (!service.addTask(document)) {
            std::printf("save while editing: the service refused the document\n");
            return;
        }
        runFrames([&] {
            const qreal dx = (edits++ % 40) < 20 ? 2 : -2;
            QElapsedTimer edit;
            edit.start();
            square->setBounds(square->bounds().translated(dx, 1));
            longestEditMs = std::max(longestEditMs, edit.nsecsElapsed() / 1e6);
            view.viewport()->update();
            return service.numberOfTasks() > 0;
        });
        saveMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    probe.stop();
    std::printf("save while editing: %d saves of %s (%d pages), %.0f / %.0f / %.0f ms each, a note moved on every "
                "frame (%d edits)\n",
                kSaves, qPrintable(QDir(path).dirName()), document->pageCount(), saveMs[0], saveMs[1], saveMs[2],
                edits);
    probe.report("save while editing");
    std::printf("save while editing: the longest edit (the note's setBounds) took %.2f ms\n", longestEditMs);
    probe.tableRow("longest main-thread stall, saving the file while a note moves every frame");
    view.setDocument(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);

    QString path;
    int pages = 300, step = 0, width = 1200, height = 900;
    bool save = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--pages" && i + 1 < args.size())
            pages = args[++i].toInt();
        else if (args[i] == "--step" && i + 1 < args.size())
            step = args[++i].toInt();
        else if (args[i] == "--width" && i + 1 < args.size())
            width = args[++i].toInt();
        else if (args[i] == "--height" && i + 1 < args.size())
            height = args[++i].toInt();
        else if (args[i] == "--no-save")
            save = false;
        else
            path = args[i];
    }
    QTemporaryDir temp;
    if (path.isEmpty()) {
        path = makeLargeDocument(temp.path());
        if (path.isEmpty()) {
            std::fprintf(stderr, "could not make the large document (is qpdf installed?)\n");
            return 1;
        }
    }

    LagProbe probe;
    probe.start();
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    probe.stop();
    probe.report("idle event loop, 1 s (the machine's own noise)");

    QElapsedTimer total;
    total.start();
    PDFError error;
    auto document = PDFDocument::documentWithFile(path, &error);
    if (!document) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error.message));
        return 1;
    }
    const double openMs = total.nsecsElapsed() / 1e6;

    PDFView view;
    view.resize(width, height);
    view.show();
    QElapsedTimer clock;
    clock.start();
    view.setDocument(document);
    const double setDocumentMs = clock.nsecsElapsed() / 1e6;
    const auto first = document->pageAtIndex(0);
    const double pageWidth = first ? first->displaySize(view.displayBox()).width() : 612;
    view.setScaleFactor((view.width() - view.scrollerWidth()) / pageWidth);
    while (!view.isSharp() && clock.elapsed() < 60000) {
        view.viewport()->repaint();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double firstSharpMs = clock.nsecsElapsed() / 1e6;

    if (step <= 0)
        step = view.viewport()->height() / 2;
    const int lastPage = std::min(pages, document->pageCount()) - 1;
    int frames = 0, framesWithBlank = 0;
    QScrollBar* bar = view.verticalScrollBar();
    QElapsedTimer scrolling;
    scrolling.start();
    probe.start();
    runFrames([&] {
        ++frames;
        bar->setValue(bar->value() + step);
        view.viewport()->update();
        if (showsPageWithoutPicture(view))
            ++framesWithBlank;
        return bar->value() < bar->maximum() && view.currentPage() && view.currentPage()->pageIndex() < lastPage;
    });
    probe.stop();
    const double scrollSeconds = scrolling.nsecsElapsed() / 1e9;

    std::printf("document: %s (%d pages), view %dx%d, scale %.3f (fit width), step %d px/frame\n",
                qPrintable(QDir(path).dirName()), document->pageCount(), width, height, view.scaleFactor(), step);
    std::printf("open: %.1f ms, setDocument (layout of all pages): %.1f ms\n", openMs, setDocumentMs);
    std::printf("time to first sharp screen: %.1f ms\n", firstSharpMs);
    std::printf("scrolled %d pages in %.1f s over %d frames\n",
                view.currentPage() ? view.currentPage()->pageIndex() + 1 : 0, scrollSeconds, frames);
    probe.report("scrolling");
    probe.tableRow(qPrintable(QStringLiteral("longest main-thread stall, scrolling %1 pages of %2")
                                  .arg(lastPage + 1)
                                  .arg(QDir(path).dirName())));
    std::printf("frames showing a page with no picture yet: %d of %d (%.1f%%)\n", framesWithBlank, frames,
                frames ? 100.0 * framesWithBlank / frames : 0.0);
    std::printf("tile cache: %d tiles, %.1f MiB; peak RSS %.1f MiB\n", view.tileCache()->count(),
                view.tileCache()->usedBytes() / 1048576.0, peakRssKiB() / 1024.0);

    if (save) {
        std::printf("\n");
        saveWhileEditing(view, path, temp.path());
    }
    return 0;
}
