// The check of a large file written whole reads its objects on several threads and walks its
// pages beside them: each fault is still found wherever in the file it lies, and named as one
// reader going through the file would name it.
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

constexpr int kFillers = 6000; // past the size read on one thread
const QByteArray kHello = "BT /F1 24 Tf 20 100 Td (Hello) Tj ET\n";
const QByteArray kHi = "BT /F1 24 Tf 20 100 Td (Hi) Tj ET\n";
const QByteArray kGoodHex = "48656c6c6f>";

QByteArray kidsFrom(int first, int count)
{
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += (i ? " " : "") + QByteArray::number(first + i) + " 0 R";
    return kids;
}

// Twelve pages under two nodes of six (the second node's kids `lastKids`, the root counting
// `rootCount`), the last page reading "Hello" and the others "Hi", and after them thousands of
// small objects and one stream that decodes from `hex`. Objects: 1 catalog, 2-4 the tree, 5-16
// the pages, 17 the font, 18 and 19 the contents, then the small objects.
QByteArray largeFile(const QByteArray& hex, const QByteArray& lastKids = kidsFrom(11, 6),
                     const QByteArray& rootCount = "12")
{
    std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count " + rootCount + " >>",
                                    "<< /Type /Pages /Parent 2 0 R /Kids [" + kidsFrom(5, 6) + "] /Count 6 >>",
                                    "<< /Type /Pages /Parent 2 0 R /Kids [" + lastKids + "] /Count 6 >>"};
    for (int page = 0; page < 12; ++page)
        objects.push_back("<< /Type /Page /Parent " + QByteArray(page < 6 ? "3" : "4")
                          + " 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 17 0 R >> >> /Contents "
                          + (page == 11 ? "18" : "19") + " 0 R >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (const QByteArray& content : {kHello, kHi})
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    for (int i = 0; i < kFillers; ++i)
        objects.push_back("<< /Filler " + QByteArray::number(i) + " >>");
    objects.push_back("<< /Length " + QByteArray::number(hex.size()) + " /Filter /ASCIIHexDecode >>\nstream\n" + hex
                      + "\nendstream");
    return zvtest::assemblePDF(objects);
}

QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = bytes.indexOf(from);
    return at < 0 || from.size() != to.size() ? QByteArray() : bytes.replace(at, from.size(), to);
}

TEST(LargeWrittenFileCheck, FindsEachFaultWhereverItLies)
{
    auto dir = pdftest::tempDir();
    const QByteArray written = largeFile(kGoodHex);
    const QString source = dir->filePath(QStringLiteral("source.pdf"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(written) == written.size());
    }
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 12);
    // Every page read, as a search reads them: each page's text is compared.
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(document->pageAtIndex(i)->string().trimmed(), QStringLiteral("Hi"));
    ASSERT_EQ(document->pageAtIndex(11)->string().trimmed(), QStringLiteral("Hello"));
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();

    struct Case {
        const char* name;
        QByteArray bytes;
        PDFErrorKind refusal;
        int page = -1; // where the refusal names one, from 0
    };
    const Case cases[] = {
        {"as read", written, PDFErrorKind::None},
        {"the last stream does not decode", largeFile("zz6c6c6f>qq"), PDFErrorKind::WrittenStreamBroken},
        {"the seventh page is no page", replaced(written, "/Type /Page /Parent 4 0 R", "/Type /Pagx /Parent 4 0 R"),
         PDFErrorKind::WrittenNotAPage, 6},
        {"a node listed twice", replaced(written, "/Kids [3 0 R 4 0 R]", "/Kids [3 0 R 3 0 R]"),
         PDFErrorKind::WrittenPageTreeDiffers},
        {"a root counting more pages than a file can hold", largeFile(kGoodHex, kidsFrom(11, 6), "2147483647"),
         PDFErrorKind::WrittenPageCountDiffers},
        {"a page more than the nodes count", largeFile(kGoodHex, kidsFrom(11, 6) + " 5 0 R"),
         PDFErrorKind::WrittenPageTreeDiffers},
        {"the last page reads as other text", replaced(written, "(Hello)", "(Jello)"), PDFErrorKind::WrittenTextDiffers,
         11},
        {"the last page without its content", replaced(written, "/Contents 18 0 R", "/Contents 20 0 R"),
         PDFErrorKind::WrittenContentLost, 11},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        const auto [passed, error] = pdftest::checkWrittenBytes(check, *dir, QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(passed, c.refusal == PDFErrorKind::None) << c.name;
        EXPECT_EQ(error.kind, c.refusal) << c.name << ": " << error.message.toStdString();
        if (c.page >= 0) {
            EXPECT_EQ(error.pageIndex, c.page) << c.name;
        }
    }
}

} // namespace

namespace {

// Four pages under two nodes, the root's kids `rootKids`, each node's type `nodeType`.
QByteArray fourPages(const QByteArray& rootKids, const QByteArray& nodeType = "/Type /Pages ")
{
    const QByteArray page = "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >>";
    return zvtest::assemblePDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + rootKids + "] /Count 4 >>",
         "<< " + nodeType + "/Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
         "<< " + nodeType + "/Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>", page, page, page, page});
}

// A file written whole whose root lists one node twice holds the same pages twice and loses the
// others, with every page a page and the count right: refused though no page's text was read
// to show it.
TEST(WrittenFileCheck, ANodeListedTwiceIsRefusedThoughNoPageWasRead)
{
    auto pagesFile = [](const QByteArray& rootKids) { return fourPages(rootKids); };
    auto dir = pdftest::tempDir();
    auto document = PDFDocument::documentWithData(pagesFile("3 0 R 4 0 R"));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 4);
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QString path = dir->filePath(QStringLiteral("twice.pdf"));
    QFile file(path);
    const QByteArray twice = pagesFile("3 0 R 3 0 R");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(twice) == twice.size());
    file.close();
    PDFError error;
    EXPECT_FALSE(check(path, &error));
    EXPECT_EQ(error.kind, PDFErrorKind::WrittenPageTreeDiffers) << error.message.toStdString();
}

// Nodes written without their type are nodes to MuPDF's page lookup, as to the document that read
// them: a file written so is the document's.
TEST(WrittenFileCheck, NodesWithoutTheirTypeAreNodes)
{
    const QByteArray untyped = fourPages("3 0 R 4 0 R", "");
    auto document = PDFDocument::documentWithData(untyped);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 4);
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("untyped.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(untyped) == untyped.size());
    file.close();
    PDFError error;
    EXPECT_TRUE(check(path, &error)) << error.message.toStdString();
}

} // namespace
