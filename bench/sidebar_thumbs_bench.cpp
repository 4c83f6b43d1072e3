// Opens a large document in a document tab, shows the thumbnails sidebar and scrolls it from
// the top down as a fast reader would, reporting how the main thread kept up.
//
//   sidebar_thumbs_bench [file.pdf] [--rows N] [--step PIXELS]
//
// The default file is the R reference manual (2,415 pages; apt-get install r-doc-pdf). Each
// frame moves the list by --step pixels (default: half the list), paints synchronously, then
// lets 16 ms pass with the event loop running (a 60 Hz display). Reported: the time to show
// the tab, the longest main-thread stall and the 99th percentile frame time, the thumbnails
// rendered, and how many frames showed a row whose thumbnail had not arrived yet.

#include "BenchTiming.h"

#include "controls/ZVTableView.h"
#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settings;
    UserDefaults::standard().setStorageFolder(settings.path());
    ZVDefaults::registerDefaults();

    QString path = QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
    int rows = 2415, step = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == "--step" && i + 1 < args.size())
            step = args[++i].toInt();
        else
            path = args[i];
    }
    if (!QFile::exists(path)) {
        std::fprintf(stderr, "no file %s (apt-get install r-doc-pdf)\n", qPrintable(path));
        return 1;
    }

    auto contents = std::make_unique<PDFContents>(QUrl::fromLocalFile(path));
    contents->view()->resize(1200, 900);
    contents->view()->show();
    QElapsedTimer clock;
    clock.start();
    while (!contents->primaryPDFView()->document() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double openMs = clock.nsecsElapsed() / 1e6;

    clock.restart();
    contents->setSidebarMode(PDFSidebarMode::thumbnails);
    auto* container = contents->view()->findChild<PDFSidebarContainer*>();
    auto* thumbs =
        static_cast<PDFSidebarThumbContents*>(container->controller()->tabContents(PDFSidebarController::thumbnails));
    ZVTableView* table = thumbs->tableView();
    table->viewport()->repaint();
    const double showMs = clock.nsecsElapsed() / 1e6;
    while (!thumbs->renderer()->isIdle() || thumbs->renderer()->renderCount() == 0) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > 60000)
            break;
    }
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
