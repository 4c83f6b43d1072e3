// A document tab searching a long document while the user works the results list: how long the
// main thread is held up while the matches arrive.
//
//   search_sidebar_bench [file.pdf] [--query WORD] [--rows N]
//
// Two runs, each in a real document tab (the shell's PDFContents, offscreen platform) with its
// results list shown: the R reference manual (/usr/share/R/doc/manual/fullrefman.pdf, 2,415
// pages) searched for "the" (44,225 matches; skipped when the file is absent, or the file
// given), and a generated document whose search gives N rows (60,000 by default: 1,000 pages of
// 59 matches each). While the results arrive, the list is scrolled a page every 50 ms and a row
// on screen is clicked every 150 ms (which shows that match in the view), as a user would; a
// 1 ms timer measures the longest stretch in which the main thread could not turn. Each step's
// wall-clock time is given with its CPU time: on a loaded machine a step waits for a CPU too.

#include "BenchTab.h"
#include "MainThreadProbe.h"

#include "document/PDFSavingService.h"
#include "document/ZVDefaults.h"
#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFPageTextReading.h"
#include "pdfview/PDFViewSearcher.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "sidebar/PDFSearchResultsModel.h"
#include "sidebar/PDFSearchSidebarContainer.h"
#include "sidebar/PDFSearchSidebarController.h"
#include "controls/ZVTableView.h"

#include "foundation/NotificationCenter.h"

#include "PdfAssembly.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace {

// A PDF of `pages` pages, each with `lines` lines holding the word "the" once.
QByteArray syntheticDocument(int pages, int lines)
{
    // 1 catalog, 2 pages, 3 font, then a content stream and a page per page.
    std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(5 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages)
                      + " /MediaBox [0 0 612 792] >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        QByteArray content;
        for (int l = 0; l < lines; ++l)
            content += "BT /F1 10 Tf 72 " + QByteArray::number(760 - 12 * l) + " Td (line " + QByteArray::number(l)
                       + " of page " + QByteArray::number(i + 1) + " where the word is found) Tj ET\n";
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                          + "\nendstream");
        objects.push_back("<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents "
                          + QByteArray::number(4 + 2 * i) + " 0 R >>");
    }
    return zvtest::assemblePDF(objects);
}

void click(QWidget* widget, QPoint at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// Searches the file in a tab of its own while the list is used; prints the figures.
bool run(const QString& what, const QString& path, const QString& query)
{
    auto contents = openDocumentTab(path, QSize(1400, 1000));
    if (!contents->primaryPDFView()->document()) {
        std::fprintf(stderr, "%s: cannot open %s\n", qPrintable(what), qPrintable(path));
        return false;
    }
    PDFViewSearcher* searcher = contents->primarySearcher();
    bool ended = false;
    auto endToken = NotificationCenter::defaultCenter().addObserver(
        PDFViewSearchDidEndNotification, contents->primaryPDFView(), [&](const Notification&) { ended = true; });
    // Settle the opening before measuring.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    const quint64 readsBefore = PDFPageTextReading::readsOnMainThread();
    LagProbe meter;
    auto* app = static_cast<TimedApplication*>(qApp);
    QElapsedTimer clock;
    meter.start();
    clock.start();
    contents->setQueryString(query);
    auto* container = contents->view()->findChild<PDFSearchSidebarContainer*>();
    PDFSearchSidebarController* controller = container ? container->controller() : nullptr;
    ZVTableView* table = controller ? controller->tableView() : nullptr;
    if (!table) {
        std::fprintf(stderr, "%s: no results list\n", qPrintable(what));
        return false;
    }
    QTimer scroller;
    scroller.setInterval(50);
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        QScrollBar* bar = table->verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
    });
    int clicks = 0;
    QTimer clicker;
    clicker.setInterval(150);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        const int height = table->viewport()->height();
        click(table->viewport(), QPoint(40, int(QRandomGenerator::global()->bounded(height))));
        ++clicks;
    });
    scroller.start();
    clicker.start();
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double searchMs = clock.nsecsElapsed() / 1e6;
    // The snippets of the rows last shown arrive after the search.
    scroller.stop();
    clicker.stop();
    wait.restart();
    while (wait.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    meter.stop();

    std::printf("%s: \"%s\", %d matches, %d rows listed, search %.0f ms, %d clicks on results\n", qPrintable(what),
                qPrintable(query), searcher->realMatchedCount(), controller->model()->rowCount(), searchMs, clicks);
    app->printSteps(true);
    meter.report("  timer");
    std::printf("  page texts read on the main thread: %llu\n",
                static_cast<unsigned long long>(PDFPageTextReading::readsOnMainThread() - readsBefore));
    NotificationCenter::defaultCenter().removeObserver(endToken);
    closeDocumentTab(contents);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QString file = QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
    QString query = QStringLiteral("the");
    int rows = 60000;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--query" && i + 1 < args.size())
            query = args[++i];
        else if (args[i] == "--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
        else
            file = args[i];
    }
    QTemporaryDir dir;
    useSettingsIn(dir.filePath(QStringLiteral("settings")));
    PDFSavingService::shared();

    bool ok = true;
    if (QFile::exists(file)) {
        // A copy: the tab may write the reading position into the file's attributes.
        const QString copy = dir.filePath(QStringLiteral("document.pdf"));
        QFile::copy(file, copy);
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
        ok = run(QFileInfo(file).fileName(), copy, query) && ok;
    } else {
        std::printf("%s: absent, skipped\n", qPrintable(file));
    }

    // 59 lines a page: the page row and its 59 matches make 60 rows a page.
    const int pages = std::max(1, rows / 60);
    const QString synthetic = dir.filePath(QStringLiteral("synthetic.pdf"));
    QFile out(synthetic);
    if (!out.open(QIODevice::WriteOnly) || out.write(syntheticDocument(pages, 59)) < 0)
        return 1;
    out.close();
    ok = run(QStringLiteral("generated, %1 pages").arg(pages), synthetic, QStringLiteral("the")) && ok;
    return ok ? 0 : 1;
}
