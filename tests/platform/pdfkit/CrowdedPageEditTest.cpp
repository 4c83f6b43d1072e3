// An edit of one annotation is written through a page that holds that annotation alone (a page
// of thousands then edits as fast as a page of one; bench/crowded_page_bench times it): what is
// moved or added still reaches the file, the others stay as they were, and the file appended
// after the edit holds only what changed.
#include "PdfAssembly.h"
#include "TestSupport.h"
#include "PdfTestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/Private.h"

#include "foundation/WorkerPool.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One page with three squares (objects 4, 5 and 6) written without a look of their own, as
// many tools write them: MuPDF's page loader makes one for each annotation it loads.
QByteArray threeSquares()
{
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>",
    };
    for (int i = 0; i < 3; ++i) {
        const QByteArray x = QByteArray::number(100 + 100 * i);
        objects.push_back("<< /Type /Annot /Subtype /Square /Rect [" + x + " 100 " + x + "80 180] /C [1 0 0] >>");
    }
    return zvtest::assemblePDF(objects);
}

struct EditCase {
    const char* name;
    std::function<void(PDFPage&)> edit;
    const char* written; // the object the appended update must hold, or null
};

class CrowdedPageEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(CrowdedPageEdit, LeavesTheOtherAnnotationsAsTheyWere)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("squares.pdf"));
    ASSERT_TRUE(zvtest::rewriteInPlace(source, threeSquares()));
    const QByteArray original = zvtest::fileBytes(source);
    auto document = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    ASSERT_EQ(page->annotations().size(), 3u);

    GetParam().edit(*page);

    const QString written = dir->filePath(QStringLiteral("written.pdf"));
    ASSERT_TRUE(document->writeToFile(written)) << document->error().message.toStdString();
    const QByteArray bytes = zvtest::fileBytes(written);
    ASSERT_TRUE(bytes.startsWith(original)) << "the change was not appended";
    const QByteArray appended = bytes.mid(original.size());
    if (GetParam().written) {
        EXPECT_TRUE(appended.contains(QByteArray("\n") + GetParam().written)) << appended.constData();
    }
    for (const char* untouched : {"5 0 obj", "6 0 obj"})
        EXPECT_FALSE(appended.contains(QByteArray("\n") + untouched)) << untouched << " was written again";
    EXPECT_EQ(pdftest::qpdfProblems(written), QString());
    auto reread = PDFDocument::documentWithFile(written);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->pageAtIndex(0)->annotations().size(), page->annotations().size());
}

// A document's first change has the table its changes go into set up on a worker: the save after
// it writes the file it would have written without that, byte for byte.
TEST_P(CrowdedPageEdit, WritesTheSameWhenItsTableOfChangesWasSetUpAhead)
{
    auto dir = pdftest::tempDir();
    const QString source = dir->filePath(QStringLiteral("squares.pdf"));
    ASSERT_TRUE(zvtest::rewriteInPlace(source, threeSquares()));
    QByteArray written[2];
    for (const bool ahead : {false, true}) {
        auto document = PDFDocument::documentWithFile(source);
        ASSERT_TRUE(document);
        if (ahead) {
            document->prepareForChangesInBackground();
            WorkerPool::named(QStringLiteral("PDFDocumentReaders"), 2)->waitForDone();
            EXPECT_EQ(document->privateData()->core->doc->num_incremental_sections, 1);
        }
        GetParam().edit(*document->pageAtIndex(0));
        const QString path = dir->filePath(ahead ? QStringLiteral("ahead.pdf") : QStringLiteral("plain.pdf"));
        ASSERT_TRUE(document->writeToFile(path)) << document->error().message.toStdString();
        written[ahead] = zvtest::fileBytes(path);
    }
    EXPECT_EQ(written[true], written[false]);
    EXPECT_EQ(pdftest::qpdfProblems(dir->filePath(QStringLiteral("ahead.pdf"))), QString());
}

INSTANTIATE_TEST_SUITE_P(Edits, CrowdedPageEdit,
                         ::testing::Values(EditCase{"MovingOne",
                                                    [](PDFPage& page) {
                                                        const auto first = page.annotations().front();
                                                        first->setBounds(first->bounds().translated(0, 200));
                                                    },
                                                    "4 0 obj"},
                                           EditCase{"AddingOne",
                                                    [](PDFPage& page) {
                                                        page.addAnnotation(std::make_shared<PDFAnnotationSquare>(
                                                            QRectF(100, 400, 80, 80)));
                                                    },
                                                    nullptr}),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

} // namespace
