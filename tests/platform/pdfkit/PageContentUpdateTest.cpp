// A page written again in an update appended to its file is known to draw its content as before
// only where the update left everything it draws with alone: the written-file check then skips
// reading its text again, and reads it wherever the update touched its content, resources or boxes.

#include "PdfAssembly.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/PageContentUpdate.h"
#include "pdfkit/core/internal/Private.h"

#include <map>

#include <gtest/gtest.h>

namespace {

// 1 catalog, 2 the page tree, 3 the font, 4 and 6 the pages, 5 and 7 their contents.
const QByteArray kPageOne =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R";
const QByteArray kNode = "<< /Type /Pages /Kids [4 0 R 6 0 R ] /Count 2";

QByteArray twoPages()
{
    return zvtest::assembleTextPDF({{{612, 792}, 0, "BT /F1 24 Tf 72 700 Td (Hello) Tj ET\n"},
                                    {{612, 792}, 0, "BT /F1 24 Tf 72 700 Td (Jello) Tj ET\n"}});
}

// `base` with an update appended that writes the objects given (by number) and frees those
// given with an empty body.
QByteArray withUpdate(const QByteArray& base, const std::map<int, QByteArray>& objects)
{
    const qsizetype at = base.lastIndexOf("startxref\n") + qsizetype(sizeof("startxref\n") - 1);
    const QByteArray prev = base.mid(at, base.indexOf('\n', at) - at);
    QByteArray file = base;
    QByteArray xref = "xref\n0 1\n0000000000 65535 f \n";
    int size = 8;
    for (const auto& [num, body] : objects) {
        size = std::max(size, num + 1);
        xref += QByteArray::number(num) + " 1\n";
        if (body.isEmpty()) {
            xref += "0000000000 00001 f \n";
            continue;
        }
        xref += QByteArray::number(file.size()).rightJustified(10, '0') + " 00000 n \n";
        file += QByteArray::number(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    const qsizetype xrefAt = file.size();
    file += xref + "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R /Prev " + prev
            + " >>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return file;
}

// Opens `bytes` as a document (unchanged: its newest cross-reference section is the update) and
// asks about object `num`.
bool untouched(const QByteArray& bytes, int num)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("updated.pdf"));
    if (!zvtest::writeFile(path, bytes))
        return false;
    auto document = PDFDocument::documentWithFile(path);
    if (!document)
        return false;
    const zvmu::DocCorePtr core = document->privateData()->core;
    std::lock_guard lock(core->mutex);
    EXPECT_FALSE(core->doc->repair_attempted);
    EXPECT_EQ(core->doc->num_incremental_sections, 0);
    const bool answer = zvmu::pageContentUntouchedByUpdate(zvmu::ctx(), core->doc, num);
    EXPECT_EQ(core->doc->xref_base, 0);
    return answer;
}

TEST(PageContentUpdate, OnlyAnUpdateThatLeftWhatThePageDrawsWithAloneIsTrusted)
{
    const QByteArray base = twoPages();
    const QByteArray annotated = kPageOne + " /Annots [8 0 R] >>";
    const QByteArray square = "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /P 4 0 R >>";
    struct Case {
        const char* name;
        std::map<int, QByteArray> update;
        bool untouched;
        int asked = 4;
    };
    const Case cases[] = {
        {"an annotation added", {{4, annotated}, {8, square}}, true},
        {"its node written again as it was", {{2, kNode + " >>"}, {4, annotated}, {8, square}}, true},
        {"the other page's content", {{4, QByteArray(annotated).replace("/Contents 5 0 R", "/Contents 7 0 R")}}, false},
        {"its content stream written again",
         {{4, annotated}, {5, "<< /Length 5 >>\nstream\nBT ET\nendstream"}, {8, square}},
         false},
        {"its font written again",
         {{3, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}, {4, annotated}, {8, square}},
         false},
        {"its font freed", {{3, ""}, {4, annotated}, {8, square}}, false},
        {"turned by its node", {{2, kNode + " /Rotate 90 >>"}, {4, annotated}, {8, square}}, false},
        {"a box of its own", {{4, kPageOne + " /CropBox [0 0 300 300] >>"}}, false},
        {"a page new in the update", {{4, annotated}, {8, square}, {9, kPageOne + " >>"}}, false, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(untouched(withUpdate(base, c.update), c.asked), c.untouched) << c.name;
    // A file without an update has no earlier revision to trust.
    EXPECT_FALSE(untouched(base, 4));
}

// Through a real save: the update the document wrote is trusted, and the same update made to
// point the page at other content is refused for the text it now reads as. With every page read
// ahead, the check knows the page tree the update holds and looks only at the pages it wrote;
// without, it finds the pages the update holds through the written tree.
class UpdatedPageText : public ::testing::TestWithParam<bool> {};

TEST_P(UpdatedPageText, TheCheckStillReadsAPageWhoseUpdateChangedItsContent)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("source.pdf"));
    const QByteArray base = twoPages();
    ASSERT_TRUE(zvtest::writeFile(source, base));
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    if (GetParam()) {
        ASSERT_TRUE(pdftest::readAhead(*document));
    }
    ASSERT_EQ(document->pageAtIndex(0)->string().trimmed(), QStringLiteral("Hello"));
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 40, 30)));
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QByteArray written = document->dataRepresentation();
    ASSERT_TRUE(written.startsWith(base) && written.size() > base.size());

    QByteArray otherContent = written;
    const qsizetype at = otherContent.indexOf("/Contents 5 0 R", base.size());
    ASSERT_GT(at, 0);
    otherContent.replace(at, 15, "/Contents 7 0 R");
    struct Case {
        const char* name;
        QByteArray bytes;
        PDFErrorKind refusal;
    };
    const Case cases[] = {{"as written", written, PDFErrorKind::None},
                          {"the page pointed at other content", otherContent, PDFErrorKind::WrittenTextDiffers}};
    for (const Case& c : cases) {
        const auto [passed, error] = pdftest::checkWrittenBytes(check, *dir, QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(passed, c.refusal == PDFErrorKind::None) << c.name;
        EXPECT_EQ(error.kind, c.refusal) << c.name << ": " << error.message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(PageContentUpdate, UpdatedPageText, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TreeKnown" : "TreeRead"; });

} // namespace
