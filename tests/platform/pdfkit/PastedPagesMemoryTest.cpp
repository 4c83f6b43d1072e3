// Pages pasted into a document are held parsed, with their contents and fonts, until a save has
// put them in the bytes the document reads: from then on they are let go like the file's own, and
// read back as they were, through later edits and saves.

#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using pdftest::parsedObjects;

namespace {

struct PasteCase {
    const char* name;
    const char* target;
    const char* source;
    int pages;          // how many of the source's first pages are pasted
    bool appendsToFile; // the save appends an update to the file (else it writes it whole)
};

void PrintTo(const PasteCase& c, std::ostream* os)
{
    *os << c.name;
}

std::shared_ptr<PDFDocument> firstPagesOf(const char* name, int count)
{
    auto source = PDFDocument::documentWithFile(zvtest::corpusPath(QString::fromLatin1(name)));
    if (!source || source->pageCount() < count)
        return nullptr;
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(source->pageAtIndex(i));
    return PDFDocument::documentWithData(PDFPage::dataRepresentationOfPages(pages));
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PastedPages : public testing::TestWithParam<PasteCase> {};

TEST_P(PastedPages, AreLetGoOnceSavedAndReadBackAsTheyWere)
{
    const PasteCase& c = GetParam();
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("target.pdf");
    ASSERT_TRUE(QFile::copy(zvtest::corpusPath(QString::fromLatin1(c.target)), path));
    const QByteArray original = bytesOf(path);
    auto target = PDFDocument::documentWithFile(path);
    auto source = firstPagesOf(c.source, c.pages);
    ASSERT_TRUE(target && source);
    ASSERT_TRUE(pdftest::readAhead(*target));

    const int had = target->pageCount();
    target->holdPageCopies();
    while (source->pageCount() > 0)
        ASSERT_TRUE(target->insertPage(source->pageAtIndex(0), target->pageCount()));
    target->releasePageCopies();
    ASSERT_EQ(target->pageCount(), had + c.pages);
    const int last = target->pageCount() - 1;
    const QString firstText = target->pageAtIndex(had)->string();
    const QString lastText = target->pageAtIndex(last)->string();
    const QImage lastDrawn = target->pageAtIndex(last)->imageForBox(kPDFDisplayBoxCropBox, 0.5);
    const size_t lastAnnotations = target->pageAtIndex(last)->annotations().size();
    ASSERT_FALSE(firstText.isEmpty());
    ASSERT_FALSE(lastDrawn.isNull());
    const int heldPasted = parsedObjects(*target);

    ASSERT_TRUE(target->writeToFile(path)) << target->lastError().toStdString();
    const QByteArray savedOnce = bytesOf(path);
    EXPECT_EQ(savedOnce.startsWith(original), c.appendsToFile);
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    // The dictionaries of the pasted pages, which the document's pages hold, stay, and little else.
    const int heldSaved = parsedObjects(*target) - pdftest::parsedPageTreeNodes(*target);
    EXPECT_LT(heldSaved, c.pages + 20) << "held after pasting: " << heldPasted;

    // Read again from the update, the pages show and read as before.
    target->pageAtIndex(last)->invalidateDisplay();
    EXPECT_EQ(target->pageAtIndex(last)->imageForBox(kPDFDisplayBoxCropBox, 0.5), lastDrawn);
    EXPECT_EQ(target->pageAtIndex(last)->string(), lastText);

    // Edited and saved again, the file holds the edits and the pages: an annotation appended to
    // the file as saved, where that was appended to; a page removed, written whole.
    target->pageAtIndex(last)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 50, 50)));
    ASSERT_TRUE(target->writeToFile(path)) << target->lastError().toStdString();
    EXPECT_EQ(bytesOf(path).startsWith(savedOnce), c.appendsToFile);
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    ASSERT_TRUE(target->removePageAtIndex(had));
    ASSERT_TRUE(target->writeToFile(path)) << target->lastError().toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    ASSERT_TRUE(target->writeToFile(path)) << target->lastError().toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    const QString pastedBack = dir->filePath("back.pdf");
    ASSERT_TRUE(QFile::copy(path, pastedBack));
    auto back = PDFDocument::documentWithFile(pastedBack);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pageCount(), had + c.pages - 1);
    EXPECT_EQ(back->pageAtIndex(last - 1)->string(), lastText);
    EXPECT_EQ(back->pageAtIndex(last - 1)->annotations().size(), lastAnnotations + 1);
    EXPECT_TRUE(c.pages <= 2 || back->pageAtIndex(had)->string() != firstText) << "the removed page is still there";
}

INSTANTIATE_TEST_SUITE_P(
    PageMemory, PastedPages,
    testing::Values(PasteCase{"IntoASmallerFileWrittenWhole", "R-intro.pdf", "R-exts.pdf", 120, false},
                    PasteCase{"AsAnUpdateAppendedToTheFile", "R-exts.pdf", "R-intro.pdf", 3, true}),
    [](const testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

} // namespace
