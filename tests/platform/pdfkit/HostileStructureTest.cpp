// Files whose structure lies (lengths, counts, lists that are no lists): they open with what they
// really hold, take new annotations and save, or fail to save with a reason; never a crash.
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>

#include <gtest/gtest.h>

#include <climits>

namespace {

const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

QByteArray page(const QByteArray& extra = {})
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + extra + ">>";
}

QByteArray square(int x)
{
    return "<< /Type /Annot /Subtype /Square /Rect [" + QByteArray::number(x) + " 10 " + QByteArray::number(x + 40)
           + " 50] /C [1 0 0] >>";
}

std::shared_ptr<PDFAnnotation> addSquare(PDFPage& page)
{
    auto added = std::make_shared<PDFAnnotationSquare>(QRectF(120, 120, 50, 40));
    page.addAnnotation(added);
    return added;
}

// Writes the document to a temporary file, checks it as the saver does and opens it again.
std::shared_ptr<PDFDocument> savedAndReopened(PDFDocument& document, const QTemporaryDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
    const PDFDocument::WrittenFileCheck check = document.writtenFileCheck();
    if (!document.writeToFile(path)) {
        ADD_FAILURE() << name << ": not written: " << document.lastError().toStdString();
        return nullptr;
    }
    QString error;
    EXPECT_TRUE(check(path, &error)) << name << ": " << error.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString()) << name;
    auto reopened = PDFDocument::documentWithFile(path, &error);
    EXPECT_TRUE(reopened) << name << ": " << error.toStdString();
    return reopened;
}

// Every stream's /Length is negative, and the contents are larger than a page of memory: MuPDF
// reads a stream by its length, taken as a size, when the whole file is written.
TEST(PDFDocumentHostile, NegativeStreamLengthsSaveOrFailWithAReason)
{
    QByteArray contents;
    for (int i = 0; i < 3000; ++i)
        contents += QByteArray::number(i % 200) + " 10 m " + QByteArray::number(i % 190) + " 190 l S\n";
    const QByteArray bytes = zvtest::assemblePDF({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                  page("/Contents 4 0 R "),
                                                  "<< /Length -5 >>\nstream\n" + contents + "\nendstream"});
    // Opened from memory, it has no file an update could be appended to: the whole file is written.
    auto document = PDFDocument::documentWithData(bytes);
    ASSERT_TRUE(document);
    addSquare(*document->pageAtIndex(0));
    const QByteArray written = document->dataRepresentation();
    if (written.isEmpty()) {
        EXPECT_FALSE(document->lastError().isEmpty());
        return;
    }
    auto reopened = PDFDocument::documentWithData(written);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageAtIndex(0)->annotations().size(), 1u);
}

// /Annots that is no list: an annotation dictionary is read as the one annotation, anything else
// as none; either way a new annotation is added beside it and the document saves.
TEST(PDFDocumentHostile, AnnotsThatIsNoListTakesNewAnnotations)
{
    struct Case {
        const char* name;
        QByteArray pageExtra;
        size_t read;
    };
    const Case cases[] = {
        {"reference to an annotation", "/Annots 4 0 R ", 1},
        {"annotation written in the page", "/Annots " + square(30) + " ", 1},
        {"dictionary of no annotation", "/Annots << /Foo 1 >> ", 0},
        {"number", "/Annots 7 ", 0},
    };
    auto dir = pdftest::tempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = PDFDocument::documentWithData(zvtest::assemblePDF(
            {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page(c.pageExtra), square(10)}));
        ASSERT_TRUE(document);
        auto first = document->pageAtIndex(0);
        EXPECT_EQ(first->annotations().size(), c.read);
        addSquare(*first);
        auto reopened = savedAndReopened(*document, *dir, c.name);
        ASSERT_TRUE(reopened);
        const auto& annotations = reopened->pageAtIndex(0)->annotations();
        ASSERT_EQ(annotations.size(), c.read + 1);
        EXPECT_EQ(annotations.back()->bounds(), QRectF(120, 120, 50, 40));
    }
}

// The page tree's /Count says more (or less) than the tree holds: the pages shown are the ones in
// the tree, and the saved file says so, so it reads back as what was shown.
TEST(PDFDocumentHostile, PageCountIsWhatTheTreeHolds)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> objects; // catalog, root node, ...
        int pages;
    };
    const Case cases[] = {
        {"largest count over one page", {kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", page()}, 1},
        {"count over a last node that lies too",
         {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9 >>", page(),
          "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 8 >>",
          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] >>",
          "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 200 200] >>"},
         3},
        {"negative count", {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count -3 >>", page(), page()}, 2},
        {"count too low", {kCatalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>", page(), page()}, 2},
    };
    auto dir = pdftest::tempDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = PDFDocument::documentWithData(zvtest::assemblePDF(c.objects));
        ASSERT_TRUE(document);
        ASSERT_EQ(document->pageCount(), c.pages);
        for (int i = 0; i < c.pages; ++i)
            EXPECT_GT(document->pageAtIndex(i)->boundsForBox(kPDFDisplayBoxMediaBox).width(), 0) << i;
        addSquare(*document->pageAtIndex(c.pages - 1));
        auto reopened = savedAndReopened(*document, *dir, c.name);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->pageCount(), c.pages);
        EXPECT_EQ(reopened->pageAtIndex(c.pages - 1)->annotations().size(), 1u);
    }
}

// One annotation listed 100,000 times is one annotation, and one added after it is read back.
TEST(PDFDocumentHostile, AnAnnotationListedAgainIsReadOnce)
{
    QByteArray annots = "/Annots [";
    for (int i = 0; i < 100000; ++i)
        annots += "4 0 R ";
    annots += "] ";
    auto document = PDFDocument::documentWithData(
        zvtest::assemblePDF({kCatalog, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page(annots), square(10)}));
    ASSERT_TRUE(document);
    auto first = document->pageAtIndex(0);
    ASSERT_EQ(first->annotations().size(), 1u);
    addSquare(*first);
    auto dir = pdftest::tempDir();
    auto reopened = savedAndReopened(*document, *dir, "repeated");
    ASSERT_TRUE(reopened);
    const auto& annotations = reopened->pageAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_EQ(annotations[0]->bounds(), QRectF(10, 10, 40, 40));
    EXPECT_EQ(annotations[1]->bounds(), QRectF(120, 120, 50, 40));
}

} // namespace
