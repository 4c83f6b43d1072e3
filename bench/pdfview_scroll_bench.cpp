// Scrolls a large document from the top down through the PDF view on the offscreen platform,
// as a fast reader would, and reports how the main thread kept up.
//
//   pdfview_scroll_bench [file.pdf] [--pages N] [--step PIXELS] [--width W] [--height H]
//
// Without a file, a large document is made with qpdf from the corpus's tracemonkey paper
// repeated (real text and figures on every page). Each frame moves the view by --step pixels,
// paints synchronously, then lets 16 ms pass with the event loop running (a 60 Hz display).
// Reported: time to the first sharp screen, the longest main-thread stall and the 99th
// percentile frame time, the share of frames that showed any page without a picture (neither
// sharp tiles nor a preview), and the peak resident memory.

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFTileCache.h"
#include "pdfkit/view/PDFView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString makeLargeDocument(const QString& folder)
{
    const QString corpus = qEnvironmentVariable("ZV_CORPUS_DIR", QStringLiteral(ZV_CORPUS_DIR));
    const QString source = corpus + "/pdfjs-tracemonkey.pdf";
    const QString out = folder + "/large.pdf";
    QStringList args{"--empty", "--pages"};
    for (int i = 0; i < 150; ++i)
        args << source;
    args << "--" << out;
    QProcess qpdf;
    qpdf.start("qpdf", args);
    qpdf.waitForFinished(300000);
    return QFile::exists(out) ? out : QString();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5));
    return values[index];
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString path;
    int pages = 300, step = 0, width = 1200, height = 900;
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

    QElapsedTimer total;
    total.start();
    QString error;
    auto document = PDFDocument::documentWithFile(path, &error);
    if (!document) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(error));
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
    const auto stopPage = document->pageAtIndex(std::max(0, lastPage));
    std::vector<double> frames;
    int framesWithBlank = 0;
    QScrollBar* bar = view.verticalScrollBar();
    QElapsedTimer scrolling;
    scrolling.start();
    while (bar->value() < bar->maximum()) {
        QElapsedTimer frame;
        frame.start();
        bar->setValue(bar->value() + step);
        view.viewport()->repaint();
        for (const auto& page : view.visiblePages()) {
            // A page "without a picture": no sharp tile and no preview anywhere for it.
            bool any = false;
            const quint32 generation = quint32(page->displayGeneration());
            for (quint32 key : {PDFTileCache::scaleKeyFor(view.scaleFactor() * view.devicePixelRatioF())}) {
                for (int c = 0; c < 8 && !any; ++c)
                    for (int r = 0; r < 8 && !any; ++r)
                        any = view.tileCache()->contains({view.tileSerialForPage(page.get()), generation, key, c, r});
            }
            const QSizeF size = page->displaySize(view.displayBox());
            const double previewScale = 384.0 / std::max(size.width(), size.height());
            any = any || view.tileCache()->contains({view.tileSerialForPage(page.get()), generation, PDFTileCache::scaleKeyFor(previewScale), -1, -1});
            if (!any) {
                ++framesWithBlank;
                break;
            }
        }
        frames.push_back(frame.nsecsElapsed() / 1e6);
        while (frame.elapsed() < 16)
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        if (view.currentPage() && view.currentPage()->pageIndex() >= stopPage->pageIndex())
            break;
    }
    const double scrollSeconds = scrolling.nsecsElapsed() / 1e9;

    std::printf("document: %s (%d pages), view %dx%d, scale %.3f (fit width), step %d px/frame\n",
                qPrintable(QDir(path).dirName()), document->pageCount(), width, height, view.scaleFactor(), step);
    std::printf("open: %.1f ms, setDocument (layout of all pages): %.1f ms\n", openMs, setDocumentMs);
    std::printf("time to first sharp screen: %.1f ms\n", firstSharpMs);
    std::printf("scrolled %d pages in %.1f s over %zu frames\n", view.currentPage() ? view.currentPage()->pageIndex() + 1 : 0,
                scrollSeconds, frames.size());
    std::printf("main-thread frame time: median %.2f ms, p99 %.2f ms, longest stall %.2f ms\n", percentile(frames, 0.5),
                percentile(frames, 0.99), frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()));
    std::printf("frames showing a page with no picture yet: %d of %zu (%.1f%%)\n", framesWithBlank, frames.size(),
                frames.empty() ? 0.0 : 100.0 * framesWithBlank / frames.size());
    std::printf("tile cache: %d tiles, %.1f MiB; peak RSS %.1f MiB\n", view.tileCache()->count(),
                view.tileCache()->usedBytes() / 1048576.0, peakRssKiB() / 1024.0);
    return 0;
}
