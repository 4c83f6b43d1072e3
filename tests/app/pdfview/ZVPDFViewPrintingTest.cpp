/*
 * Drives printing from a PDF view into real PDF files and judges the result with command-line PDF
 * tools. ScriptedPrintPresenter registers itself as the current presenter for as long as it lives,
 * so printWithAnnotations reaches it: it answers the panel, then holds the call in a nested event
 * loop until the job has finished. Tests can therefore read the presenter's counters and the
 * output file as soon as that call returns. Files are measured by page count, extracted text and
 * the position or colour of pixels in a rendered page, while refusals and failures are read from
 * ScriptedAlerts. One test runs PDFPrintJob directly, with no presenter.
 */
#include "OverlayTestSupport.h"

#include "annotations/ZVAnnotationClasses.h"
#include "document/PDFSavingService.h"
#include "pdfview/ZVPrintPresenter.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/view/PDFPrinting.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPageRanges>
#include <QPrinter>
#include <QRegularExpression>

#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace overlaytest;

namespace {

// Answers the print panel as scripted (printing to a PDF file) and waits for each job.
class ScriptedPrintPresenter : public ZVPrintPresenter {
public:
    explicit ScriptedPrintPresenter(QString output)
        : m_output(std::move(output))
    {
        // setCurrent hands back the presenter it replaces, and the destructor reinstates that one.
        // Instances must therefore end in the reverse order of their creation, which is why the
        // tests give each its own block or loop pass.
        m_previous = ZVPrintPresenter::setCurrent(this);
    }
    ~ScriptedPrintPresenter() override { ZVPrintPresenter::setCurrent(m_previous); }

    // Result of runPrintPanel; false stands for the user closing the panel with Cancel.
    bool accept = true;
    // Runs last in runPrintPanel, so what it sets on the printer wins over the defaults given
    // there.
    std::function<void(QPrinter&)> choose;
    // Counted apart from jobs: one panel with no job means that printing stopped between the
    // user's answer and the start of the work.
    int panels = 0;
    int jobs = 0;
    bool lastSucceeded = false;
    int lastPageCount = 0;
    int lastCurrentPage = 0;
    // Recorded even when m_output overrides it, so a test can check the suggestion while printing
    // elsewhere.
    QString offeredOutputFile;

    // An empty output takes the file the panel offers, as pressing Print in it does.
    bool runPrintPanel(QPrinter& printer, QWidget*, int pageCount, int currentPage, const QString& outputFile) override
    {
        ++panels;
        lastPageCount = pageCount;
        lastCurrentPage = currentPage;
        offeredOutputFile = outputFile;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_output.isEmpty() ? outputFile : m_output);
        printer.setResolution(150);
        // Letter is 612 x 792 points, the size the tests look for in the pdfinfo output.
        printer.setPageSize(QPageSize(QPageSize::Letter));
        if (choose)
            choose(printer);
        return accept;
    }

    // Blocks until the job is over and keeps its outcome. The loop is also the context object of
    // the connection, so the lambda, which refers to locals, cannot be called once this method has
    // returned.
    void showProgress(PDFPrintJob& job, QWidget*) override
    {
        ++jobs;
        QEventLoop loop;
        QObject::connect(&job, &PDFPrintJob::finished, &loop, [&](bool ok) {
            lastSucceeded = ok;
            loop.quit();
        });
        // A job that is already over will not emit finished again, and waiting for it would hang;
        // its result is read directly instead.
        if (!job.isFinished())
            loop.exec();
        else
            lastSucceeded = job.succeeded();
    }

private:
    QString m_output;
    ZVPrintPresenter* m_previous = nullptr;
};

// Returns -1 when pdfinfo fails, as it does for a file that was never written, or when its output
// has no page count. The range 1 to 99 makes pdfinfo print a size line for each page, which
// callers count through info; info is left untouched if the tool fails.
int pagesOf(const QString& pdf, QString* info = nullptr)
{
    QString out;
    if (zvtest::runTool("pdfinfo", {"-f", "1", "-l", "99", pdf}, &out) != 0)
        return -1;
    if (info)
        *info = out;
    const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(out);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Renders one page, counted from 1, at 40 dpi, so a Letter sheet becomes about 340 x 440 pixels.
// With -singlefile the tool writes exactly prefix.png, without a page number. A failure gives a
// null image, for which redPixels returns 0 and darkCentre returns (-1, -1).
QImage printedPageImage(const QString& pdf, int page)
{
    const QString prefix = pdf + QStringLiteral(".p%1").arg(page);
    if (zvtest::runTool("pdftoppm", {"-r", "40", "-png", "-singlefile", "-f", QString::number(page), "-l",
                                     QString::number(page), pdf, prefix})
        != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Counts pixels close to the colour addRedSquare uses. The hand-written squares of the flags test
// match too: 0.9 of 255 is about 230.
int redPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += near(image.pixel(x, y), qRgb(230, 0, 0), 80);
    return n;
}

// Where the dark (text) pixels of a page image lie: their mean position, as a fraction of the
// image's size.
QPointF darkCentre(const QImage& image)
{
    // Sums the coordinates of dark pixels and divides by their number, then by the image size,
    // with y running down from the top. The red of the squares has a qGray of 79, below the limit
    // of 100, and would count as text, so this is for pages printed without them.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                sx += x;
                sy += y;
                ++n;
            }
    // With no dark pixel there is no mean to take; the negative result fails a check for a
    // position above 0.
    return n ? QPointF(sx / n / image.width(), sy / n / image.height()) : QPointF(-1, -1);
}

// Adds a filled square of 200 x 150 points that exists only in memory. At 40 dpi it covers about
// 111 x 83 pixels, some 9,200, far above the 200 the print test asks for. It is deselected and
// events are drained before the caller goes on.
std::shared_ptr<PDFAnnotation> addRedSquare(ZVPDFView& view, int pageIndex)
{
    auto square = ZVAnnotationSquare::create(QRectF(100, 300, 200, 150));
    square->setColor(QColor(230, 0, 0));
    square->setInteriorColor(QColor(230, 0, 0));
    view.addAnnotation(square, view.document()->pageAtIndex(pageIndex));
    view.setSelectedAnn(nullptr);
    zvtest::drainEvents();
    return square;
}

} // namespace

TEST(ZVPDFViewPrinting, PrintsTheUnsavedDocumentWithOrWithoutItsAnnotationsAndLeavesItAlone)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const auto square = addRedSquare(view, 0);
    const auto document = view.zvDocument();
    // Taken after the square was added, so its own change is included and any difference later
    // comes from printing.
    const int changes = document->numberOfAnnotationChanges();
    const bool couldUndo = view.undoManager()->canUndo();
    const QString with = shown.dir.filePath("with.pdf");
    const QString without = shown.dir.filePath("without.pdf");

    {
        ScriptedPrintPresenter presenter(with);
        view.printWithAnnotations(true);
        EXPECT_EQ(presenter.panels, 1);
        EXPECT_EQ(presenter.lastPageCount, 4);
        // The panel gets the current page counted from 1, while pageAtIndex counts from 0.
        EXPECT_EQ(presenter.lastCurrentPage, 1);
        EXPECT_TRUE(presenter.lastSucceeded);
    }
    {
        ScriptedPrintPresenter presenter(without);
        view.printWithAnnotations(false);
        EXPECT_TRUE(presenter.lastSucceeded);
    }
    QString info;
    EXPECT_EQ(pagesOf(with, &info), 4) << info.toStdString();
    // Matches one size line per page, so a count of 4 means that all four sheets are Letter.
    EXPECT_EQ(info.count(QRegularExpression("Page\\s+\\d size:\\s+612 x 792")), 4) << info.toStdString();
    EXPECT_EQ(pagesOf(without), 4);
    EXPECT_GT(redPixels(printedPageImage(with, 1)), 200) << "the unsaved square is printed";
    EXPECT_EQ(redPixels(printedPageImage(without, 1)), 0) << "printed without annotations";
    // Text is there in both, as text a reader can find and copy.
    EXPECT_GT(darkCentre(printedPageImage(without, 1)).x(), 0);
    for (const QString& printed : {with, without}) {
        QString text;
        zvtest::runTool("pdftotext", {printed, "-"}, &text);
        EXPECT_TRUE(text.contains("alpha beta gamma needle")) << printed.toStdString() << ": " << text.toStdString();
        EXPECT_TRUE(text.contains("Zelvado fixture page 3")) << printed.toStdString();
    }

    // The document on screen is as it was.
    EXPECT_EQ(square->page(), shown.page(0));
    EXPECT_EQ(document->numberOfAnnotationChanges(), changes);
    EXPECT_EQ(view.undoManager()->canUndo(), couldUndo);
    EXPECT_GT(redPixels(shown.shownPage(0)), 1000);
}

TEST(ZVPDFViewPrinting, WithAnnotationsEvenHiddenAndNonPrintingOnesArePrinted)
{
    // Two red squares with their own appearance: one hidden by its flags, one without the print flag.
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + QStringLiteral("/printXXXXXX"));
    const QString path = dir.filePath("flags.pdf");
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        // Fills the whole 100 x 100 form box with red. Both annotations use this one stream as
        // their appearance.
        const QByteArray look = "0.9 0 0 rg 0 0 100 100 re f";
        const QByteArray stream = "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Length "
                                  + QByteArray::number(look.size()) + " >>\nstream\n" + look + "\nendstream";
        // The references rely on the order of this list: the stream is the sixth entry, hence 6 0
        // R, and the hidden square is the fourth, the object qpdf prints at the end.
        out.write(zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
            "<< /Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R] >>",
            "<< /Type /Annot /Subtype /Square /Rect [100 500 200 600] /F 2 /C [0.9 0 0] /AP << /N 6 0 R >> >>",
            "<< /Type /Annot /Subtype /Square /Rect [100 200 200 300] /F 0 /C [0.9 0 0] /AP << /N 6 0 R >> >>",
            stream,
        }));
    }
    ShownCopy shown(path);
    ZVPDFView& view = *shown.view;
    const QString with = dir.filePath("with.pdf");
    const QString without = dir.filePath("without.pdf");
    {
        ScriptedPrintPresenter presenter(with);
        view.printWithAnnotations(true);
    }
    {
        ScriptedPrintPresenter presenter(without);
        view.printWithAnnotations(false);
    }
    const QImage withImage = printedPageImage(with, 1);
    ASSERT_FALSE(withImage.isNull());
    // Both squares: one in the upper half of the sheet, one in the lower.
    int upper = 0, lower = 0;
    // PDF coordinates rise from the bottom while image rows run down from the top. The hidden
    // square at 500 to 600 lies 192 to 292 points below the top edge, above the middle at 396; the
    // other, at 200 to 300, lies 492 to 592 below it.
    for (int y = 0; y < withImage.height(); ++y)
        for (int x = 0; x < withImage.width(); ++x)
            if (near(withImage.pixel(x, y), qRgb(230, 0, 0), 80))
                ++(y < withImage.height() / 2 ? upper : lower);
    EXPECT_GT(upper, 100);
    EXPECT_GT(lower, 100);
    EXPECT_EQ(redPixels(printedPageImage(without, 1)), 0);
    // The file keeps its flags.
    QString flags;
    zvtest::runTool("qpdf", {"--show-object=4", path}, &flags);
    EXPECT_TRUE(flags.contains("/F 2")) << flags.toStdString();
}

TEST(ZVPDFViewPrinting, ThePanelsChoicesOfPagesOrderAndCopiesAreFollowed)
{
    ShownCopy shown("rotated.pdf");
    ZVPDFView& view = *shown.view;
    ASSERT_EQ(view.document()->pageCount(), 7);
    // Moves off the first page, to the third, before the panel is asked for the current page.
    view.goToPage(shown.page(2));
    shown.settle();
    // Here pages is the number of sheets expected in the file: "1,3-4" gives 3, and two copies of
    // one page give 2. A value of -1 means no file at all, which is what pagesOf returns then, and
    // it goes with an unsuccessful result and exactly one alert.
    struct Case {
        const char* name;
        std::function<void(QPrinter&)> choose;
        int pages;
    } cases[] = {
        {"all", [](QPrinter&) {}, 7},
        {"from 2 to 3", [](QPrinter& p) { p.setFromTo(2, 3); }, 2},
        {"ranges 1,3-4",
         [](QPrinter& p) {
             p.setPrintRange(QPrinter::PageRange);
             p.setPageRanges(QPageRanges::fromString("1,3-4"));
         },
         3},
        {"current page", [](QPrinter& p) { p.setPrintRange(QPrinter::CurrentPage); }, 1},
        {"two copies of page 1",
         [](QPrinter& p) {
             p.setFromTo(1, 1);
             p.setCopyCount(2);
         },
         2},
        {"beyond the last page", [](QPrinter& p) { p.setFromTo(9, 12); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, and the checks after the loop reopen all.pdf, so
        // renaming the first case breaks them.
        const QString out = shown.dir.filePath(QStringLiteral("%1.pdf").arg(c.name));
        ScriptedPrintPresenter presenter(out);
        presenter.choose = c.choose;
        zvtest::ScriptedAlerts alerts;
        view.printWithAnnotations(true);
        zvtest::drainEvents();
        EXPECT_EQ(pagesOf(out), c.pages);
        EXPECT_EQ(presenter.lastSucceeded, c.pages > 0);
        EXPECT_EQ(alerts.shown.size(), c.pages > 0 ? 0u : 1u);
    }

    // Each page keeps its own turn: "Rotate 0" reads from the top of the sheet, "Rotate 180"
    // from the bottom; a page turned to landscape is turned back to fill the portrait sheet.
    const QString all = shown.dir.filePath("all.pdf");
    QString info;
    pagesOf(all, &info);
    EXPECT_EQ(info.count(QRegularExpression("size:\\s+612 x 792")), 7) << info.toStdString();
    const QPointF upright = darkCentre(printedPageImage(all, 1));
    const QPointF upsideDown = darkCentre(printedPageImage(all, 3));
    // Text starts at the upper left, so its mean lies there on an upright page. A half turn maps
    // (x, y) to (1 - x, 1 - y): a centre at (0.3, 0.2) would move to (0.7, 0.8).
    EXPECT_LT(upright.y(), 0.3);
    EXPECT_LT(upright.x(), 0.5);
    EXPECT_GT(upsideDown.y(), 0.7);
    EXPECT_GT(upsideDown.x(), 0.5);
}

TEST(ZVPDFViewPrinting, ACancelledPanelPrintsNothingAndAFailureIsReported)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const QString out = shown.dir.filePath("cancelled.pdf");
    {
        ScriptedPrintPresenter presenter(out);
        presenter.accept = false;
        view.printWithAnnotations(true);
        EXPECT_EQ(presenter.panels, 1);
        // Cancel has to stop before a job exists, and the missing file below shows that no output
        // was opened either.
        EXPECT_EQ(presenter.jobs, 0);
    }
    EXPECT_FALSE(QFile::exists(out));

    // A locked document has no data to print: the user is told, nothing is printed.
    ShownCopy locked("encrypted.pdf");
    // The encrypted file still yields a document object; it is only locked. Printing must
    // therefore test for the lock and not just for a null document.
    ASSERT_TRUE(locked.view->document());
    ASSERT_TRUE(locked.view->document()->isLocked());
    {
        ScriptedPrintPresenter presenter(out);
        zvtest::ScriptedAlerts alerts;
        locked.view->printWithAnnotations(true);
        zvtest::drainEvents();
        EXPECT_EQ(presenter.jobs, 0);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_TRUE(alerts.shown[0].messageText.contains("could not be printed"))
            << alerts.shown[0].messageText.toStdString();
        EXPECT_FALSE(alerts.shown[0].informativeText.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(out));
}

TEST(ZVPDFViewPrinting, AJobCancelledBeforeItsFirstPageEndsWithoutSuccessOrAlert)
{
    ShownCopy shown("text.pdf");
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(shown.dir.filePath("job.pdf"));
    PDFPrintJob job(*shown.view->document(), std::move(printer), PDFPrintOptions());
    ASSERT_TRUE(job.isValid());
    std::vector<int> progress;
    QEventLoop loop;
    QObject::connect(&job, &PDFPrintJob::progressed, &loop, [&](int printed, int) { progress.push_back(printed); });
    // Cancelled before start, the job must still emit finished, or the loop below would never end.
    job.cancel();
    QObject::connect(&job, &PDFPrintJob::finished, &loop, &QEventLoop::quit);
    // This relies on finished arriving from the event loop after start has returned: a quit
    // delivered before exec is lost, and exec would then wait forever.
    job.start();
    loop.exec();
    EXPECT_TRUE(job.isFinished());
    EXPECT_FALSE(job.succeeded());
    EXPECT_TRUE(job.wasCancelled());
    // An empty error string together with wasCancelled tells a cancelled job from a failed one,
    // which would have something to report.
    EXPECT_TRUE(job.errorString().isEmpty());
    EXPECT_TRUE(progress.empty());

    // Run to the end, the job reports every page.
    auto again = std::make_unique<QPrinter>(QPrinter::HighResolution);
    again->setOutputFormat(QPrinter::PdfFormat);
    again->setOutputFileName(shown.dir.filePath("job2.pdf"));
    PDFPrintJob whole(*shown.view->document(), std::move(again), PDFPrintOptions());
    progress.clear();
    QObject::connect(&whole, &PDFPrintJob::progressed, &loop, [&](int printed, int total) {
        progress.push_back(printed);
        EXPECT_EQ(total, 4);
    });
    QObject::connect(&whole, &PDFPrintJob::finished, &loop, &QEventLoop::quit);
    whole.start();
    loop.exec();
    EXPECT_TRUE(whole.succeeded());
    // The signal carries the number of pages done so far, so four pages give 1, 2, 3, 4 with no
    // gap or repeat.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(pagesOf(shown.dir.filePath("job2.pdf")), 4);
}

TEST(ZVPDFViewPrinting, PrintingToAFileIsRefusedWhenThatFileIsTheDocumentItself)
{
    // A print written over the document would leave pictures of its pages; the user can still
    // type its path into the dialog, or a path that leads to it.
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    addRedSquare(view, 0);
    QFile original(shown.path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    const QString link = shown.dir.filePath("link.pdf");
    ASSERT_TRUE(QFile::link(shown.path, link));
    const QString hardLink = shown.dir.filePath("hard.pdf");
    // A hard link is a second name for the same file, with nothing to resolve: its canonical path
    // differs from the document's. Comparing resolved paths catches the other cases but not this
    // one; the files' identity has to be compared.
    ASSERT_EQ(::link(QFile::encodeName(shown.path).constData(), QFile::encodeName(hardLink).constData()), 0);
    const struct {
        const char* name;
        QString output;
    } cases[] = {
        {"the file's own path", shown.path},
        {"the path with a detour", shown.dir.filePath("../" + QFileInfo(shown.dir.path()).fileName() + "/shown.pdf")},
        {"a symbolic link to it", link},
        {"a hard link to it", hardLink}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool withAnnotations : {true, false}) {
            ScriptedPrintPresenter presenter(c.output);
            zvtest::ScriptedAlerts alerts;
            view.printWithAnnotations(withAnnotations);
            zvtest::drainEvents();
            // The panel does appear and the refusal follows the choice made in it, before any job
            // could open and truncate the file.
            EXPECT_EQ(presenter.panels, 1);
            EXPECT_EQ(presenter.jobs, 0);
            ASSERT_EQ(alerts.shown.size(), 1u);
            EXPECT_TRUE(alerts.shown[0].messageText.contains("could not be printed"))
                << alerts.shown[0].messageText.toStdString();
            EXPECT_FALSE(alerts.shown[0].informativeText.isEmpty());
        }
        QFile file(shown.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }

    // Another file in the same folder prints as usual.
    ScriptedPrintPresenter presenter(shown.dir.filePath("printed.pdf"));
    view.printWithAnnotations(true);
    EXPECT_TRUE(presenter.lastSucceeded);
    EXPECT_EQ(pagesOf(shown.dir.filePath("printed.pdf")), 4);
}

TEST(ZVPDFViewPrinting, PrintingFollowsTheFileSavedAsAndNeverGoesOntoAnOpenDocumentsFile)
{
    // Saved as another file, the document is that file: the print is offered beside it, and
    // printing onto it, or onto the file another open document shows, is refused through any
    // path that leads there. The file it was saved away from is no document's any more.
    PDFSavingService& saver = PDFSavingService::shared();
    saver.installAsSaveHandler();
    ShownCopy shown("text.pdf");
    ShownCopy other("text.pdf");
    ZVPDFView& view = *shown.view;
    addRedSquare(view, 0);
    const QString second = shown.dir.filePath("second.pdf");
    ASSERT_TRUE(view.zvDocument()->saveAs(QUrl::fromLocalFile(second)));
    // The save completes in the background. The document's URL and the bytes on disk are read only
    // once no task is left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.numberOfTasks() == 0; }, 20000));
    ASSERT_EQ(view.zvDocument()->fileURL(), QUrl::fromLocalFile(second));
    const QByteArray saved = zvtest::fileBytes(second);
    const QByteArray otherBefore = zvtest::fileBytes(other.path);
    const QString link = shown.dir.filePath("link to second.pdf");
    ASSERT_TRUE(QFile::link(second, link));
    const QString otherLink = shown.dir.filePath("link to other.pdf");
    ASSERT_TRUE(QFile::link(other.path, otherLink));

    const struct {
        const char* name;
        QString output;
        // Part of the explanation expected in the alert; it tells the document's own file from one
        // that belongs to another open document.
        const char* reason;
    } refused[] = {
        {"the file saved as", second, "the document itself"},
        {"a link to it", link, "the document itself"},
        {"another open document's file", other.path, "the open document"},
        {"a link to that", otherLink, "the open document"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        ScriptedPrintPresenter presenter(c.output);
        zvtest::ScriptedAlerts alerts;
        view.printWithAnnotations(true);
        zvtest::drainEvents();
        // The suggestion follows the new file name, second.pdf, and not the name the document was
        // opened under.
        EXPECT_EQ(presenter.offeredOutputFile, shown.dir.filePath("second (printed).pdf"));
        EXPECT_EQ(presenter.jobs, 0);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_TRUE(alerts.shown[0].informativeText.contains(QLatin1String(c.reason)))
            << alerts.shown[0].informativeText.toStdString();
    }
    EXPECT_EQ(zvtest::fileBytes(second), saved);
    EXPECT_EQ(zvtest::fileBytes(other.path), otherBefore);
    QString text;
    zvtest::runTool("pdftotext", {second, "-"}, &text);
    EXPECT_TRUE(text.contains("Zelvado fixture page 3")) << text.toStdString();

    // The former file is now an ordinary target, so printing may overwrite it without an alert.
    ScriptedPrintPresenter presenter(shown.path);
    zvtest::ScriptedAlerts alerts;
    view.printWithAnnotations(true);
    EXPECT_TRUE(presenter.lastSucceeded);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(pagesOf(shown.path), 4);
}

TEST(ZVPDFViewPrinting, PrintToFileOffersAFileOfItsOwnBesideTheDocument)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    QFile original(shown.path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    // Braces are needed: with parentheses around QString() this line would declare a function. The
    // empty output makes the presenter accept the file it is offered.
    ScriptedPrintPresenter presenter{QString()};
    zvtest::ScriptedAlerts alerts;
    view.printWithAnnotations(false);
    zvtest::drainEvents();
    const QString offered = shown.dir.filePath(QFileInfo(shown.path).completeBaseName() + " (printed).pdf");
    EXPECT_EQ(presenter.offeredOutputFile, offered);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(presenter.lastSucceeded);
    EXPECT_EQ(pagesOf(offered), 4);
    QFile after(shown.path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}
