// The thumbnails sidebar of a large document, in three workloads, reporting how the main thread
// kept up:
//
//   sidebar_thumbs_bench [file.pdf] [--rows N] [--step PIXELS]
//       scrolls the list from the top down as a fast reader would;
//   sidebar_thumbs_bench [file.pdf] --page-edits N [--no-thumbs]
//       removes a page N times, undoing each removal, with the thumbnails shown (or, with
//       --no-thumbs, with the sidebar showing its bookmarks: the document's own cost);
//   sidebar_thumbs_bench --crowded ANNOTATIONS [--edits N]
//       moves one annotation of a page that holds ANNOTATIONS N times in a row, 16 ms apart (a
//       drag), with the page's thumbnail on screen.
//
// The default file is the R reference manual (2,415 pages; apt-get install r-doc-pdf); the scale
// files (the manual joined up to 20 times, 48,300 pages) show how the cost grows. Scrolling: each
// frame moves the list by --step pixels (default: half the list), paints synchronously, then lets
// 16 ms pass with the event loop running (a 60 Hz display). Reported: the time to show the tab,
// the longest main-thread stall and the 99th percentile frame time, the thumbnails rendered, and
// how many frames showed a row whose thumbnail had not arrived yet. Page and annotation edits: each
// edit runs as one event, as a key press or a mouse release would run it; reported are the longest
// event (wall and CPU time) the main thread handled from the edit until everything it started
// was done, and the thumbnails rendered.

#include "BenchTab.h"
#include "BenchTiming.h"
#include "MainThreadProbe.h"
#include "PdfAssembly.h"

#include "controls/ZVTableView.h"
#include "document/ZVDefaults.h"
#include "edits/ZVPageEdits.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "sidebar/PDFSidebarContainer.h"
#include "sidebar/PDFSidebarController.h"
#include "sidebar/PDFSidebarThumbContents.h"
#include "sidebar/PDFThumbnailRenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

TimedApplication* timedApp()
{
    return static_cast<TimedApplication*>(qApp);
}

PDFSidebarThumbContents* thumbsOf(PDFContents* contents)
{
    auto* container = contents->view()->findChild<PDFSidebarContainer*>();
    return container ? static_cast<PDFSidebarThumbContents*>(
               container->controller()->tabContents(PDFSidebarController::thumbnails))
                     : nullptr;
}

void waitForLayout(ZVPDFView* view)
{
    bool laidOut = !view->isLayoutProvisional();
    const auto token = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(PDFViewPagesLaidOutNotification), view, [&](const Notification&) { laidOut = true; });
    QElapsedTimer clock;
    clock.start();
    while (!laidOut && clock.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    NotificationCenter::defaultCenter().removeObserver(token);
}

void waitForThumbnails(PDFSidebarThumbContents* thumbs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while ((!thumbs->renderer()->isIdle() || thumbs->renderer()->renderCount() == 0) && clock.elapsed() < 60000);
}

// Runs `edit` as one event of its own, then everything it started until the event loop has been
// idle for `quietMs`; answers the longest event's wall and CPU milliseconds.
struct Step {
    double longestMs = 0;
    double longestCpuMs = 0;
    QByteArray receiver;
    double allCpuMs = 0; // every event of the step
};
Step runStep(const std::function<void()>& edit, int quietMs = 300)
{
    timedApp()->resetLongest();
    QTimer::singleShot(0, qApp, edit);
    QElapsedTimer quiet;
    quiet.start();
    long events = -1;
    while (quiet.elapsed() < quietMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timedApp()->events != events) {
            events = timedApp()->events;
            quiet.restart();
        }
    }
    return {timedApp()->longestEventMs, timedApp()->longestEventCpuMs, timedApp()->longestEventReceiver,
            timedApp()->cpuSumMs};
}

void printSteps(const char* what, const std::vector<Step>& steps)
{
    std::vector<double> wall, cpu, allCpu;
    for (const Step& step : steps) {
        wall.push_back(step.longestMs);
        cpu.push_back(step.longestCpuMs);
        allCpu.push_back(step.allCpuMs);
    }
    const auto worst = std::max_element(steps.begin(), steps.end(),
                                        [](const Step& a, const Step& b) { return a.longestCpuMs < b.longestCpuMs; });
    std::printf("%s: longest event per step median %.2f ms (%.2f ms CPU), worst %.2f ms (%.2f ms CPU, to %s); "
                "all events of a step median %.2f ms CPU\n",
                what, median(wall), median(cpu), worst == steps.end() ? 0.0 : worst->longestMs,
                worst == steps.end() ? 0.0 : worst->longestCpuMs,
                worst == steps.end() ? "-" : worst->receiver.constData(), median(allCpu));
}

int scroll(const QString& path, int rows, int step)
{
    double openMs = 0;
    auto contents = openDocumentTab(path, QSize(1200, 900), 60000, &openMs);
    QElapsedTimer clock;
    clock.start();
    contents->setSidebarMode(PDFSidebarMode::thumbnails);
    PDFSidebarThumbContents* thumbs = thumbsOf(contents.get());
    ZVTableView* table = thumbs->tableView();
    table->viewport()->repaint();
    const double showMs = clock.nsecsElapsed() / 1e6;
    waitForThumbnails(thumbs);
    const double firstThumbnailsMs = clock.nsecsElapsed() / 1e6;
    const int firstRenders = thumbs->renderer()->renderCount();

    if (step <= 0)
        step = table->viewport()->height() / 2;
    QScrollBar* bar = table->verticalScrollBar();
    std::vector<double> frames;
    int framesWaiting = 0;
    QElapsedTimer scrolling;
    scrolling.start();
    while (bar->value() < bar->maximum()) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() + step);
        table->viewport()->repaint();
        frames.push_back(frame.nsecsElapsed() / 1e6);
        const int top = table->indexAt(QPoint(1, 1)).row();
        bool current = true;
        thumbs->renderer()->thumbnail(thumbs->pageAtRow(top), contents->primaryPDFView()->displayBox(),
                                      PDFSidebarThumbContents::thumbnailSize, table->viewport()->devicePixelRatioF(),
                                      &current);
        framesWaiting += current ? 0 : 1;
        while (frame.elapsed() < 16)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        if (top >= rows - 1)
            break;
    }
    const double scrollSeconds = scrolling.nsecsElapsed() / 1e9;

    std::printf("document: %s (%d pages), sidebar list %dx%d, rows %d px high, step %d px/frame\n", qPrintable(path),
                thumbs->numberOfRows(), table->viewport()->width(), table->viewport()->height(), table->rowHeight(),
                step);
    std::printf("open: %.1f ms; show the thumbnails tab: %.1f ms; first thumbnails on screen: %.1f ms (%d renders)\n",
                openMs, showMs, firstThumbnailsMs, firstRenders);
    std::printf("scrolled to row %d in %.1f s over %zu frames\n", table->indexAt(QPoint(1, 1)).row() + 1, scrollSeconds,
                frames.size());
    std::printf("main-thread frame time: median %.2f ms, p99 %.2f ms, longest stall %.2f ms\n", percentile(frames, 0.5),
                percentile(frames, 0.99), frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()));
    std::printf("frames whose top row still waited for its thumbnail: %d of %zu; thumbnails rendered: %d\n",
                framesWaiting, frames.size(), thumbs->renderer()->renderCount());
    contents->destroy(nullptr);
    return 0;
}

int pageEdits(const QString& path, int rounds, bool withThumbs)
{
    auto contents = openDocumentTab(path, QSize(1200, 900));
    ZVPDFView* view = contents->primaryPDFView();
    waitForLayout(view);
    contents->setSidebarMode(withThumbs ? PDFSidebarMode::thumbnails : PDFSidebarMode::bookmarks);
    PDFSidebarThumbContents* thumbs = withThumbs ? thumbsOf(contents.get()) : nullptr;
    if (thumbs)
        waitForThumbnails(thumbs);
    const auto document = view->document();
    const int pages = document->pageCount();
    // Half way down, with the view and the list there.
    const int at = pages / 2;
    view->goToPage(document->pageAtIndex(at));
    runStep([] {});
    const int rendersBefore = thumbs ? thumbs->renderer()->renderCount() : 0;
    std::vector<Step> removals, undos;
    for (int i = 0; i < rounds; ++i) {
        removals.push_back(runStep(
            [&] { ZVPageEdits::removePages(document, view->undoManager(), {at + 1}, QStringLiteral("Delete Page")); }));
        undos.push_back(runStep([&] { view->undoManager()->undo(); }));
    }
    std::printf("document: %s (%d pages), %s; page %d removed and put back %d times\n", qPrintable(path), pages,
                withThumbs ? "thumbnails shown" : "bookmarks shown, no thumbnails tab", at + 2, rounds);
    printSteps("remove a page", removals);
    printSteps("undo (insert it again)", undos);
    if (thumbs)
        std::printf("thumbnails rendered meanwhile: %d\n", thumbs->renderer()->renderCount() - rendersBefore);
    view->zvDocument()->setNumberOfChanges(0);
    contents->destroy(nullptr);
    return 0;
}

// One Letter page of `count` annotations (squares and notes in rows that cover the page).
QByteArray crowdedPage(int count)
{
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", {}};
    QByteArray annots;
    for (int i = 0; i < count; ++i) {
        const int x = 20 + (i % 25) * 22, y = 20 + (i / 25 % 34) * 22;
        const QByteArray rect = "/Rect [" + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' '
                                + QByteArray::number(x + 18) + ' ' + QByteArray::number(y + 18) + ']';
        objects.push_back(i % 2 ? "<< /Type /Annot /Subtype /Square " + rect + " /C [1 0 0] /BS << /W 1 >> >>"
                                : "<< /Type /Annot /Subtype /Text " + rect + " /Contents (Note) >>");
        annots += QByteArray::number(4 + i) + " 0 R ";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>";
    return zvtest::assemblePDF(objects);
}

int crowded(int count, int edits, bool withThumbs)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("crowded.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(crowdedPage(count)) < 0)
        return 1;
    file.close();
    auto contents = openDocumentTab(path, QSize(1200, 900));
    ZVPDFView* view = contents->primaryPDFView();
    contents->setSidebarMode(PDFSidebarMode::thumbnails);
    PDFSidebarThumbContents* thumbs = thumbsOf(contents.get());
    waitForThumbnails(thumbs);
    // The document's own cost: the list not shown, its tab still following the view.
    if (!withThumbs)
        contents->setSidebarMode(PDFSidebarMode::bookmarks);
    const auto page = view->document()->pageAtIndex(0);
    if (!page || page->annotations().size() < 2)
        return 1;
    const auto annotation = page->annotations()[1];
    // Selected, as the annotation a drag moves is: the view hears of its changes.
    view->setSelectedAnn(annotation);
    waitForThumbnails(thumbs);
    const int rendersBefore = thumbs->renderer()->renderCount();
    std::vector<Step> steps;
    QElapsedTimer clock;
    clock.start();
    timedApp()->resetLongest();
    for (int i = 0; i < edits; ++i) {
        QTimer::singleShot(0, qApp,
                           [&, i] { annotation->setBounds(annotation->bounds().translated(i % 2 ? 3 : -3, 0)); });
        QElapsedTimer frame;
        frame.start();
        while (frame.elapsed() < 16)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    const Step during{timedApp()->longestEventMs, timedApp()->longestEventCpuMs, timedApp()->longestEventReceiver};
    const double blockedMs = timedApp()->longestBlockedMs;
    const int rendersDuring = thumbs->renderer()->renderCount() - rendersBefore;
    bool current = false;
    const auto isCurrent = [&] {
        thumbs->renderer()->thumbnail(page, view->displayBox(), PDFSidebarThumbContents::thumbnailSize,
                                      thumbs->tableView()->viewport()->devicePixelRatioF(), &current);
        return current;
    };
    QElapsedTimer after;
    after.start();
    while (withThumbs && after.elapsed() < 10000 && !(isCurrent() && thumbs->renderer()->isIdle()))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double currentMs = after.nsecsElapsed() / 1e6;
    std::printf("one page of %d annotations, thumbnails %s; %d moves of one annotation, 16 ms apart\n", count,
                withThumbs ? "shown" : "not shown", edits);
    std::printf("during the moves: longest event %.2f ms (%.2f ms CPU, to %s), longest wait within one event %.2f ms; "
                "thumbnails rendered %d\n",
                during.longestMs, during.longestCpuMs, during.receiver.constData(), blockedMs, rendersDuring);
    std::printf("after the last move: the thumbnail current in %.1f ms; thumbnails rendered in all %d\n", currentMs,
                thumbs->renderer()->renderCount() - rendersBefore);
    view->zvDocument()->setNumberOfChanges(0);
    contents->destroy(nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    preferOffscreenPlatform();
    TimedApplication app(argc, argv);
    QTemporaryDir settings;
    useSettingsIn(settings.path());

    QString path = QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
    int rows = 2415, step = 0, pageRounds = 0, annotations = 0, edits = 30;
    bool withThumbs = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == "--step" && i + 1 < args.size())
            step = args[++i].toInt();
        else if (args[i] == "--page-edits" && i + 1 < args.size())
            pageRounds = args[++i].toInt();
        else if (args[i] == "--no-thumbs")
            withThumbs = false;
        else if (args[i] == "--crowded" && i + 1 < args.size())
            annotations = args[++i].toInt();
        else if (args[i] == "--edits" && i + 1 < args.size())
            edits = args[++i].toInt();
        else
            path = args[i];
    }
    if (annotations > 0)
        return crowded(annotations, edits, withThumbs);
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "no file %s (apt-get install r-doc-pdf)\n", qPrintable(path));
        return 1;
    }
    if (pageRounds > 0)
        return pageEdits(path, pageRounds, withThumbs);
    return scroll(path, rows, step);
}
