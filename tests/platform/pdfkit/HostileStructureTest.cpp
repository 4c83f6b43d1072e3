// Files whose structure lies (lengths, counts, lists that are no lists): they open with what they
// really hold, take new annotations and save, or fail to save with a reason; never a crash.
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";

QByteArray page(const QByteArray& extra = {})
{
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + extra + ">>";
}

std::shared_ptr<PDFAnnotation> addSquare(PDFPage& page)
{
    auto added = std::make_shared<PDFAnnotationSquare>(QRectF(120, 120, 50, 40));
    page.addAnnotation(added);
    return added;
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

} // namespace
