// What a document keeps for each of its pages. A long document has tens of thousands of them and
// a view asks every one for its size, so what each keeps adds up to most of the program's memory
// when idle.

#include "PdfAssembly.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QTest>

#include <functional>

#include <malloc.h>

#include <gtest/gtest.h>

using pdftest::parsedObjects;
using pdftest::parsedPages;
using pdftest::parsedPageTreeNodes;
using pdftest::readAhead;

namespace {

struct PageSpec {
    QByteArray mediaBox = "[0 0 612 792]";
    QByteArray extra; // more entries of the page dictionary
};

// One shared content stream, every page a kid of one page tree node.
QByteArray pagesFile(const std::vector<PageSpec>& pages)
{
    std::vector<QByteArray> objects;
    QByteArray kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(qsizetype(i) + 4) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pages.size()))
                      + " >>");
    const QByteArray content = "0 0 1 rg 72 72 144 144 re f";
    objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (const PageSpec& page : pages)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + page.mediaBox + " /Contents 3 0 R " + page.extra
                          + " >>");
    return zvtest::assemblePDF(objects);
}

// Opened with every page's place in the file read, as a view has it before laying pages out, so
// that what is counted afterwards is what the page objects keep, not MuPDF's parsing of the file.
std::shared_ptr<PDFDocument> openRead(const QByteArray& data)
{
    auto document = PDFDocument::documentWithData(data);
    return document && readAhead(*document) ? document : nullptr;
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

TEST(PageMemory, EveryPageAskedForItsSizeKeepsLittle)
{
    constexpr int kPages = 3000;
    std::vector<PageSpec> specs(kPages);
    for (int i = 2000; i < kPages; ++i)
        specs[size_t(i)].mediaBox = "[0 0 792 612]";
    const auto document = openRead(pagesFile(specs));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), kPages);

    std::vector<std::shared_ptr<PDFPage>> pages;
    std::vector<QSizeF> sizes;
    pages.reserve(kPages);
    sizes.reserve(kPages);
    const size_t before = heapInUse();
    for (int i = 0; i < kPages; ++i) {
        pages.push_back(document->pageAtIndex(i));
        sizes.push_back(pages.back()->displaySize(kPDFDisplayBoxCropBox));
    }
    const double perPage = (double(heapInUse()) - double(before)) / kPages;
    // The page object, its link to the file and its label; its geometry is shared with the other
    // pages of the same size, and what drawing and text need is made only for pages drawn or read.
    EXPECT_LT(perPage, 300) << "bytes kept per page";

    EXPECT_EQ(sizes[0], QSizeF(612, 792));
    EXPECT_EQ(sizes[1999], QSizeF(612, 792));
    EXPECT_EQ(sizes[2000], QSizeF(792, 612));
    EXPECT_EQ(sizes[kPages - 1], QSizeF(792, 612));
}

TEST(PageMemory, PagesOfOneSizeChangeAlone)
{
    std::vector<PageSpec> specs(6);
    specs[4].extra = "/CropBox [10 10 310 410]";
    specs[5].extra = "/Rotate 90";
    const auto document = openRead(pagesFile(specs));
    ASSERT_TRUE(document);
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < 6; ++i) {
        pages.push_back(document->pageAtIndex(i));
        ASSERT_TRUE(pages.back());
    }
    // Read once, so that every page of the same size has its geometry before any changes.
    for (const auto& page : pages)
        page->displaySize(kPDFDisplayBoxCropBox);

    pages[1]->setRotation(270);
    pages[2]->setBoundsForBox(QRectF(0, 0, 300, 300), kPDFDisplayBoxCropBox);

    struct Expected {
        int rotation;
        QSizeF cropSize;
        QRectF cropBox;
    };
    const Expected expected[] = {
        {0, QSizeF(612, 792), QRectF(0, 0, 612, 792)},   {270, QSizeF(792, 612), QRectF(0, 0, 612, 792)},
        {0, QSizeF(300, 300), QRectF(0, 0, 300, 300)},   {0, QSizeF(612, 792), QRectF(0, 0, 612, 792)},
        {0, QSizeF(300, 400), QRectF(10, 10, 300, 400)}, {90, QSizeF(792, 612), QRectF(0, 0, 612, 792)},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Expected& e = expected[i];
        EXPECT_EQ(pages[size_t(i)]->rotation(), e.rotation);
        EXPECT_EQ(pages[size_t(i)]->displaySize(kPDFDisplayBoxCropBox), e.cropSize);
        EXPECT_EQ(pages[size_t(i)]->boundsForBox(kPDFDisplayBoxCropBox), e.cropBox);
        EXPECT_EQ(pages[size_t(i)]->boundsForBox(kPDFDisplayBoxMediaBox), QRectF(0, 0, 612, 792));
    }
}

// Reading ahead parses every page dictionary to find the pages; a long document kept them all
// (some 40 MB at 48,000 pages of a typical file) though only the pages shown are used again.
// A document read on a worker parses the pages its first layout reads there, and only those:
// the main thread then finds them parsed.
TEST(PageMemory, TheFirstPagesAreParsedAheadAndNoMore)
{
    const auto document = PDFDocument::documentWithData(pagesFile(std::vector<PageSpec>(200)));
    ASSERT_TRUE(document);
    const int before = parsedPages(*document);
    document->parseFirstPages(32);
    EXPECT_EQ(parsedPages(*document) - before, 32 - std::min(before, 32));
    EXPECT_LE(parsedPages(*document), 32 + before);
    document->parseFirstPages(500); // more than there are
    EXPECT_EQ(parsedPages(*document), 200);
}

TEST(PageMemory, ReadingAheadKeepsOnlyThePagesInUseParsed)
{
    constexpr int kPages = 3000;
    std::vector<PageSpec> specs(kPages);
    for (int i = 2000; i < kPages; ++i)
        specs[size_t(i)].mediaBox = "[0 0 792 612]";
    specs[2500].extra = "/Rotate 90";
    const auto document = PDFDocument::documentWithData(pagesFile(specs));
    ASSERT_TRUE(document);
    const size_t before = heapInUse();
    ASSERT_TRUE(readAhead(*document));
    EXPECT_EQ(parsedPages(*document), 0);
    // Let go, the one node listing all 3,000 pages would be parsed again at the next page read.
    EXPECT_EQ(parsedPageTreeNodes(*document), 1);

    // Every page made and asked for its size, as a view's layout does: the sizes read ahead.
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < kPages; ++i) {
        pages.push_back(document->pageAtIndex(i));
        pages.back()->displaySize(kPDFDisplayBoxCropBox);
    }
    EXPECT_EQ(parsedPages(*document), 0);
    const double perPage = (double(heapInUse()) - double(before)) / kPages;
    // The page objects (see above) and the page maps; no parsed page dictionary.
    EXPECT_LT(perPage, 400) << "bytes kept per page, from reading ahead on";
    EXPECT_EQ(pages[0]->displaySize(kPDFDisplayBoxCropBox), QSizeF(612, 792));
    EXPECT_EQ(pages[2000]->displaySize(kPDFDisplayBoxCropBox), QSizeF(792, 612));
    EXPECT_EQ(pages[2500]->displaySize(kPDFDisplayBoxCropBox), QSizeF(612, 792));
    EXPECT_EQ(pages[2500]->rotation(), 90);

    // A page far down the flat page tree is drawn and its links read, as a view shows it: only it
    // is parsed (a walk down the tree would parse every page before it), and it can go again
    // afterwards.
    ASSERT_TRUE(pages[2900]->displayList());
    EXPECT_TRUE(pages[2900]->links().empty());
    EXPECT_EQ(parsedPages(*document), 1);
    ASSERT_TRUE(readAhead(*document));
    EXPECT_EQ(parsedPages(*document), 0) << "showing the page left it held";
    EXPECT_EQ(parsedPageTreeNodes(*document), 1);
    EXPECT_TRUE(pages[2900]->displayList());
}

// A page dictionary is let go only where parsing it again gives it back: one the document
// changed, before or after an earlier letting go, stays as changed, in the document and in what
// it writes.
TEST(PageMemory, ChangedPagesSurviveLettingParsedPagesGo)
{
    struct Case {
        const char* name;
        std::function<void(PDFDocument&)> change;
        std::function<void(PDFDocument&)> check;
    };
    const Case cases[] = {
        {"turned", [](PDFDocument& d) { d.pageAtIndex(10)->setRotation(90); },
         [](PDFDocument& d) { EXPECT_EQ(d.pageAtIndex(10)->rotation(), 90); }},
        {"turned and turned back",
         [](PDFDocument& d) {
             d.pageAtIndex(11)->setRotation(90);
             ASSERT_TRUE(readAhead(d));
             d.pageAtIndex(11)->setRotation(0);
         },
         [](PDFDocument& d) { EXPECT_EQ(d.pageAtIndex(11)->rotation(), 0); }},
        {"cropped",
         [](PDFDocument& d) { d.pageAtIndex(20)->setBoundsForBox(QRectF(0, 0, 300, 200), kPDFDisplayBoxCropBox); },
         [](PDFDocument& d) { EXPECT_EQ(d.pageAtIndex(20)->displaySize(kPDFDisplayBoxCropBox), QSizeF(300, 200)); }},
        {"annotated",
         [](PDFDocument& d) {
             d.pageAtIndex(30)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 50, 50)));
         },
         [](PDFDocument& d) { EXPECT_EQ(d.pageAtIndex(30)->annotations().size(), 1u); }},
        {"removed and put back",
         [](PDFDocument& d) {
             auto page = d.pageAtIndex(40);
             ASSERT_TRUE(d.removePageAtIndex(40));
             ASSERT_TRUE(readAhead(d));
             ASSERT_TRUE(d.insertPage(page, 40));
         },
         [](PDFDocument& d) {
             EXPECT_EQ(d.pageCount(), 60);
             EXPECT_EQ(d.pageAtIndex(40)->displaySize(kPDFDisplayBoxCropBox), QSizeF(400, 500));
         }},
        {"moved", [](PDFDocument& d) { ASSERT_TRUE(d.insertPage(d.pageAtIndex(40), 0)); },
         [](PDFDocument& d) {
             EXPECT_EQ(d.pageAtIndex(0)->displaySize(kPDFDisplayBoxCropBox), QSizeF(400, 500));
             EXPECT_EQ(d.pageAtIndex(41)->displaySize(kPDFDisplayBoxCropBox), QSizeF(612, 792));
         }},
    };
    std::vector<PageSpec> specs(60);
    specs[40].mediaBox = "[0 0 400 500]";
    const QByteArray file = pagesFile(specs);
    const auto dir = pdftest::tempDir();
    for (const Case& c : cases) {
        for (const bool changeFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (changeFirst ? ", changed before reading ahead" : ", changed after"));
            const QString path = dir->filePath(QStringLiteral("pages.pdf"));
            QFile::remove(path);
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
            out.close();
            auto document = PDFDocument::documentWithFile(path);
            ASSERT_TRUE(document);
            if (!changeFirst) {
                ASSERT_TRUE(readAhead(*document));
            }
            c.change(*document);
            // Let go again after the change, as a later reading ahead does, and after saving.
            ASSERT_TRUE(readAhead(*document));
            c.check(*document);
            ASSERT_TRUE(document->writeToFile(path)) << document->error().message.toStdString();
            ASSERT_TRUE(readAhead(*document));
            c.check(*document);
            EXPECT_FALSE(document->pageAtIndex(59)->string().isNull());
            // A second save appends to what the first wrote, from pages parsed anew.
            document->pageAtIndex(59)->setRotation(180);
            ASSERT_TRUE(document->writeToFile(path)) << document->error().message.toStdString();
            auto reopened = PDFDocument::documentWithFile(path);
            ASSERT_TRUE(reopened);
            c.check(*reopened);
            EXPECT_EQ(reopened->pageAtIndex(59)->rotation(), 180);
            EXPECT_EQ(pdftest::qpdfProblems(path), QString());
        }
    }
}

// A page in use while the parsed pages are let go (one whose annotations are being drawn holds
// its page loaded) keeps its dictionary and draws the same during and after; loading it again
// while it is held, and the hold's end, leave no reference behind that would keep it for good.
TEST(PageMemory, APageInUseKeepsItsDictionary)
{
    std::vector<PageSpec> specs(50);
    const auto document = openRead(pagesFile(specs));
    ASSERT_TRUE(document);
    auto page = document->pageAtIndex(30);
    const QImage drawn = page->imageForBox(kPDFDisplayBoxMediaBox, 0.5);
    ASSERT_FALSE(drawn.isNull());
    ASSERT_TRUE(readAhead(*document));
    ASSERT_EQ(parsedPages(*document), 0);
    {
        const PDFPage::AnnotationDrawingPass pass(*page);
        ASSERT_TRUE(readAhead(*document));
        EXPECT_EQ(parsedPages(*document), 1);
        EXPECT_TRUE(page->links().empty());
        page->invalidateDisplay();
        EXPECT_EQ(page->imageForBox(kPDFDisplayBoxMediaBox, 0.5), drawn);
    }
    ASSERT_TRUE(readAhead(*document));
    EXPECT_EQ(parsedPages(*document), 0);
    page->invalidateDisplay();
    EXPECT_EQ(page->imageForBox(kPDFDisplayBoxMediaBox, 0.5), drawn);
}

// Pages packed in object streams are parsed again from their stream (with whatever else it
// packs) and come back as they were: sizes, text, drawing, links and the outline alike. Finding
// the pages parsed every stream that holds one, whole (in the R manuals, nearly every object of
// the file): none of it stays parsed that nothing uses.
TEST(PageMemory, PagesInObjectStreamsComeBackWhole)
{
    const QString path = zvtest::corpusPath(QStringLiteral("R-intro.pdf"));
    const auto kept = PDFDocument::documentWithFile(path);
    const auto letGo = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(kept && letGo);
    ASSERT_TRUE(readAhead(*letGo));
    EXPECT_EQ(parsedPages(*letGo), 0);
    EXPECT_LT(parsedObjects(*letGo) - parsedPageTreeNodes(*letGo), 10)
        << "objects of the file kept parsed after reading ahead, the page tree's nodes aside";
    ASSERT_TRUE(kept->outlineRoot() && letGo->outlineRoot());
    ASSERT_GT(kept->outlineRoot()->numberOfChildren(), 0);
    ASSERT_EQ(letGo->outlineRoot()->numberOfChildren(), kept->outlineRoot()->numberOfChildren());
    for (int i = 0; i < kept->outlineRoot()->numberOfChildren(); ++i) {
        const auto a = kept->outlineRoot()->childAtIndex(i);
        const auto b = letGo->outlineRoot()->childAtIndex(i);
        EXPECT_EQ(b->label(), a->label());
        const auto pageOf = [](PDFDocument& document, const std::shared_ptr<PDFOutline>& item) {
            auto destination = item->destination();
            if (const auto go = std::dynamic_pointer_cast<PDFActionGoTo>(item->action()); !destination && go)
                destination = go->destination();
            return destination && destination->page() ? document.indexForPage(destination->page().get()) : -1;
        };
        EXPECT_GE(pageOf(*kept, a), 0) << a->label().toStdString();
        EXPECT_EQ(pageOf(*letGo, b), pageOf(*kept, a)) << a->label().toStdString();
    }
    ASSERT_EQ(letGo->pageCount(), kept->pageCount());
    for (int i = 0; i < kept->pageCount(); ++i)
        ASSERT_EQ(letGo->pageAtIndex(i)->displaySize(kPDFDisplayBoxCropBox),
                  kept->pageAtIndex(i)->displaySize(kPDFDisplayBoxCropBox))
            << "page " << i;
    for (int i : {0, kept->pageCount() / 2, kept->pageCount() - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(letGo->pageAtIndex(i)->string(), kept->pageAtIndex(i)->string());
        EXPECT_EQ(letGo->pageAtIndex(i)->imageForBox(kPDFDisplayBoxCropBox, 0.5),
                  kept->pageAtIndex(i)->imageForBox(kPDFDisplayBoxCropBox, 0.5));
        const auto linksKept = kept->pageAtIndex(i)->links();
        const auto linksLetGo = letGo->pageAtIndex(i)->links();
        ASSERT_EQ(linksLetGo.size(), linksKept.size());
        for (size_t k = 0; k < linksKept.size(); ++k) {
            const auto a = std::dynamic_pointer_cast<PDFActionGoTo>(linksKept[k].action);
            const auto b = std::dynamic_pointer_cast<PDFActionGoTo>(linksLetGo[k].action);
            ASSERT_EQ(bool(b), bool(a)) << "link " << k;
            if (a && a->destination() && a->destination()->page()) {
                ASSERT_TRUE(b->destination() && b->destination()->page()) << "link " << k;
                EXPECT_EQ(letGo->indexForPage(b->destination()->page().get()),
                          kept->indexForPage(a->destination()->page().get()))
                    << "link " << k;
            }
        }
    }
    EXPECT_LT(parsedObjects(*letGo), parsedObjects(*kept));
}

// A save that writes the file whole parses every object of it; none of that stays parsed that
// nothing uses, and the pages read and draw after it as the written file has them.
TEST(PageMemory, AWholeWriteKeepsNothingParsedOfWhatItRead)
{
    const auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("R-intro.pdf"));
    ASSERT_FALSE(zvtest::copyFixture(zvtest::corpusPath(QStringLiteral("R-intro.pdf")), path).isEmpty());
    const auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(document && readAhead(*document));
    const int last = document->pageCount() - 1;
    const QString lastText = document->pageAtIndex(last)->string();
    // A page out of the file: its content must go, so the file is written whole.
    ASSERT_TRUE(document->removePageAtIndex(1));
    ASSERT_TRUE(document->writeToFile(path)) << document->error().message.toStdString();
    // The write parses every object of the file (some 1,900 here); what it changed (the pages it
    // wrote again) stays parsed, the rest goes.
    EXPECT_LT(parsedObjects(*document) - parsedPageTreeNodes(*document), 2 * document->pageCount())
        << "objects kept parsed after the whole write, the page tree's nodes aside";
    EXPECT_EQ(document->pageAtIndex(last - 1)->string(), lastText);
    document->pageAtIndex(last - 1)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(50, 50, 40, 40)));
    ASSERT_TRUE(document->writeToFile(path)) << document->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    const auto reopened = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pageCount(), last);
    EXPECT_EQ(reopened->pageAtIndex(last - 1)->string(), lastText);
    EXPECT_EQ(reopened->pageAtIndex(last - 1)->annotations().size(), 1u);
}

// Pages made before their document was read ahead (an outline's targets, made as the outline is
// taken in) take their size from what reading ahead found, as the pages made after it do: reading
// their dictionaries would parse again what reading ahead let go. A page turned since keeps its
// turn.
TEST(PageMemory, PagesMadeBeforeReadingAheadTakeTheirSizeFromIt)
{
    const QString path = zvtest::corpusPath(QStringLiteral("R-intro.pdf"));
    const auto reference = PDFDocument::documentWithFile(path);
    const auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(reference && document);
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < document->pageCount(); ++i)
        pages.push_back(document->pageAtIndex(i));
    ASSERT_TRUE(readAhead(*document));
    for (int i = 0; i < document->pageCount(); ++i)
        EXPECT_EQ(pages[size_t(i)]->displaySize(kPDFDisplayBoxCropBox),
                  reference->pageAtIndex(i)->displaySize(kPDFDisplayBoxCropBox))
            << "page " << i;
    // The page dictionaries the pages hold, and little else.
    EXPECT_LT(parsedObjects(*document), document->pageCount() + 10);

    pages[5]->setRotation(90);
    EXPECT_EQ(pages[5]->displaySize(kPDFDisplayBoxCropBox),
              reference->pageAtIndex(5)->displaySize(kPDFDisplayBoxCropBox).transposed());
}

} // namespace
