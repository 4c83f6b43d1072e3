// What a document keeps for each of its pages. A long document has tens of thousands of them and
// a view asks every one for its size, so what each keeps adds up to most of the program's memory
// when idle.

#include "PdfAssembly.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QObject>
#include <QSizeF>
#include <QTest>

#include <malloc.h>

#include <gtest/gtest.h>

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
    if (!document)
        return nullptr;
    QObject receiver;
    bool read = false;
    document->readPagesInBackground(&receiver, [&] { read = true; });
    if (!QTest::qWaitFor([&] { return read; }, 30000))
        return nullptr;
    return document;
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

} // namespace
