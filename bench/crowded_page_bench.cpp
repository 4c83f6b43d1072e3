// A page crowded with annotations: what adding one annotation and moving one costs in a real
// document tab (view, overlay, annotation list, change count), for pages of 50 to 5,000
// annotations. Two figures per edit:
//   view_ms   the main thread's time inside the edit call itself (the view's own work);
//   shown_ms  from the edit to the end of the repaint that shows it: the edit, the events it
//             posted, the part of the page it touched drawn again on a worker, and the window
//             painting what the edit marked for repainting (the page, its overlay and the list).
// An edit is meant to show in under 50 ms whatever the page holds.
//
//   crowded_page_bench [--benchmark_filter=...]
//   ZV_BENCH_LIST=1 crowded_page_bench   (with the sidebar's annotation list shown)

#include "BenchTab.h"
#include "BenchTiming.h"
#include "CrowdedPage.h"

#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "sidebar/PDFSidebarContainer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

namespace {

double threadCpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Main-thread CPU milliseconds one call of `work` takes.
template <class F>
double threadCpuMs(F work)
{
    const double before = threadCpuNowMs();
    work();
    return threadCpuNowMs() - before;
}

struct Tab {
    QTemporaryDir folder;
    std::unique_ptr<PDFContents> contents;
    ZVPDFView* view = nullptr;
    std::shared_ptr<PDFPage> page;

    explicit Tab(int count)
    {
        const QString path = folder.filePath(QStringLiteral("crowded.pdf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(zvtest::crowdedPage(count)) < 0)
            return;
        file.close();
        contents = openDocumentTab(path, QSize(1200, 1000));
        view = contents->primaryPDFView();
        if (!view->document())
            return;
        if (qEnvironmentVariableIsSet("ZV_BENCH_LIST"))
            contents->setSidebarMode(PDFSidebarMode::annotations);
        page = view->document()->pageAtIndex(0);
        settle();
    }
    ~Tab()
    {
        if (view && view->zvDocument())
            view->zvDocument()->setNumberOfChanges(0);
    }
    // Hands out what the edit posted, waits for the parts of the page it has drawn again, and
    // paints what it marked for repainting, as the window does.
    void settle()
    {
        view->waitForRendering();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
};

void report(benchmark::State& state, double viewMs, double shownMs)
{
    const double n = double(state.iterations());
    state.counters["view_ms"] = viewMs / n;
    state.counters["shown_ms"] = shownMs / n;
}

// Each edit is timed on a page of 50, 500 and 5,000 annotations, ten times.
void onCrowdedPages(benchmark::internal::Benchmark* b)
{
    b->ArgName("annotations")->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(10);
}

void BM_AddOne(benchmark::State& state)
{
    Tab tab(int(state.range(0)));
    if (!tab.page) {
        state.SkipWithError("the document did not open");
        return;
    }
    double viewMs = 0, shownMs = 0;
    for (auto _ : state) {
        std::shared_ptr<PDFAnnotation> added;
        QElapsedTimer clock;
        clock.start();
        viewMs += threadCpuMs([&] {
            added = tab.view->addAnnotationWithType(QStringLiteral("Square"), tab.page, QRectF(300, 300, 40, 40));
        });
        tab.settle();
        shownMs += clock.nsecsElapsed() / 1e6;
        state.PauseTiming();
        tab.view->removeAnnotation(added);
        tab.settle();
        state.ResumeTiming();
    }
    report(state, viewMs, shownMs);
}
BENCHMARK(BM_AddOne)->Apply(onCrowdedPages);

// A move as a drag ends: the selected annotation's bounds change once, recorded for undo.
void BM_MoveOne(benchmark::State& state)
{
    Tab tab(int(state.range(0)));
    if (!tab.page || tab.page->annotations().empty()) {
        state.SkipWithError("the document did not open");
        return;
    }
    const auto annotation = tab.page->annotations()[1];
    tab.view->setSelectedAnn(annotation);
    tab.settle();
    double viewMs = 0, shownMs = 0;
    int i = 0;
    for (auto _ : state) {
        const QRectF bounds = annotation->bounds().translated(++i % 2 ? 30 : -30, 0);
        QElapsedTimer clock;
        clock.start();
        viewMs += threadCpuMs([&] { annotation->setBounds(bounds); });
        tab.settle();
        shownMs += clock.nsecsElapsed() / 1e6;
    }
    report(state, viewMs, shownMs);
}
BENCHMARK(BM_MoveOne)->Apply(onCrowdedPages);

} // namespace

int main(int argc, char** argv)
{
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    QTemporaryDir settings;
    useSettingsIn(settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
