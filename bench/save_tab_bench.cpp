// A document tab saving after one edit: how long the main thread is held up while the save is
// prepared and written, at any size of document.
//
//   save_tab_bench [file.pdf ...] [--settle SECONDS] [--saves N]
//
// Each file (by default the R reference manual and copies of it joined 1, 4, 8 and 20 times,
// made with qpdf in the temporary folder as scale_bench makes them) is copied into a temporary folder and opened in a real document
// tab (the shell's PDFContents, offscreen platform). Once the tab has settled (its layout done),
// each save adds one annotation to a page in the middle (the second save a bookmark instead) and
// saves the document through the saving service, as the window does; a 1 ms timer measures the
// longest stretch in which the main thread could not turn, from the edit until the save has
// finished. Each step's wall-clock time is given with its CPU time: on a loaded machine a step
// waits for a CPU too.

#include "BenchTab.h"
#include "LargeDocument.h"
#include "MainThreadProbe.h"

#include "document/PDFSavingService.h"
#include "document/ZVDefaults.h"
#include "document/ZVDocument.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

void turnFor(int ms)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

bool run(const QString& what, const QString& path, int settleSeconds, int saves)
{
    auto contents = openDocumentTab(path, QSize(1400, 1000), 120000);
    std::shared_ptr<ZVDocument> document = contents->primaryPDFView()->zvDocument();
    if (!document) {
        std::fprintf(stderr, "%s: cannot open %s\n", qPrintable(what), qPrintable(path));
        return false;
    }
    turnFor(settleSeconds * 1000);
    PDFSavingService& service = PDFSavingService::shared();
    auto* app = static_cast<TimedApplication*>(qApp);
    for (int i = 0; i < saves; ++i) {
        LagProbe meter;
        meter.start();
        QElapsedTimer clock;
        clock.start();
        const int pageIndex = document->pageCount() / 2 + i;
        const char* edit = (i % 2) ? "bookmark" : "annotation";
        QString error = QStringLiteral("(none)");
        auto connection = QObject::connect(&service, &PDFSavingService::taskDidFinish,
                                           [&](const QUrl&, const ZVSaveFailure& failure) { error = failure.text(); });
        // The edit and the save each in a step of the event loop of its own, as a user's.
        bool saved = false;
        double editMs = 0, editCpuMs = 0, saveCallMs = 0, saveCallCpuMs = 0;
        QTimer::singleShot(0, [&] {
            QElapsedTimer step;
            step.start();
            const double cpu = TimedApplication::threadCpuMs();
            if (i % 2)
                document->addBookmarkWith(document->pageAtIndex(pageIndex), QStringLiteral("mark %1").arg(i));
            else
                document->pageAtIndex(pageIndex)->addAnnotation(
                    std::make_shared<PDFAnnotationSquare>(QRectF(60, 60 + 10 * i, 80, 50)));
            editMs = step.nsecsElapsed() / 1e6;
            editCpuMs = TimedApplication::threadCpuMs() - cpu;
            QTimer::singleShot(0, [&] {
                QElapsedTimer step;
                step.start();
                const double cpu = TimedApplication::threadCpuMs();
                // Hands the document to the saving service, which prepares what its worker writes.
                document->save();
                saveCallMs = step.nsecsElapsed() / 1e6;
                saveCallCpuMs = TimedApplication::threadCpuMs() - cpu;
                saved = true;
            });
        });
        while (!saved || service.numberOfTasks() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double saveMs = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(connection);
        turnFor(100);
        meter.stop();
        std::printf("%s, %d pages, save %d after one %s: %s in %.0f ms\n", qPrintable(what), document->pageCount(),
                    i + 1, edit, error.isEmpty() ? "written" : qPrintable(error), saveMs);
        std::printf(
            "  the edit %.2f ms (%.2f ms on the CPU), handing the document to the saver %.2f ms (%.2f ms on the "
            "CPU)\n",
            editMs, editCpuMs, saveCallMs, saveCallCpuMs);
        app->printSteps();
        meter.report("  timer");
    }
    closeDocumentTab(contents);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QStringList files;
    int settle = -1;
    int saves = 2;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--settle" && i + 1 < args.size())
            settle = args[++i].toInt();
        else if (args[i] == "--saves" && i + 1 < args.size())
            saves = args[++i].toInt();
        else
            files << args[i];
    }
    QTemporaryDir dir;
    if (files.isEmpty()) {
        const QString manual = QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
        files << manual;
        for (int times : {1, 4, 8, 20}) {
            const QString joined = dir.filePath(QStringLiteral("big-%1x.pdf").arg(times));
            if (QFile::exists(manual) && joinWithQpdf(manual, times, joined, true).isEmpty())
                std::printf("%s: qpdf could not make it\n", qPrintable(joined));
            files << joined;
        }
    }
    useSettingsIn(dir.filePath(QStringLiteral("settings")));
    PDFSavingService::shared();

    bool ok = true;
    for (const QString& file : files) {
        if (!QFile::exists(file)) {
            std::printf("%s: absent, skipped\n", qPrintable(file));
            continue;
        }
        // A copy, saved over and over.
        const QString copy = dir.filePath(QFileInfo(file).fileName());
        QFile::remove(copy);
        QFile::copy(file, copy);
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
        // Laying out a long document takes a while: a second per 2,500 pages or so.
        const int seconds = settle >= 0 ? settle : int(3 + QFileInfo(file).size() / (1 << 20));
        ok = run(QFileInfo(file).fileName(), copy, seconds, saves) && ok;
        QFile::remove(copy);
    }
    return ok ? 0 : 1;
}
