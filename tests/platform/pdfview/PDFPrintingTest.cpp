// Printing makes a PDF of sheets from the pages' own drawing: a file gets it, a print queue is
// handed it with the panel's choices, and only a queue that refuses PDF gets pictures.

#include "TestSupport.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/view/PDFPrintSubmit.h"
#include "pdfkit/view/PDFPrinting.h"

#include <QEventLoop>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageRanges>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<PDFDocument> openFixture(const QString& name)
{
    auto document = PDFDocument::documentWithFile(zvtest::fixturePath(name));
    EXPECT_TRUE(document) << name.toStdString();
    return document;
}

std::unique_ptr<QPrinter> filePrinter(const QString& output)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(output);
    printer->setPageSize(QPageSize(QPageSize::Letter));
    printer->setDocName(QStringLiteral("Print test"));
    return printer;
}

// Runs the job to its end; answers whether it succeeded.
bool run(PDFPrintJob& job)
{
    QEventLoop loop;
    QObject::connect(&job, &PDFPrintJob::finished, &loop, &QEventLoop::quit);
    job.start();
    if (!job.isFinished())
        loop.exec();
    return job.succeeded();
}

QString pdftotext(const QString& pdf, int page = 0)
{
    QStringList arguments;
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    QString text;
    zvtest::runTool("pdftotext", arguments << pdf << "-", &text);
    return text;
}

struct Info {
    int pages = -1;
    QStringList sizes; // "W x H" of each page, in points
};

Info pdfinfo(const QString& pdf)
{
    Info info;
    QString out;
    if (zvtest::runTool("pdfinfo", {"-f", "1", "-l", "9999", pdf}, &out) != 0)
        return info;
    const auto pages = QRegularExpression("Pages:\\s+(\\d+)").match(out);
    info.pages = pages.hasMatch() ? pages.captured(1).toInt() : -1;
    auto sizes = QRegularExpression("Page\\s+\\d+ size:\\s+([\\d.]+ x [\\d.]+)").globalMatch(out);
    while (sizes.hasNext())
        info.sizes << sizes.next().captured(1);
    return info;
}

// The "marker-N" word of each page of a print of packed.pdf, in order.
QList<int> markers(const QString& pdf)
{
    QList<int> found;
    // pdftotext ends each page with a form feed.
    QStringList pages = pdftotext(pdf).split(QLatin1Char('\f'));
    pages.removeLast();
    for (const QString& page : pages) {
        const auto match = QRegularExpression("marker-(\\d+)").match(page);
        found << (match.hasMatch() ? match.captured(1).toInt() : 0);
    }
    return found;
}

std::string joined(const QList<QPair<QString, QString>>& options)
{
    QStringList parts;
    for (const auto& [name, value] : options)
        parts << name + "=" + value;
    return parts.join(' ').toStdString();
}

qint64 sizeOf(const QString& path)
{
    return QFileInfo(path).size();
}

// A submitter standing in for the print system: keeps what it was handed.
struct FakePrintSystem {
    PDFSubmitResult answer = PDFSubmitResult::submitted;
    int calls = 0;
    PDFPrintSubmission last;
    QString keptCopy; // the PDF it was handed, copied before answering
    PDFPrintSubmitter previous;

    explicit FakePrintSystem(const QString& keep)
        : keptCopy(keep)
    {
        previous = PDFSetPrintSubmitter([this](const PDFPrintSubmission& submission, QString* error) {
            ++calls;
            last = submission;
            QFile::remove(keptCopy);
            QFile::copy(submission.file, keptCopy);
            if (answer == PDFSubmitResult::failed && error)
                *error = QStringLiteral("The queue is paused.");
            return answer;
        });
    }
    ~FakePrintSystem() { PDFSetPrintSubmitter(previous); }
};

} // namespace

TEST(PDFPrinting, APrintToAFileKeepsTheTextTheChosenPagesAndAboutTheDocumentsSize)
{
    QTemporaryDir dir;
    const auto document = openFixture("packed.pdf");
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 120);
    QList<int> all;
    for (int page = 1; page <= 120; ++page)
        all << page;
    const struct Case {
        const char* name;
        std::function<void(QPrinter&)> choose;
        QList<int> pages; // the "marker-N" of each printed page
    } cases[] = {
        {"every page", [](QPrinter&) {}, all},
        {"from 5 to 7", [](QPrinter& p) { p.setFromTo(5, 7); }, {5, 6, 7}},
        {"ranges 2,40-41",
         [](QPrinter& p) {
             p.setPrintRange(QPrinter::PageRange);
             p.setPageRanges(QPageRanges::fromString("2,40-41"));
         },
         {2, 40, 41}},
        {"two copies collated",
         [](QPrinter& p) {
             p.setFromTo(3, 4);
             p.setCopyCount(2);
             p.setCollateCopies(true);
         },
         {3, 4, 3, 4}},
        {"two copies uncollated",
         [](QPrinter& p) {
             p.setFromTo(3, 4);
             p.setCopyCount(2);
             p.setCollateCopies(false);
         },
         {3, 3, 4, 4}},
        {"last page first",
         [](QPrinter& p) {
             p.setFromTo(1, 3);
             p.setPageOrder(QPrinter::LastPageFirst);
         },
         {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        auto printer = filePrinter(out);
        c.choose(*printer);
        QString error;
        ASSERT_TRUE(PDFPrintDocument(*document, printer.get(), kPDFDisplayBoxCropBox, true, true, &error))
            << error.toStdString();
        EXPECT_EQ(markers(out), c.pages);
        const Info info = pdfinfo(out);
        EXPECT_EQ(info.sizes.count("612 x 792"), c.pages.size());
    }
    // The words of every page are there to find, and the file is about as large as the book:
    // pictures of 120 pages would be many times larger and hold no word.
    const QString every = dir.filePath("every page.pdf");
    const QString text = pdftotext(every);
    EXPECT_TRUE(text.contains("line 29 of chapter 120")) << text.right(200).toStdString();
    EXPECT_LE(sizeOf(every), 2 * sizeOf(zvtest::fixturePath("packed.pdf"))) << sizeOf(every);
    QString check;
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", every}, &check), 0) << check.toStdString();
}

TEST(PDFPrinting, SheetsLieAsThePaperAndThePagesOwnRotationSay)
{
    QTemporaryDir dir;
    // rotated.pdf: seven pages with /Rotate 0, 90, 180, 270 and landscape boxes among them.
    const auto document = openFixture("rotated.pdf");
    ASSERT_TRUE(document);
    const QString portrait = dir.filePath("portrait.pdf");
    const QString landscape = dir.filePath("landscape.pdf");
    {
        auto printer = filePrinter(portrait);
        ASSERT_TRUE(PDFPrintDocument(*document, printer.get(), kPDFDisplayBoxCropBox, true, true));
    }
    {
        auto printer = filePrinter(landscape);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Landscape);
        ASSERT_TRUE(PDFPrintDocument(*document, printer.get(), kPDFDisplayBoxCropBox, true, true));
    }
    EXPECT_EQ(pdfinfo(portrait).sizes, QStringList(7, "612 x 792"));
    const QStringList a4Landscape = pdfinfo(landscape).sizes;
    ASSERT_EQ(a4Landscape.size(), 7);
    for (const QString& size : a4Landscape)
        EXPECT_TRUE(size.startsWith("841.") || size.startsWith("842")) << size.toStdString();
    // Each sheet holds its page's words, and the page's own turn is kept: its words lie where
    // that turn puts them (a page turned 180 reads from the sheet's bottom right).
    const char* words[] = {"Rotate 0",   "Rotate 90",  "Rotate 180", "Rotate 270",
                           "Rotate -90", "Rotate 450", "Inherited"};
    for (int page = 1; page <= 7; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(pdftotext(portrait, page).contains(words[page - 1])) << pdftotext(portrait, page).toStdString();
        EXPECT_TRUE(pdftotext(landscape, page).contains(words[page - 1]));
    }
    QString boxes;
    zvtest::runTool("pdftotext", {"-bbox", "-f", "1", "-l", "3", portrait, "-"}, &boxes);
    auto wordAt = [&](int page) {
        // The page's first word box, in the order pdftotext lists pages.
        const QStringList pages = boxes.split("<page ");
        const auto m = QRegularExpression("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"").match(pages.value(page));
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1, -1);
    };
    EXPECT_LT(wordAt(1).y(), 792 / 3.0) << "upright: near the top";
    EXPECT_LT(wordAt(1).x(), 612 / 2.0);
    EXPECT_GT(wordAt(3).y(), 792 * 2 / 3.0) << "turned 180: near the bottom";
    EXPECT_GT(wordAt(3).x(), 612 / 2.0);
}

// A page shown landscape goes onto portrait paper turned a quarter counter-clockwise, its top to
// the sheet's left edge, as printers and other readers turn it: rotated.pdf's page 2 is a
// portrait box turned 90 clockwise by /Rotate, so the turn back leaves its words upright at the
// sheet's top left, where an upright page has them; the clockwise turn put them upside down at
// the bottom right. Both ways of printing turn alike: the PDF of sheets and the pictures a queue
// without PDF gets.
TEST(PDFPrinting, AutoRotationTurnsALandscapePageCounterClockwiseOntoPortraitPaper)
{
    QTemporaryDir dir;
    const auto document = openFixture("rotated.pdf");
    ASSERT_TRUE(document);
    const QString sheets = dir.filePath("sheets.pdf");
    const QString pictures = dir.filePath("pictures.pdf");
    {
        auto printer = filePrinter(sheets);
        printer->setFromTo(2, 2);
        ASSERT_TRUE(PDFPrintDocument(*document, printer.get(), kPDFDisplayBoxCropBox, true, true));
    }
    {
        FakePrintSystem system(dir.filePath("handed.pdf"));
        system.answer = PDFSubmitResult::formatRefused;
        auto printer = filePrinter(pictures);
        printer->setFromTo(2, 2);
        PDFPrintRequest request = PDFPrintRequest::fromPrinter(*printer, PDFPrintOptions(), document->pageCount());
        request.destination = PDFPrintRequest::Destination::printer;
        request.printerName = QStringLiteral("Office");
        PDFPrintJob job(*document, request, std::move(printer), PDFPrintOptions());
        ASSERT_TRUE(run(job)) << job.errorString().toStdString();
    }

    // The words as pdftotext finds them on the sheet of text.
    QString boxes;
    zvtest::runTool("pdftotext", {"-bbox", sheets, "-"}, &boxes);
    EXPECT_EQ(pdfinfo(sheets).sizes, QStringList{"612 x 792"});
    EXPECT_TRUE(pdftotext(sheets).contains("Rotate 90")) << "upright words read in order";
    const auto first =
        QRegularExpression(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Rotate)re")
            .match(boxes);
    ASSERT_TRUE(first.hasMatch()) << boxes.toStdString();
    const QRectF word(QPointF(first.captured(1).toDouble(), first.captured(2).toDouble()),
                      QPointF(first.captured(3).toDouble(), first.captured(4).toDouble()));
    EXPECT_LT(word.center().x(), 612 / 3.0) << "near the left edge";
    EXPECT_LT(word.center().y(), 792 / 3.0) << "near the top";
    EXPECT_GT(word.width(), word.height()) << "lying along the sheet";

    // The ink of the sheet drawn as a picture.
    ASSERT_EQ(zvtest::runTool("pdftoppm", {"-r", "36", "-singlefile", "-gray", pictures, dir.filePath("sheet")}), 0);
    const QImage sheet(dir.filePath("sheet.pgm"));
    ASSERT_FALSE(sheet.isNull());
    QRect ink;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (qGray(sheet.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.center().x(), sheet.width() / 3) << "near the left edge";
    EXPECT_LT(ink.center().y(), sheet.height() / 3) << "near the top";
    EXPECT_GT(ink.width(), ink.height()) << "lying along the sheet";
}

TEST(PDFPrinting, AnnotationsAreDrawnIntoTheSheetsOrLeftOut)
{
    // notes.pdf: a free text "Hello box" and a note, neither with an appearance of its own.
    QTemporaryDir dir;
    const auto document = openFixture("notes.pdf");
    ASSERT_TRUE(document);
    const QString with = dir.filePath("with.pdf");
    const QString without = dir.filePath("without.pdf");
    auto printer = filePrinter(with);
    ASSERT_TRUE(PDFPrintDocument(*document, printer.get(), kPDFDisplayBoxCropBox, true, true));
    printer = filePrinter(without);
    ASSERT_TRUE(PDFPrintDocument(*document, printer.get(), kPDFDisplayBoxCropBox, true, false));

    // Hidden by its flags and without an appearance of its own, a free text still prints with
    // the annotations.
    const QString hiddenPath = dir.filePath("hidden.pdf");
    {
        QFile out(hiddenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
            "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /FreeText /Rect [100 500 300 560] /Contents (Hidden words) "
            "/DA (/Helv 14 Tf 0 0 0 rg) /F 34 >>",
        }));
    }
    const auto hidden = PDFDocument::documentWithFile(hiddenPath);
    ASSERT_TRUE(hidden);
    const QString hiddenPrint = dir.filePath("hidden-printed.pdf");
    printer = filePrinter(hiddenPrint);
    ASSERT_TRUE(PDFPrintDocument(*hidden, printer.get(), kPDFDisplayBoxCropBox, true, true));
    EXPECT_TRUE(pdftotext(hiddenPrint).contains("Hidden words")) << pdftotext(hiddenPrint).toStdString();

    EXPECT_TRUE(pdftotext(with).contains("Annotated page"));
    EXPECT_TRUE(pdftotext(with).contains("Hello box")) << "the free text is drawn on the sheet";
    EXPECT_TRUE(pdftotext(without).contains("Annotated page"));
    EXPECT_FALSE(pdftotext(without).contains("Hello box"));
    // Neither print has annotations of its own left for a reader to hide or a printer to skip.
    for (const QString& pdf : {with, without}) {
        QString objects;
        ASSERT_EQ(zvtest::runTool("qpdf", {"--qdf", "--object-streams=disable", pdf, pdf + ".qdf"}), 0);
        QFile qdf(pdf + ".qdf");
        ASSERT_TRUE(qdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = qdf.readAll();
        EXPECT_FALSE(bytes.contains("/Annots")) << pdf.toStdString();
        EXPECT_FALSE(bytes.contains("/Subtype /Text")) << pdf.toStdString();
    }
}

TEST(PDFPrinting, APrintQueueIsHandedThePDFWithThePanelsChoices)
{
    QTemporaryDir dir;
    const auto document = openFixture("packed.pdf");
    ASSERT_TRUE(document);
    const QString handed = dir.filePath("handed.pdf");
    const QString pictures = dir.filePath("pictures.pdf");

    // No print system here: the queue's choices are read from a printer that prints to a file,
    // then sent to a queue instead.
    // A printer printing to a file keeps no duplex choice, so the sides are set on the request.
    auto requestFor = [&](std::function<void(QPrinter&)> choose,
                          PDFPrintRequest::Sides sides = PDFPrintRequest::Sides::oneSided) {
        auto printer = filePrinter(pictures);
        choose(*printer);
        PDFPrintRequest request = PDFPrintRequest::fromPrinter(*printer, PDFPrintOptions(), document->pageCount());
        request.sides = sides;
        request.destination = PDFPrintRequest::Destination::printer;
        request.printerName = QStringLiteral("Office");
        return request;
    };
    const struct Case {
        const char* name;
        std::function<void(QPrinter&)> choose;
        PDFPrintRequest::Sides sides;
        QList<QPair<QString, QString>> options;
        QList<int> pages;
        const char* sheet;
    } cases[] = {
        {"one copy",
         [](QPrinter& p) { p.setFromTo(2, 3); },
         PDFPrintRequest::Sides::oneSided,
         {{"sides", "one-sided"}, {"media", "Letter"}},
         {2, 3},
         "612 x 792"},
        {"copies, uncollated, both sides, A4 landscape",
         [](QPrinter& p) {
             p.setPrintRange(QPrinter::PageRange);
             p.setPageRanges(QPageRanges::fromString("7,9"));
             p.setCopyCount(3);
             p.setCollateCopies(false);
             p.setPageSize(QPageSize(QPageSize::A4));
             p.setPageOrientation(QPageLayout::Landscape);
         },
         PDFPrintRequest::Sides::longEdge,
         {{"copies", "3"},
          {"multiple-document-handling", "separate-documents-uncollated-copies"},
          {"sides", "two-sided-long-edge"},
          {"media", "A4"}},
         {7, 9},
         "842 x 595"},
        {"collated copies, short edge",
         [](QPrinter& p) {
             p.setFromTo(1, 1);
             p.setCopyCount(2);
             p.setCollateCopies(true);
         },
         PDFPrintRequest::Sides::shortEdge,
         {{"copies", "2"},
          {"multiple-document-handling", "separate-documents-collated-copies"},
          {"sides", "two-sided-short-edge"},
          {"media", "Letter"}},
         {1},
         "612 x 792"},
        {"the printer's own sides, custom paper",
         [](QPrinter& p) {
             p.setFromTo(1, 1);
             p.setPageSize(QPageSize(QSizeF(400, 300), QPageSize::Point, QString(), QPageSize::ExactMatch));
         },
         PDFPrintRequest::Sides::printersDefault,
         {{"media", "Custom.400x300"}},
         {1},
         "400 x 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrintSystem system(handed);
        PDFPrintOptions options;
        PDFPrintJob job(*document, requestFor(c.choose, c.sides), filePrinter(pictures), options);
        ASSERT_TRUE(job.isValid());
        EXPECT_TRUE(run(job)) << job.errorString().toStdString();
        ASSERT_EQ(system.calls, 1);
        EXPECT_EQ(system.last.printer, "Office");
        EXPECT_EQ(system.last.title, "Print test");
        EXPECT_EQ(joined(system.last.options), joined(c.options));
        // The queue makes the copies: the PDF holds each page once, with its words.
        EXPECT_EQ(markers(handed), c.pages);
        const Info info = pdfinfo(handed);
        EXPECT_EQ(info.sizes.join(", ").toStdString(), QStringList(c.pages.size(), c.sheet).join(", ").toStdString());
        EXPECT_FALSE(QFile::exists(system.last.file)) << "the spooled file is removed";
        EXPECT_FALSE(QFile::exists(pictures)) << "nothing drawn on the printer itself";
    }

    // The dialog keeps a typed page list and the queue's own choices as CUPS options: the list
    // chooses the pages of the PDF, the rest goes to the queue; what the request makes itself
    // is not asked of the queue a second time.
    {
        FakePrintSystem system(handed);
        PDFPrintRequest request = requestFor([](QPrinter& p) { p.setPageOrder(QPrinter::LastPageFirst); });
        request.takeQueueChoices({"page-ranges", "2,5-6", "number-up", "2", "page-set", "odd", "media", "A3",
                                  "orientation-requested", "4", "InputSlot", "Tray2"},
                                 document->pageCount(), true);
        PDFPrintJob job(*document, request, filePrinter(pictures), PDFPrintOptions());
        EXPECT_TRUE(run(job)) << job.errorString().toStdString();
        EXPECT_EQ(markers(handed), (QList<int>{6, 5, 2}));
        EXPECT_EQ(joined(system.last.options), "sides=one-sided media=Letter number-up=2 page-set=odd InputSlot=Tray2");
    }

    // A queue that takes no PDF gets pictures of the pages drawn on the printer; a queue that
    // fails says why.
    {
        FakePrintSystem system(handed);
        system.answer = PDFSubmitResult::formatRefused;
        PDFPrintJob job(*document, requestFor([](QPrinter& p) { p.setFromTo(4, 5); }), filePrinter(pictures),
                        PDFPrintOptions());
        EXPECT_TRUE(run(job)) << job.errorString().toStdString();
        EXPECT_EQ(system.calls, 1);
        EXPECT_EQ(pdfinfo(pictures).pages, 2);
        EXPECT_TRUE(pdftotext(pictures).trimmed().isEmpty()) << "pictures hold no words";
    }
    {
        FakePrintSystem system(handed);
        system.answer = PDFSubmitResult::failed;
        QFile::remove(pictures);
        PDFPrintJob job(*document, requestFor([](QPrinter& p) { p.setFromTo(4, 5); }), filePrinter(pictures),
                        PDFPrintOptions());
        EXPECT_FALSE(run(job));
        EXPECT_EQ(job.errorString(), "The queue is paused.");
        EXPECT_FALSE(QFile::exists(pictures));
    }
}

TEST(PDFPrinting, APrintThatDoesNotFinishLeavesTheFileItWouldReplace)
{
    QTemporaryDir dir;
    const auto document = openFixture("packed.pdf");
    ASSERT_TRUE(document);
    const QString out = dir.filePath("kept.pdf");
    const QByteArray before = "an earlier print, kept until a new one is whole";
    {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    PDFPrintJob cancelled(*document, filePrinter(out), PDFPrintOptions());
    cancelled.cancel();
    EXPECT_FALSE(run(cancelled));
    EXPECT_TRUE(cancelled.errorString().isEmpty());
    PDFPrintJob outOfRange(
        *document,
        [&] {
            auto printer = filePrinter(out);
            printer->setFromTo(200, 210);
            return printer;
        }(),
        PDFPrintOptions());
    EXPECT_FALSE(run(outOfRange));
    EXPECT_FALSE(outOfRange.errorString().isEmpty());
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList("kept.pdf")) << "no half-written file beside it";

    // A print that finishes replaces it whole.
    PDFPrintJob whole(*document, filePrinter(out), PDFPrintOptions());
    EXPECT_TRUE(run(whole));
    EXPECT_EQ(pdfinfo(out).pages, 120);
}

TEST(PDFPrinting, AnEncryptedDocumentOpenedWithItsPasswordPrintsReadably)
{
    QTemporaryDir dir;
    for (const char* name : {"encrypted.pdf", "encrypted-rc4.pdf"}) {
        SCOPED_TRACE(name);
        const auto document = openFixture(name);
        ASSERT_TRUE(document);
        ASSERT_TRUE(document->unlockWithPassword("owner"));
        const QString out = dir.filePath(QString::fromLatin1(name));
        auto printer = filePrinter(out);
        QString error;
        ASSERT_TRUE(PDFPrintDocument(*document, printer.get(), kPDFDisplayBoxCropBox, true, true, &error))
            << error.toStdString();
        // The streams copied from the encrypted file are read through its key, not copied as
        // they lie in it.
        EXPECT_TRUE(pdftotext(out).contains("Zelvado fixture page 2")) << pdftotext(out).toStdString();
        QString check;
        EXPECT_EQ(zvtest::runTool("qpdf", {"--check", out}, &check), 0) << check.toStdString();
    }
}

TEST(PDFPrinting, ALayerThatIsOffStaysOffInThePrint)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("layers.pdf");
    {
        const QByteArray content = "BT /F1 18 Tf 72 700 Td (Shown words) Tj ET "
                                   "/OC /Off BDC BT /F1 18 Tf 72 600 Td (Secret words) Tj ET EMC";
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
            "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 6 0 R >> "
            "/Properties << /Off 5 0 R >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
            "<< /Type /OCG /Name (Answers) >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        }));
    }
    ASSERT_FALSE(pdftotext(path).contains("Secret words")) << "the reader hides the layer";
    const auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(document);
    const QString printed = dir.filePath("printed.pdf");
    auto printer = filePrinter(printed);
    ASSERT_TRUE(PDFPrintDocument(*document, printer.get(), kPDFDisplayBoxCropBox, true, true));
    EXPECT_TRUE(pdftotext(printed).contains("Shown words"));
    EXPECT_FALSE(pdftotext(printed).contains("Secret words"));
}
