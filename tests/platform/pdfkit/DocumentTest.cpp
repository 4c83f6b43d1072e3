/*
 * Runs PDFDocument from opening to writing: files and bytes, passwords, pages moved within and
 * between documents, pages made from images, and saves. A typical test opens a fixture, edits it
 * through the document or its pages, writes it to a temporary folder, lets qpdf look for problems
 * and opens the result again to compare. Pages are told apart by their shared pointers while a
 * document is open, and by text, size or annotations once it has been written and read back. An
 * encrypted fixture must be unlocked before its pages can be reached or its bytes written.
 */
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "foundation/FileNames.h"
#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFPage.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

using pdftest::openFixture;

namespace {

// Joins the first line of each page's text with "|", so one string shows both the number of pages
// and their order. A page without text leaves an empty part: text.pdf, whose fourth page gives
// none, ends in a bare "|".
QString pageTexts(PDFDocument& doc)
{
    QStringList parts;
    for (int i = 0; i < doc.pageCount(); ++i)
        parts << doc.pageAtIndex(i)->string().section(QLatin1Char('\n'), 0, 0);
    return parts.join(QLatin1Char('|'));
}

} // namespace

TEST(PDFDocumentOpen, OpensFilesAndBytesAndReportsWhyOthersFail)
{
    auto doc = openFixture("text.pdf");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pageCount(), 4);
    EXPECT_TRUE(doc->documentURL().isLocalFile());
    EXPECT_FALSE(doc->isEncrypted());
    EXPECT_FALSE(doc->isLocked());

    QFile file(zvtest::fixturePath("text.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The same bytes without a file behind them: the pages are the same, but there is no URL to
    // report.
    auto fromData = PDFDocument::documentWithData(file.readAll());
    ASSERT_TRUE(fromData);
    EXPECT_EQ(fromData->pageCount(), 4);
    EXPECT_TRUE(fromData->documentURL().isEmpty());

    struct Case {
        const char* what;
        QByteArray bytes;
        PDFErrorKind kind;
    } cases[] = {{"garbage", "hello, not a pdf", PDFErrorKind::NotPDF},
                 {"empty", "", PDFErrorKind::NoData},
                 {"truncated header", "%PDF-1.4\n", PDFErrorKind::NotPDF}};
    // Each refusal must carry both its kind and a message. No bytes at all is a kind of its own
    // (NoData), while a header with nothing after it counts as NotPDF, just as plain text does.
    for (const auto& c : cases) {
        PDFError error;
        EXPECT_FALSE(PDFDocument::documentWithData(c.bytes, &error)) << c.what;
        EXPECT_EQ(error.kind, c.kind) << c.what << ": " << error.message.toStdString();
        EXPECT_FALSE(error.message.isEmpty()) << c.what;
    }
    PDFError error;
    EXPECT_FALSE(PDFDocument::documentWithFile("/nonexistent/file.pdf", &error));
    EXPECT_EQ(error.kind, PDFErrorKind::FileMissing) << error.message.toStdString();
    // A folder exists but cannot be read as a file, so it must be reported as unreadable and not
    // as missing.
    EXPECT_FALSE(PDFDocument::documentWithFile(QDir::tempPath(), &error));
    EXPECT_EQ(error.kind, PDFErrorKind::FileUnreadable) << error.message.toStdString();
    // Here the document object is made first and then asked to load, so the reason is read from
    // its own error() instead of from an out parameter.
    auto document = std::make_shared<PDFDocument>();
    EXPECT_FALSE(document->initWithURL(QUrl(QStringLiteral("https://example.org/a.pdf"))));
    EXPECT_EQ(document->error().kind, PDFErrorKind::NotLocalFile);
}

// Hand-made hostile files: they open with what can be read, or fail with a reason.
TEST(PDFDocumentOpen, HostilePageTreesDoNotCrash)
{
    // Object 1 is the catalog, 2 the page tree under test and 3 a sound page. That lets a case
    // point /Kids at the catalog (1 0 R), at the tree itself (2 0 R) or at an object 4 passed in
    // extraObjects.
    auto pdf = [](const QByteArray& pagesDict, const QByteArray& extraObjects = {}) {
        QByteArray body = "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj " + pagesDict
                          + " endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >> endobj\n"
                          + extraObjects;
        return body + "trailer << /Root 1 0 R >>\n%%EOF\n"; // no xref: MuPDF repairs
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"huge count", pdf("<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>")},
        {"negative count", pdf("<< /Type /Pages /Kids [3 0 R] /Count -5 >>")},
        {"kids loop", pdf("<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 3 >>")},
        {"kid is not a page", pdf("<< /Type /Pages /Kids [1 0 R] /Count 1 >>")},
        {"broken boxes",
         pdf("<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
             "4 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 nan 5] /CropBox (x) /Rotate 45 >> endobj\n")},
    };
    for (const auto& c : cases) {
        PDFError error;
        auto doc = PDFDocument::documentWithData(c.bytes, &error);
        // Both outcomes are accepted, but a refusal has to say why, and a document that does open
        // has to stand the calls below.
        if (!doc) {
            EXPECT_TRUE(error.isError()) << c.what;
            EXPECT_FALSE(error.message.isEmpty()) << c.what;
            continue;
        }
        // A tree that names one or two kids must not be believed when it claims 2,000,000,000
        // pages. The loop below stops after three pages, and a negative count would make it run
        // not at all.
        EXPECT_LE(doc->pageCount(), 16) << c.what;
        for (int i = 0; i < std::min(doc->pageCount(), 3); ++i)
            if (auto page = doc->pageAtIndex(i)) {
                // Even a page with a broken /MediaBox and /CropBox must end up with a box of some
                // width; the drawing and the text reading after it only have to return.
                EXPECT_GT(page->boundsForBox(kPDFDisplayBoxCropBox).width(), 0) << c.what;
                page->imageForBox(kPDFDisplayBoxCropBox, 0.5);
                page->string();
            }
        // The bytes are not looked at: a damaged tree may be refused here, as long as the call
        // comes back.
        doc->dataRepresentation();
    }
}

TEST(PDFDocumentOpen, EncryptedFileStaysLockedUntilTheRightPassword)
{
    auto doc = openFixture("encrypted.pdf");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_TRUE(doc->isLocked());
    // While locked, the document shows no pages at all, though the file holds four.
    EXPECT_EQ(doc->pageCount(), 0);
    EXPECT_FALSE(doc->pageAtIndex(0));

    int unlocks = 0;
    // The counter is read after both attempts below, so its value of 1 shows that the wrong
    // password posted nothing and the right one posted once.
    auto token = NotificationCenter::defaultCenter().addObserver(PDFDocumentDidUnlockNotification, doc.get(),
                                                                 [&](const Notification&) { ++unlocks; });
    EXPECT_FALSE(doc->unlockWithPassword("wrong"));
    EXPECT_TRUE(doc->isLocked());
    ASSERT_TRUE(doc->unlockWithPassword("user"));
    EXPECT_FALSE(doc->isLocked());
    EXPECT_EQ(unlocks, 1);
    EXPECT_EQ(doc->pageCount(), 4);
    EXPECT_TRUE(doc->pageAtIndex(0)->string().startsWith("Zelvado fixture page 1"));
    // Opened with the user password: the file's restrictions hold.
    EXPECT_FALSE(doc->allowsPrinting());
    EXPECT_FALSE(doc->allowsCopying());

    // A fresh copy is opened because the first is already unlocked with the user password. The
    // owner password lifts the limits on printing and copying that the user password leaves in
    // force.
    auto owner = openFixture("encrypted.pdf");
    ASSERT_TRUE(owner->unlockWithPassword("owner"));
    EXPECT_TRUE(owner->allowsPrinting());
    EXPECT_TRUE(owner->allowsCopying());
}

TEST(PDFDocumentPages, PagesKeepTheirIdentityAcrossEdits)
{
    auto doc = openFixture("text.pdf");
    ASSERT_TRUE(doc);
    // These pointers are taken before the edits; the checks below compare them with what the
    // document hands out afterwards, so a page object made anew for the same page would fail.
    auto p0 = doc->pageAtIndex(0), p1 = doc->pageAtIndex(1), p2 = doc->pageAtIndex(2);
    EXPECT_EQ(doc->pageAtIndex(0), p0);
    EXPECT_EQ(doc->indexForPage(p1), 1);
    EXPECT_FALSE(doc->pageAtIndex(-1));
    EXPECT_FALSE(doc->pageAtIndex(4));

    // The order becomes 3, 2, 1, 4; page 2 stays at index 1, which is why the removal below takes
    // out p1.
    ASSERT_TRUE(doc->exchangePageAtIndex(0, 2));
    EXPECT_EQ(doc->pageAtIndex(0), p2);
    EXPECT_EQ(doc->pageAtIndex(2), p0);
    EXPECT_EQ(pageTexts(*doc), "Zelvado fixture page 3|Zelvado fixture page 2|Zelvado fixture page 1|");

    // What is left is 3, 1, 4. The removed page must know that it belongs nowhere: no document and
    // an index of -1.
    ASSERT_TRUE(doc->removePageAtIndex(1));
    EXPECT_EQ(doc->pageCount(), 3);
    EXPECT_FALSE(p1->document());
    EXPECT_EQ(p1->pageIndex(), -1);
    // A removed page still draws and reads (undo puts it back).
    EXPECT_TRUE(p1->string().startsWith("Zelvado fixture page 2"));
    EXPECT_FALSE(p1->imageForBox(kPDFDisplayBoxCropBox, 0.25).isNull());

    // Index 3 equals the page count here, which appends. The page without text now stands before
    // the returned one, hence the empty part between two bars in the expected string.
    ASSERT_TRUE(doc->insertPage(p1, 3));
    EXPECT_EQ(doc->pageAtIndex(3), p1);
    EXPECT_EQ(p1->document(), doc);
    EXPECT_EQ(pageTexts(*doc), "Zelvado fixture page 3|Zelvado fixture page 1||Zelvado fixture page 2");

    // No page, and indexes past the end, are turned down with false.
    EXPECT_FALSE(doc->insertPage(nullptr, 0));
    EXPECT_FALSE(doc->removePageAtIndex(9));
    EXPECT_FALSE(doc->exchangePageAtIndex(0, 9));
}

TEST(PDFDocumentPages, PageMovesToAnotherDocumentAndSurvivesItsSource)
{
    auto source = openFixture("text.pdf");
    auto target = openFixture("labels.pdf");
    ASSERT_TRUE(source && target);
    auto moving = source->pageAtIndex(1);
    // Inserting a page that belongs to another document takes it out of that one: the source falls
    // from 4 pages to 3 and the target grows from 7 to 8.
    ASSERT_TRUE(target->insertPage(moving, 0));
    EXPECT_EQ(source->pageCount(), 3);
    EXPECT_EQ(target->pageCount(), 8);
    EXPECT_EQ(moving->document(), target);
    EXPECT_EQ(target->indexForPage(moving), 0);
    source.reset(); // the page no longer needs its first document
    EXPECT_TRUE(moving->string().startsWith("Zelvado fixture page 2"));

    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("moved.pdf");
    ASSERT_TRUE(target->writeToFile(out)) << target->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
    auto reopened = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageCount(), 8);
    EXPECT_TRUE(reopened->pageAtIndex(0)->string().startsWith("Zelvado fixture page 2"));
    // The target's former first page has moved one place back, so nothing was overwritten by the
    // page inserted at 0.
    EXPECT_TRUE(reopened->pageAtIndex(1)->string().startsWith("Page index 0"));
}

TEST(PDFDocumentPages, InsertingChecksBeforeTakingThePageOut)
{
    auto doc = openFixture("text.pdf");
    auto other = openFixture("labels.pdf");
    auto first = doc->pageAtIndex(0);

    // Index counts positions before the move: pageCount moves the page to the end.
    ASSERT_TRUE(doc->insertPage(first, doc->pageCount()));
    EXPECT_EQ(doc->pageCount(), 4);
    EXPECT_EQ(doc->pageAtIndex(3), first);
    ASSERT_TRUE(doc->insertPage(first, 0));
    EXPECT_EQ(doc->pageAtIndex(0), first);
    ASSERT_TRUE(doc->insertPage(first, 2)); // before the page now at 2: lands at 1
    EXPECT_EQ(doc->pageAtIndex(1), first);

    // A bad index changes nothing anywhere.
    auto foreign = other->pageAtIndex(2);
    // The index has to be checked before the page is taken from its owner. In the other order a
    // refused insertion would leave the page in neither document, and the count of 7 below would
    // fail.
    EXPECT_FALSE(doc->insertPage(foreign, 99));
    EXPECT_EQ(other->pageCount(), 7);
    EXPECT_EQ(other->pageAtIndex(2), foreign);
    EXPECT_FALSE(doc->insertPage(first, -1));
    EXPECT_EQ(doc->pageCount(), 4);
}

TEST(PDFDocumentPages, PagesWithAnnotationsMoveBetweenDocuments)
{
    auto source = openFixture("links.pdf");
    auto target = openFixture("text.pdf");
    auto page = source->pageAtIndex(0);
    ASSERT_TRUE(target->insertPage(page, 1)) << target->error().message.toStdString();
    EXPECT_EQ(source->pageCount(), 1);
    // The web link keeps working; the link to a page left behind is gone rather than leading
    // to some other page.
    const auto links = page->links();
    // Of the page's links only the one with a URL action remains, and the page read back from the
    // written file at the end must show the same single link.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<PDFActionURL>(links[0].action));
    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("annotated.pdf");
    ASSERT_TRUE(target->writeToFile(out));
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pageCount(), 5);
    EXPECT_EQ(back->pageAtIndex(1)->links().size(), 1u);
}

// An annotation changed on a page reaches the file wherever the page went after its annotations
// were read: moved within the document, taken out and put back, or brought in from another one.
TEST(PDFDocumentPages, AnnotationsOfPagesThatMovedAreWritten)
{
    auto doc = openFixture("text.pdf");
    auto other = openFixture("labels.pdf");
    ASSERT_TRUE(doc && other);
    auto square = [](double y) { return std::make_shared<PDFAnnotationSquare>(QRectF(20, y, 40, 40)); };
    const auto moved = doc->pageAtIndex(1);
    const auto putBack = doc->pageAtIndex(2);
    const auto broughtIn = other->pageAtIndex(0);
    // Reading the annotations now is part of the setup: each page has its list before it moves, so
    // a change made later must follow the page to its new place and not the one where the list was
    // read.
    for (const auto& page : {moved, putBack, broughtIn})
        ASSERT_TRUE(page->annotations().empty());
    ASSERT_TRUE(doc->insertPage(moved, 0));
    // Moving page 2 to the front gave the order 2, 1, 3, 4, so index 2 is still putBack (page 3).
    // After it returns at index 3 and broughtIn goes in at 1, the order is 2, broughtIn, 1, 4, 3.
    ASSERT_TRUE(doc->removePageAtIndex(2));
    putBack->addAnnotation(square(20)); // while it is out of the document, as an undo finds it
    ASSERT_TRUE(doc->insertPage(putBack, 3));
    ASSERT_TRUE(doc->insertPage(broughtIn, 1));
    moved->addAnnotation(square(80));
    broughtIn->addAnnotation(square(140));

    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("moved.pdf");
    ASSERT_TRUE(doc->writeToFile(out)) << doc->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pageCount(), 5);
    // The places are asked of the open document, not written down: 0 for moved, 4 for putBack and
    // 1 for broughtIn. The same index in the written file must hold exactly the one square added
    // to that page.
    for (const auto& page : {moved, putBack, broughtIn}) {
        const int index = doc->indexForPage(page);
        ASSERT_GE(index, 0);
        EXPECT_EQ(back->pageAtIndex(index)->annotations().size(), 1u) << "page " << index;
    }
}

TEST(PDFDocumentPages, NewDocumentsAndImagePages)
{
    auto doc = std::make_shared<PDFDocument>();
    EXPECT_EQ(doc->pageCount(), 0);

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Qt keeps the resolution in dots per metre, and an inch is 0.0254 m. At 144 dpi a pixel is
    // half a point, so 200 x 100 pixels make a page of 100 x 50 points.
    image.setDotsPerMeterX(int(144 / 0.0254));
    image.setDotsPerMeterY(int(144 / 0.0254));
    auto imagePage = std::make_shared<PDFPage>();
    ASSERT_TRUE(imagePage->initWithImage(image));
    EXPECT_EQ(imagePage->boundsForBox(kPDFDisplayBoxMediaBox), QRectF(0, 0, 100, 50)); // 144 dpi
    // A page given no content still has a box: US Letter, 612 x 792 points.
    auto blank = std::make_shared<PDFPage>();
    EXPECT_EQ(blank->boundsForBox(kPDFDisplayBoxMediaBox), QRectF(0, 0, 612, 792));
    EXPECT_FALSE(std::make_shared<PDFPage>()->initWithImage(QImage()));

    ASSERT_TRUE(doc->insertPage(imagePage, 0));
    ASSERT_TRUE(doc->insertPage(blank, 1));
    EXPECT_EQ(doc->pageCount(), 2);
    // At scale 1.0 one point becomes one pixel, so the drawing is 100 x 50 and (50, 25) is its
    // centre, well inside the red.
    const QImage rendered = imagePage->imageForBox(kPDFDisplayBoxMediaBox, 1.0);
    ASSERT_EQ(rendered.size(), QSize(100, 50));
    EXPECT_EQ(QColor(rendered.pixel(50, 25)), QColor(Qt::red));

    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("images.pdf");
    ASSERT_TRUE(doc->writeToFile(out)) << doc->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
    auto reopened = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageCount(), 2);
}

TEST(PDFDocumentPages, ImageFilesBecomePages)
{
    auto dir = pdftest::tempDir();
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 255));
    // 72 / 0.0254 is 2834.6, and Qt takes whole dots per metre, hence 2835. The page size must
    // still come out as exactly 300 x 150.
    image.setDotsPerMeterX(2835); // 72 dpi: one pixel per point
    image.setDotsPerMeterY(2835);
    struct Case {
        const char* format;
    } cases[] = {{"png"}, {"jpg"}, {"bmp"}};
    auto doc = std::make_shared<PDFDocument>();
    for (const auto& c : cases) {
        const QString path = dir->filePath(QStringLiteral("image.%1").arg(c.format));
        ASSERT_TRUE(image.save(path)) << c.format;
        auto page = std::make_shared<PDFPage>();
        ASSERT_TRUE(page->initWithImageFile(path)) << c.format;
        EXPECT_EQ(page->boundsForBox(kPDFDisplayBoxMediaBox).size(), QSizeF(300, 150)) << c.format;
        const QColor centre = page->imageForBox(kPDFDisplayBoxMediaBox, 1.0).pixelColor(150, 75);
        // JPEG is lossy and may shift a colour slightly, so the channels may be off by up to 8.
        EXPECT_NEAR(centre.blue(), 255, 8) << c.format;
        EXPECT_NEAR(centre.red(), 0, 8) << c.format;
        ASSERT_TRUE(doc->insertPage(page, doc->pageCount()));
    }
    // Qt writes no GIF; a 1x1 one by hand (GIF states no resolution: one point per pixel).
    QFile gif(dir->filePath("dot.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    static const unsigned char dotGif[] = {'G',  'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0,   0, 0, 0xff, 0xff,
                                           0xff, ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 'D', 1, 0, ';'};
    gif.write(reinterpret_cast<const char*>(dotGif), sizeof dotGif);
    gif.close();
    auto dot = std::make_shared<PDFPage>();
    ASSERT_TRUE(dot->initWithImageFile(gif.fileName()));
    EXPECT_EQ(dot->boundsForBox(kPDFDisplayBoxMediaBox).size(), QSizeF(1, 1));
    // Qt cannot write a GIF but reads one, so it supplies the expected colour from the same file.
    // The page is one point square; at scale 10 it draws as 10 x 10 pixels, and (5, 5) lies in the
    // middle.
    EXPECT_EQ(dot->imageForBox(kPDFDisplayBoxMediaBox, 10).pixelColor(5, 5), QImage(gif.fileName()).pixelColor(0, 0));

    // TIFF (read by Qt's plugin when installed, else by MuPDF).
    auto tiff = std::make_shared<PDFPage>();
    ASSERT_TRUE(tiff->initWithImageFile(zvtest::fixturePath("image.tiff")));
    EXPECT_EQ(tiff->boundsForBox(kPDFDisplayBoxMediaBox).size(), QSizeF(4, 2));
    // At scale 10 each image pixel covers a 10 x 10 block, so (5, 5) falls in the first pixel of
    // the top row and (35, 15) in the fourth pixel of the bottom row. Two different colours also
    // show that the picture is neither mirrored nor turned upside down.
    const QImage tiffImage = tiff->imageForBox(kPDFDisplayBoxMediaBox, 10);
    EXPECT_EQ(tiffImage.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(tiffImage.pixelColor(35, 15), QColor(Qt::red));

    EXPECT_FALSE(std::make_shared<PDFPage>()->initWithImageFile(dir->filePath("missing.png")));
    QFile junk(dir->filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file starts with the PNG signature but has no chunks after it, so it can be taken for an
    // image and must then fail on decoding.
    junk.write("\x89PNG\r\n\x1a\nnot really");
    junk.close();
    EXPECT_FALSE(std::make_shared<PDFPage>()->initWithImageFile(junk.fileName()));
    const QString out = dir->filePath("images.pdf");
    ASSERT_TRUE(doc->writeToFile(out));
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
}

namespace {
// The class adds nothing to PDFPage; its type alone lets the test see who made the page.
struct ZVTestPage : PDFPage {};
struct Delegate : PDFDocumentDelegate {
    std::shared_ptr<PDFPage> makePage() override { return std::make_shared<ZVTestPage>(); }
};
} // namespace

TEST(PDFDocumentPages, DelegateChoosesThePageClass)
{
    auto doc = openFixture("text.pdf");
    Delegate delegate;
    doc->setDelegate(&delegate);
    // Page objects are made when first asked for and then kept, so each check asks for a page not
    // touched before: index 2 with the delegate set, index 3 without it.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVTestPage>(doc->pageAtIndex(2)));
    // The delegate was declared after the document and so is destroyed before it; clearing the
    // pointer leaves the document none to a dead object.
    doc->setDelegate(nullptr);
    EXPECT_FALSE(std::dynamic_pointer_cast<ZVTestPage>(doc->pageAtIndex(3)));
}

TEST(PDFDocumentPages, EditsAnnounceThemselves)
{
    auto doc = openFixture("text.pdf");
    std::vector<int> indexes;
    auto token = NotificationCenter::defaultCenter().addObserver(
        PDFDocumentPagesDidChangeNotification, doc.get(),
        [&](const Notification& n) { indexes.push_back(n.userInfo.value(PDFDocumentPageIndexKey).toInt()); });
    doc->exchangePageAtIndex(3, 1);
    doc->removePageAtIndex(2);
    doc->pageAtIndex(0)->setRotation(90);
    // One notification per edit, with the first place touched: exchanging 3 and 1 gives 1,
    // removing index 2 gives 2, and turning the first page gives 0.
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 0}));
}

// A page moved inside its document keeps its object, lands where asked (the index counts places
// before it is taken out), announces one change from the first place touched, and the file
// written afterwards holds the new order.
TEST(PDFDocumentPages, PageMovesWithinItsDocument)
{
    // `to` counts places before the page is taken out. Moving 0 to 4 puts page 1 at the end
    // ("2341"), and moving 1 to 3 puts page 2 before page 4 ("1324"). Moving 2 to 1 reaches that
    // same order from the other side. `announced` is the lower of the old and the new place; -1
    // marks the move that changes nothing, whose notifications are not checked.
    const struct {
        int from, to;
        const char* order;
        int announced;
    } cases[] = {
        {3, 0, "4123", 0}, {0, 4, "2341", 0}, {1, 3, "1324", 1}, {2, 1, "1324", 1}, {2, 2, "1234", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        auto doc = openFixture("text.pdf");
        ASSERT_TRUE(doc);
        auto page = doc->pageAtIndex(c.from);
        std::vector<int> indexes;
        auto token = NotificationCenter::defaultCenter().addObserver(
            PDFDocumentPagesDidChangeNotification, doc.get(),
            [&](const Notification& n) { indexes.push_back(n.userInfo.value(PDFDocumentPageIndexKey).toInt()); });
        ASSERT_TRUE(doc->insertPage(page, c.to));
        EXPECT_EQ(doc->pageCount(), 4);
        EXPECT_EQ(page->document(), doc);
        QString order;
        for (int i = 0; i < doc->pageCount(); ++i) {
            const QString text = doc->pageAtIndex(i)->string();
            // Page 4 has no such text to look for, so it is what remains when the other three do
            // not match.
            order += text.contains("page 1")   ? '1'
                     : text.contains("page 2") ? '2'
                     : text.contains("page 3") ? '3'
                                               : '4';
        }
        EXPECT_EQ(order, QString::fromLatin1(c.order));
        // '1' + from is the digit of the page that moved, so its position in the expected order is
        // where it must have landed: for 0 to 4, '1' stands at index 3 of "2341".
        EXPECT_EQ(doc->indexForPage(page), QString::fromLatin1(c.order).indexOf(QChar('1' + c.from)));
        if (c.announced >= 0) {
            EXPECT_EQ(indexes, std::vector<int>{c.announced});
        }

        auto dir = pdftest::tempDir();
        const QString out = dir->filePath("moved.pdf");
        ASSERT_TRUE(doc->writeToFile(out));
        EXPECT_EQ(pdftest::qpdfProblems(out), QString());
        EXPECT_EQ(PDFDocument::documentWithFile(out)->pageCount(), 4);
    }
}

// Every page is found at its place after each kind of edit, in both documents a page moves
// between: the pages behind an insertion or a removal shift with it, a page taken out is in no
// document, and one made only after the edits is found too.
TEST(PDFDocumentPages, EveryPageIsFoundAtItsPlaceAfterEachEdit)
{
    auto doc = openFixture("text.pdf");
    auto other = openFixture("labels.pdf");
    ASSERT_TRUE(doc && other);
    // What each document's page list should be, page by page, edit by edit.
    std::vector<std::shared_ptr<PDFPage>> pages, otherPages;
    for (int i = 0; i < doc->pageCount(); ++i)
        pages.push_back(doc->pageAtIndex(i));
    // Half of the other document's pages are made before the edits, the rest after them.
    for (int i = 0; i < other->pageCount(); ++i)
        otherPages.push_back(i % 2 ? nullptr : other->pageAtIndex(i));
    // Keeps the page that is out of the document between the first two edits; while it is set, the
    // loop below also checks that the page is found nowhere.
    std::shared_ptr<PDFPage> removed;
    // Compares a document with its expected list in three ways: the page at an index, the index of
    // a page, and the index the page itself reports. An empty entry is a page not asked for yet.
    // It is skipped because pageAtIndex() would make it, and the test needs pages that are first
    // made after the edits.
    auto checkPlaces = [](PDFDocument& document, std::vector<std::shared_ptr<PDFPage>>& expected) {
        ASSERT_EQ(document.pageCount(), int(expected.size()));
        for (int i = 0; i < int(expected.size()); ++i) {
            if (!expected[size_t(i)])
                continue;
            EXPECT_EQ(document.pageAtIndex(i), expected[size_t(i)]) << "page " << i;
            EXPECT_EQ(document.indexForPage(expected[size_t(i)]), i);
            EXPECT_EQ(expected[size_t(i)]->pageIndex(), i);
        }
    };
    // The rows build on each other and must run in this order. Each one changes the expected list
    // first and then the document. By page number the document goes 234, 2341, 2134, 2341, 1342,
    // then 13X42 with the other document's page X, and ends as 13X4.
    const struct {
        const char* name;
        std::function<bool()> edit;
    } edits[] = {
        {"first page removed",
         [&] {
             removed = pages.front();
             pages.erase(pages.begin());
             return doc->removePageAtIndex(0);
         }},
        {"removed page put back at the end",
         [&] {
             pages.push_back(removed);
             // std::exchange empties `removed` while handing the page over, so the checks for a
             // page in no document stop from here on. Index 3 is the page count after the removal.
             return doc->insertPage(std::exchange(removed, nullptr), 3);
         }},
        {"last page moved to the second place",
         [&] {
             auto page = pages.back();
             pages.pop_back();
             pages.insert(pages.begin() + 1, page);
             return doc->insertPage(page, 1);
         }},
        {"second page moved to the end",
         [&] {
             auto page = pages[1];
             pages.erase(pages.begin() + 1);
             pages.push_back(page);
             // The index counts the page itself, still in its old place, so the end of a four-page
             // document is 4 and not 3.
             return doc->insertPage(page, 4);
         }},
        {"first and last exchanged",
         [&] {
             std::swap(pages.front(), pages.back());
             return doc->exchangePageAtIndex(0, 3);
         }},
        {"a page of the other document taken in",
         [&] {
             // Index 2 is even, so this page was made before the edits and the entry is not empty.
             auto page = otherPages[2];
             otherPages.erase(otherPages.begin() + 2);
             pages.insert(pages.begin() + 2, page);
             return doc->insertPage(page, 2);
         }},
        {"a page given to the other document",
         [&] {
             auto page = pages.back();
             pages.pop_back();
             otherPages.insert(otherPages.begin(), page);
             // Inserting at 0 shifts every page of the other document, including those with no
             // object yet.
             return other->insertPage(page, 0);
         }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(e.edit());
        // Both documents are checked after each edit, since a page moving between them shifts
        // places in both. The loops below add that neither document claims a page held by the
        // other.
        checkPlaces(*doc, pages);
        checkPlaces(*other, otherPages);
        if (removed) {
            EXPECT_EQ(doc->indexForPage(removed), -1);
            EXPECT_EQ(removed->pageIndex(), -1);
        }
        for (const auto& page : pages)
            EXPECT_EQ(other->indexForPage(page), -1);
        for (const auto& page : otherPages)
            if (page) {
                EXPECT_EQ(doc->indexForPage(page), -1);
            }
    }
    // The pages left out until now are made at their shifted places. The last check then shows
    // that they are found by index and by object like the pages made before the edits.
    for (int i = 0; i < int(otherPages.size()); ++i)
        if (!otherPages[size_t(i)])
            otherPages[size_t(i)] = other->pageAtIndex(i);
    checkPlaces(*other, otherPages);
}

// A flat page tree costs a walk over its kids for every lookup until MuPDF's page maps are
// built, which happens part way through walking it: every answer must be the same on both sides.
TEST(PDFDocumentPages, WalkingAFlatPageTreeFindsEveryPageBeforeAndAfterItIsMapped)
{
    constexpr int kPages = 3000;
    // The second entry is a placeholder: the page tree is object 2, but its /Kids can be written
    // only once the pages are numbered. Page i is object 3 + i.
    std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    QByteArray kids;
    for (int i = 0; i < kPages; ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(100 + i) + " 100] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(kPages) + " >>";
    const auto doc = PDFDocument::documentWithData(zvtest::assemblePDF(objects));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), kPages);
    // Each page is 100 + i points wide, so its width tells which page it is without any text.
    auto widthAt = [&](int index) {
        return int(doc->pageAtIndex(index)->boundsForBox(kPDFDisplayBoxMediaBox).width());
    };
    // Going backwards starts with the page furthest into the list of kids: index 2999 must be 3099
    // wide, and so on down to 100 at index 0.
    for (int i = kPages - 1; i >= 0; --i)
        ASSERT_EQ(widthAt(i), 100 + i);
    const auto last = doc->pageAtIndex(kPages - 1);
    // The exchange comes after the full walk, so a lookup still using the places from before it
    // would return the old widths.
    ASSERT_TRUE(doc->exchangePageAtIndex(0, kPages - 1));
    EXPECT_EQ(widthAt(0), 100 + kPages - 1);
    EXPECT_EQ(widthAt(kPages - 1), 100);
    EXPECT_EQ(doc->indexForPage(last), 0);
    EXPECT_TRUE(last->displayList(true)) << "drawing finds the page where it moved";
}

// A file of 60,000 objects: its cross-reference table alone is over 2 MiB, which MuPDF gets in
// memory of its own (and grows there when an edit adds objects). Reading it, editing it and
// writing it must keep every object.
TEST(PDFDocumentWrite, AFileWithAHugeObjectTableIsEditedAndWrittenWhole)
{
    constexpr int kObjects = 60'000;
    // The catalog's /Extra names object 4, an array that refers to each of the 60,000 small
    // objects. That keeps them in use; a save that drops unreferenced objects would otherwise be
    // free to leave them out.
    std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>", ""};
    QByteArray extra = "[";
    for (int i = 0; i < kObjects; ++i) {
        extra += QByteArray::number(5 + i) + " 0 R ";
        objects.push_back("<< /N " + QByteArray::number(i) + " >>");
    }
    objects[3] = extra + "]";
    const auto doc = PDFDocument::documentWithData(zvtest::assemblePDF(objects));
    ASSERT_TRUE(doc);
    const auto dir = pdftest::tempDir();
    // The rotation changes an object the file already has, and the square adds new ones, so the
    // table is both edited and extended.
    doc->pageAtIndex(0)->setRotation(90);
    doc->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(10, 10, 50, 50)));
    const QString out = dir->filePath("written.pdf");
    ASSERT_TRUE(doc->writeToFile(out));
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
    // The file is renumbered as it is packed: the last object is looked for by what it holds.
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Packed objects may sit inside compressed streams, where a search of the raw bytes would miss
    // them, so the search runs on the inflated content.
    const QByteArray shown = pdftest::everyByteInflated(file.readAll());
    EXPECT_TRUE(shown.contains("/N " + QByteArray::number(kObjects - 1))) << "the last object is kept";
    const auto written = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pageAtIndex(0)->rotation(), 90);
    EXPECT_EQ(written->pageAtIndex(0)->annotations().size(), 1u);
}

TEST(PDFDocumentWrite, RoundTripKeepsPagesRotationAndText)
{
    auto doc = openFixture("text.pdf");
    // A turn of -90 is read back as 270 from the written file.
    doc->pageAtIndex(1)->setRotation(-90);
    doc->exchangePageAtIndex(0, 1);
    // The page is kept in a variable before it is removed, since it goes back in further down. The
    // exchange made the order 2, 1, 3, 4, so index 2 is page 3.
    auto removed = doc->pageAtIndex(2);
    doc->removePageAtIndex(2);
    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("written.pdf");
    ASSERT_TRUE(doc->writeToFile(out));
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    EXPECT_EQ(pageTexts(*back), "Zelvado fixture page 2|Zelvado fixture page 1|");
    EXPECT_EQ(back->pageAtIndex(0)->rotation(), 270);
    EXPECT_EQ(back->pageAtIndex(1)->rotation(), 0);

    // The removed page's content is gone from the file, not just unreferenced.
    QString text;
    ASSERT_EQ(zvtest::runTool("pdftotext", {out, "-"}, &text), 0);
    QString qdf;
    // In this form qpdf writes streams uncompressed and objects outside object streams, so a plain
    // search reaches content that pdftotext would not show because no page refers to it.
    zvtest::runTool("qpdf", {"--qdf", "--object-streams=disable", out, "-"}, &qdf);
    EXPECT_FALSE(qdf.contains("omega"));
    EXPECT_TRUE(text.contains("Zelvado fixture page 2"));

    // Writing left the open document whole: the removed page can come back (undo).
    ASSERT_TRUE(doc->insertPage(removed, 2));
    // The second save must hold the page the first one left out, so writing may not strip it from
    // the open document.
    const QByteArray again = doc->dataRepresentation();
    auto restored = PDFDocument::documentWithData(again);
    ASSERT_TRUE(restored);
    EXPECT_EQ(pageTexts(*restored), "Zelvado fixture page 2|Zelvado fixture page 1|Zelvado fixture page 3|");
}

TEST(PDFDocumentWrite, WritingOverTheOpenFileKeepsBothIntact)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("self.pdf");
    ASSERT_FALSE(zvtest::copyFixture("text.pdf", path).isEmpty());
    // Sets a mode of 0640 that the replaced file must still have after the save.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    auto doc = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(doc);
    doc->removePageAtIndex(0);
    ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
    // Qt reports the current user's rights in bits of their own (0x0700) beside those of owner,
    // group and others. The mask leaves them out and compares only the file's own mode.
    EXPECT_EQ(QFile::permissions(path) & 0x7077,
              (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup) & 0x7077);
    // The open document still reads its pages after its file was replaced.
    EXPECT_TRUE(doc->pageAtIndex(0)->string().startsWith("Zelvado fixture page 2"));
    // A second save to the same path has to work from a document whose file has already been
    // replaced once.
    ASSERT_TRUE(doc->writeToFile(path));
    auto back = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pageCount(), 3);
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
}

// A file whose name is not UTF-8 is written and replaced under that name, keeping its
// permissions, with nothing left beside it.
TEST(PDFDocumentWrite, AFileWhoseNameIsNotUtf8IsWrittenUnderItsOwnName)
{
    auto dir = pdftest::tempDir();
    // A lone \xe9 is not valid UTF-8. The folder is made with the system call on raw bytes, and
    // FileNames turns bytes into a QString and back without losing them.
    const QByteArray folder = FileNames::bytesFromFileName(dir->path()) + "/dir \xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray target = folder + "/we\nird \xff\xfe name.pdf";
    const QString path = FileNames::fileNameFromBytes(target);
    auto doc = openFixture("outline.pdf");
    ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
    // The mode is changed between the two saves: the first creates the file and the second
    // replaces it, so 0640 survives only if the save carries it over.
    ASSERT_EQ(::chmod(target.constData(), 0640), 0);
    doc->removePageAtIndex(0);
    // This save goes through a file URL, so the odd bytes and the line break must survive that
    // form of the name as well.
    ASSERT_TRUE(doc->writeToURL(FileNames::fileURLFromPath(path))) << doc->error().message.toStdString();

    struct stat st {};
    ASSERT_EQ(::stat(target.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The folder is read with readdir to get names as plain bytes. A temporary file left behind
    // would show up as a second entry, and a changed name as a different one.
    DIR* listing = ::opendir(folder.constData());
    ASSERT_NE(listing, nullptr);
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(listing);
    EXPECT_EQ(names, QList<QByteArray>{"we\nird \xff\xfe name.pdf"});

    auto back = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pageCount(), 3);
    const QByteArray plain = FileNames::bytesFromFileName(dir->path()) + "/read-back.pdf";
    // A hard link gives the same file a plain ASCII name, under which qpdf can be run on it.
    ASSERT_EQ(::link(target.constData(), plain.constData()), 0);
    EXPECT_EQ(pdftest::qpdfProblems(FileNames::fileNameFromBytes(plain)), QString());
}

TEST(PDFDocumentWrite, FailureLeavesTheTargetUntouchedAndSaysWhy)
{
    auto doc = openFixture("text.pdf");
    auto dir = pdftest::tempDir();
    EXPECT_FALSE(doc->writeToFile(dir->filePath("missing-folder/out.pdf")));
    EXPECT_FALSE(doc->error().message.isEmpty());

    // A folder without write permission: the existing file must stay as it was.
    const QString folder = dir->filePath("locked");
    QDir().mkpath(folder);
    const QString target = folder + "/target.pdf";
    ASSERT_FALSE(zvtest::copyFixture("labels.pdf", target).isEmpty());
    // Without write permission on the folder no file can be created or renamed in it, though the
    // target can still be read for the check below.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root may write there whatever the mode says, so the save would succeed and the check is
    // skipped.
    const bool runningAsRoot = QFileInfo(folder).isWritable();
    if (!runningAsRoot) {
        EXPECT_FALSE(doc->writeToFile(target));
        auto still = PDFDocument::documentWithFile(target);
        ASSERT_TRUE(still);
        EXPECT_EQ(still->pageCount(), 7);
    }
    // Write permission is given back so that the temporary folder can be deleted with its content.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A locked document cannot be written: it yields no bytes and leaves a reason in error().
    auto locked = openFixture("encrypted.pdf");
    EXPECT_TRUE(locked->dataRepresentation().isEmpty());
    EXPECT_FALSE(locked->error().message.isEmpty());
}

TEST(PDFDocumentWrite, SerialisesOnAnotherThreadAfterTheDocumentIsGone)
{
    // Declared outside the block so that it outlives the document, which is released at the
    // closing brace. What the serialiser needs must therefore be its own by then.
    PDFDocument::Serialiser serialiser;
    {
        auto doc = openFixture("outline.pdf");
        doc->removePageAtIndex(0);
        serialiser = doc->prepareDataRepresentation();
        ASSERT_TRUE(serialiser);
    }
    QByteArray bytes;
    PDFError error;
    // The lambda writes to bytes and error by reference; they may be read only after join(). The
    // null second argument stands for a caller that wants no notice.
    std::thread worker([&] { bytes = serialiser(&error, nullptr); });
    worker.join();
    ASSERT_FALSE(bytes.isEmpty()) << error.message.toStdString();
    auto back = PDFDocument::documentWithData(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pageCount(), 3);
    EXPECT_TRUE(back->outlineRoot());
}

// Encrypting a file anew loses the author's owner password: the serialiser says so beside the
// bytes, and only then.
TEST(PDFDocumentWrite, EncryptingAnewCarriesANotice)
{
    for (const bool anew : {false, true}) {
        SCOPED_TRACE(anew ? "encrypted anew" : "encryption kept");
        auto doc = openFixture("encrypted.pdf");
        ASSERT_TRUE(doc->unlockWithPassword("user"));
        doc->removePageAtIndex(3);
        // This is a static switch that acts beyond this one document, so it is put back as soon as
        // the bytes are made and before they are examined.
        PDFDocument::setFreshEncryptionForTesting(anew);
        const PDFDocument::Serialiser serialiser = doc->prepareDataRepresentation();
        ASSERT_TRUE(serialiser);
        PDFError error;
        // Filled beforehand, so that the run which keeps the encryption shows the serialiser
        // clearing the notice and not just leaving it alone.
        QString notice = QStringLiteral("left over");
        const QByteArray bytes = serialiser(&error, &notice);
        PDFDocument::setFreshEncryptionForTesting(false);
        ASSERT_FALSE(bytes.isEmpty()) << error.message.toStdString();
        EXPECT_EQ(notice.contains(QStringLiteral("owner password")), anew) << notice.toStdString();
        if (!anew) {
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        }
        auto byOwner = PDFDocument::documentWithData(bytes);
        ASSERT_TRUE(byOwner);
        // The owner password still opens the file when its encryption was kept, and no longer does
        // after it was encrypted anew.
        EXPECT_EQ(byOwner->unlockWithPassword("owner"), !anew);
        // A second copy is opened because the first may already be unlocked by the owner password.
        // The user password must work in both runs.
        auto back = PDFDocument::documentWithData(bytes);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isLocked());
        ASSERT_TRUE(back->unlockWithPassword("user"));
        EXPECT_EQ(back->pageCount(), 3);
    }
}

TEST(PDFDocumentWrite, EncryptedDocumentStaysEncrypted)
{
    auto doc = openFixture("encrypted.pdf");
    ASSERT_TRUE(doc->unlockWithPassword("user"));
    doc->removePageAtIndex(3);
    auto dir = pdftest::tempDir();
    const QString out = dir->filePath("enc.pdf");
    ASSERT_TRUE(doc->writeToFile(out)) << doc->error().message.toStdString();
    // qpdf is given the user password too, since it cannot read the encrypted file without one.
    EXPECT_EQ(pdftest::qpdfProblems(out, "user"), QString());
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isLocked());
    ASSERT_TRUE(back->unlockWithPassword("user"));
    EXPECT_EQ(back->pageCount(), 3);
}
