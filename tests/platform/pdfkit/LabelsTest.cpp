/*
 * Checks page labels as the document gives them after opening, after page edits and after saving.
 * The tests compare whole label lists in page order, so a label that moved to the wrong page shows
 * as well as a wrong one. Those that save go through one helper, which writes the document, has
 * qpdf look over the result and opens it again; the last also searches the raw bytes for
 * /PageLabels.
 */
#include "PdfTestSupport.h"

#include "TestSupport.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>

#include <gtest/gtest.h>

using pdftest::openFixture;

namespace {

QStringList labels(PDFDocument& doc)
{
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out << doc.pageAtIndex(i)->label();
    return out;
}

// Failures here are EXPECTs, since gtest's ASSERT macros need a function returning void; callers
// therefore assert on the returned pointer before using it.
std::shared_ptr<PDFDocument> roundTrip(PDFDocument& doc)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("labels.pdf");
    EXPECT_TRUE(doc.writeToFile(path));
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    return PDFDocument::documentWithFile(path);
}

} // namespace

TEST(PDFPageLabels, ReadsRangesStylesPrefixesAndStarts)
{
    auto doc = openFixture("labels.pdf");
    EXPECT_EQ(labels(*doc), (QStringList{"i", "ii", "1", "2", "A-7", "A-8", "Cover"}));
    // A file without labels gives each page its position, counted from 1.
    EXPECT_EQ(labels(*openFixture("text.pdf")), (QStringList{"1", "2", "3", "4"}));
    auto orphan = doc->pageAtIndex(0);
    doc->removePageAtIndex(0);
    // The shared pointer keeps the page alive after its removal, but outside the document it has
    // no label: a null string, which isNull() tells apart from an empty one.
    EXPECT_TRUE(orphan->label().isNull());
}

TEST(PDFPageLabels, LabelsStayWithTheirPagesThroughEditsAndWriting)
{
    auto doc = openFixture("labels.pdf");
    doc->exchangePageAtIndex(0, 4); // A-7 first, i fifth
    doc->removePageAtIndex(2);      // drop "1"
    auto other = openFixture("text.pdf");
    doc->insertPage(other->pageAtIndex(0), 1); // a page with no label of its own
    // The swap gives A-7, ii, 1, 2, i, A-8, Cover, and the removal takes out "1". The inserted
    // page sits at index 1 and so reads "2" by position, beside the page whose own label is "2".
    const QStringList expected{"A-7", "2", "ii", "2", "i", "A-8", "Cover"};
    EXPECT_EQ(labels(*doc), expected);
    auto back = roundTrip(*doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(labels(*back), expected);
}

TEST(PDFPageLabels, UnchangedLabelsWriteBackTheSameRanges)
{
    auto doc = openFixture("labels.pdf");
    auto back = roundTrip(*doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(labels(*back), labels(*doc));
    // No labels in, no labels out.
    auto plain = roundTrip(*openFixture("text.pdf"));
    QString json;
    auto dir = pdftest::tempDir();
    // The helper keeps its path to itself, so the reopened document is written once more to get
    // bytes to search.
    ASSERT_TRUE(plain->writeToFile(dir->filePath("plain.pdf")));
    QFile f(dir->filePath("plain.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("/PageLabels"));
}

// Labels go with the page list: a save after other edits leaves the file's labels as they are
// (gathering every page's label is work in proportion to the document), one after a page edit
// writes them anew.
TEST(PDFPageLabels, OnlyAPageEditWritesTheLabelsAgain)
{
    QFile original(zvtest::fixturePath("labels.pdf"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray file = original.readAll();
    auto doc = openFixture("labels.pdf");
    auto update = [&] {
        const QByteArray bytes = doc->dataRepresentation();
        EXPECT_TRUE(bytes.startsWith(file)) << "an update appended to the file";
        // Only what follows the original bytes is searched, as the original has labels itself; it
        // is inflated so that names inside compressed streams are found too.
        return pdftest::everyByteInflated(bytes.mid(file.size()));
    };
    doc->pageAtIndex(2)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 50, 30)));
    const QByteArray afterAnnotation = update();
    EXPECT_TRUE(afterAnnotation.contains("/Square"));
    EXPECT_FALSE(afterAnnotation.contains("/PageLabels"));

    ASSERT_TRUE(doc->exchangePageAtIndex(0, 4));
    EXPECT_TRUE(update().contains("/PageLabels"));
    auto back = roundTrip(*doc);
    ASSERT_TRUE(back);
    EXPECT_EQ(labels(*back), (QStringList{"A-7", "ii", "1", "2", "i", "A-8", "Cover"}));
}
