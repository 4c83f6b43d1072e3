// Searches a large document through the PDF view's searcher on the offscreen platform and
// reports how the main thread kept up while the matches streamed in.
//
//   pdfview_search_bench [file.pdf] [--query WORD] [--second WORD] [--document-only]
//
// Without a file, a 2,100-page document is made with qpdf from the corpus's tracemonkey paper
// repeated 150 times. A 1 ms timer runs on the main thread throughout; the longest gap between
// its ticks is the longest main-thread stall (what a user would feel as a frozen window).
// Reported: time to the first batch of rows, to the end of the search, matches, rows and
// batches, the longest stall and the 99th percentile gap, and how long a new query takes to
// cancel the running search (the second query starts as soon as a repeat of the first has
// announced its first rows).
// With --document-only the document's own background find runs with no searcher attached, to
// tell the searcher's share of a stall from the find's delivery.

#include "LargeDocument.h"
#include "MainThreadProbe.h"

#include "document/ZVDocument.h"
#include "pdfkit/view/PDFView.h"
#include "pdfview/PDFViewSearcher.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFKitTypes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

class Contents : public QObject {
public:
    void setQueryString(const QString& query)
    {
        setProperty("queryString", query);
        NotificationCenter::defaultCenter().post(PDFContentsQueryStringDidChangeNotification, this);
    }
};

class PlainDelegate : public QObject, public PDFDocumentDelegate {};

struct Run {
    double firstBatchMs = -1;
    double endMs = 0;
    int batches = 0;
    bool ended = false;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QString file;
    QString query = QStringLiteral("trace");
    QString second = QStringLiteral("the");
    bool documentOnly = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--query" && i + 1 < args.size())
            query = args[++i];
        else if (args[i] == "--second" && i + 1 < args.size())
            second = args[++i];
        else if (args[i] == "--document-only")
            documentOnly = true;
        else
            file = args[i];
    }
    QTemporaryDir dir;
    if (file.isEmpty())
        file = makeLargeDocument(dir.path());
    if (file.isEmpty()) {
        std::fprintf(stderr, "no document (is qpdf installed?)\n");
        return 1;
    }

    PlainDelegate delegate;
    PDFError error;
    auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(file), &delegate, &error);
    if (!document) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(error.message));
        return 1;
    }
    PDFView view;
    view.resize(900, 1000);
    view.show();
    view.setDocument(document);
    Contents contents;
    PDFViewSearcher searcher;
    searcher.setContents(&contents);
    searcher.setPdfView(&view);
    // With --document-only the searcher stays unbound, so nothing but the find itself runs.
    if (!documentOnly)
        searcher.awakeFromNib();
    QApplication::processEvents();

    Run run;
    QElapsedTimer clock;
    auto tokens = std::vector<NotificationCenter::Token>{
        NotificationCenter::defaultCenter().addObserver(PDFViewSearchDidFindMatchesNotification, &view,
                                                        [&](const Notification&) {
                                                            if (run.firstBatchMs < 0)
                                                                run.firstBatchMs = clock.nsecsElapsed() / 1e6;
                                                            ++run.batches;
                                                        }),
        NotificationCenter::defaultCenter().addObserver(PDFViewSearchDidEndNotification, &view,
                                                        [&](const Notification&) {
                                                            run.endMs = clock.nsecsElapsed() / 1e6;
                                                            run.ended = true;
                                                        }),
    };

    LagProbe meter;
    std::printf("document: %s, %d pages\n", qPrintable(file), document->pageCount());

    // The machine's own noise: the same meter with nothing to do. On a loaded machine (or a
    // virtual one) an idle event loop already misses its timer by this much now and then.
    {
        meter.start();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        meter.stop();
        std::printf("idle event loop, 3 s: longest stall %.2f ms (longest event %.2f ms, %.2f ms of it on the CPU), "
                    "p99 gap %.2f ms\n",
                    *std::max_element(meter.gaps.begin(), meter.gaps.end()), app.longestEventMs, app.longestEventCpuMs,
                    percentile(meter.gaps, 0.99));
    }

    if (documentOnly) {
        for (const QString& word : {query, query}) {
            int matches = 0;
            bool ended = false;
            auto match = NotificationCenter::defaultCenter().addObserver(
                PDFDocumentDidFindMatchNotification, document.get(), [&](const Notification&) { ++matches; });
            auto end = NotificationCenter::defaultCenter().addObserver(
                PDFDocumentDidEndFindNotification, document.get(), [&](const Notification&) { ended = true; });
            meter.start();
            clock.start();
            document->beginFindString(word);
            while (!ended)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            meter.stop();
            std::printf("document find \"%s\" alone: %.1f ms, %d matches; longest stall %.2f ms (longest event "
                        "%.2f ms, %.2f ms of it on the CPU), p99 gap %.2f ms\n",
                        qPrintable(word), clock.nsecsElapsed() / 1e6, matches,
                        *std::max_element(meter.gaps.begin(), meter.gaps.end()), app.longestEventMs,
                        app.longestEventCpuMs, percentile(meter.gaps, 0.99));
        }
        return 0;
    }

    // A whole search.
    meter.start();
    clock.start();
    contents.setQueryString(query);
    while (!run.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    meter.stop();
    std::printf("search \"%s\": first batch %.1f ms, end %.1f ms; %d matches, %zu rows, %d batches\n",
                qPrintable(query), run.firstBatchMs, run.endMs, searcher.realMatchedCount(),
                searcher.matchedItems() ? searcher.matchedItems()->size() : size_t(0), run.batches);
    std::printf("main thread: longest stall %.2f ms (longest event %.2f ms, %.2f ms of it on the CPU), p99 gap %.2f ms "
                "(target: under 16 ms)\n",
                *std::max_element(meter.gaps.begin(), meter.gaps.end()), app.longestEventMs, app.longestEventCpuMs,
                percentile(meter.gaps, 0.99));

    // A new query while the first (again, its page text now cached) is delivering its rows:
    // how long the change itself blocks.
    run = {};
    meter.start();
    clock.start();
    contents.setQueryString(query);
    while (run.batches == 0 && !run.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const bool wasRunning = searcher.isSearching();
    QElapsedTimer cancel;
    cancel.start();
    run = {};
    clock.start();
    contents.setQueryString(second);
    const double cancelMs = cancel.nsecsElapsed() / 1e6;
    while (!run.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    meter.stop();
    std::printf("new query \"%s\" during a search (%s): the change took %.2f ms; end %.1f ms, %d matches\n",
                qPrintable(second), wasRunning ? "running" : "already ended", cancelMs, run.endMs,
                searcher.realMatchedCount());
    std::printf(
        "main thread: longest stall %.2f ms (longest event %.2f ms, %.2f ms of it on the CPU), p99 gap %.2f ms\n",
        *std::max_element(meter.gaps.begin(), meter.gaps.end()), app.longestEventMs, app.longestEventCpuMs,
        percentile(meter.gaps, 0.99));
    return 0;
}
