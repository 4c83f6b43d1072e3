// Pages copied into a document one at a time from one source share one copy of what they share
// there: fifty pages of a manual, whose fonts every page uses, add the fonts once, not fifty times.

#include "PdfAssembly.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <functional>

#include <gtest/gtest.h>

namespace {

constexpr int kPages = 50;

// The first pages of R-exts.pdf as a document of their own, as a paste reads them from the
// clipboard.
std::shared_ptr<PDFDocument> manualPages()
{
    auto manual = PDFDocument::documentWithFile(zvtest::corpusPath(QStringLiteral("R-exts.pdf")));
    if (!manual || manual->pageCount() < kPages)
        return nullptr;
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int i = 0; i < kPages; ++i)
        pages.push_back(manual->pageAtIndex(i));
    return PDFDocument::documentWithData(PDFPage::dataRepresentationOfPages(pages));
}

qint64 writtenSize(PDFDocument& document, const QString& path)
{
    if (!document.writeToFile(path))
        return -1;
    return QFileInfo(path).size();
}

struct SharingCase {
    const char* name;
    // Inserts every page of `source` at the end of `target`, one at a time, held as the case holds.
    std::function<void(PDFDocument& target, PDFDocument& source)> insert;
};

void PrintTo(const SharingCase& c, std::ostream* os)
{
    *os << c.name;
}

void insertAll(PDFDocument& target, PDFDocument& source)
{
    while (source.pageCount() > 0)
        ASSERT_TRUE(target.insertPage(source.pageAtIndex(0), target.pageCount()))
            << target.error().message.toStdString();
}

class PagesCopiedInOneGo : public testing::TestWithParam<SharingCase> {};

TEST_P(PagesCopiedInOneGo, AddWhatTheyShareOnce)
{
    auto dir = pdftest::tempDir();
    auto source = manualPages();
    ASSERT_TRUE(source);
    const qint64 alone = writtenSize(*source, dir->filePath("alone.pdf"));
    auto target = pdftest::openFixture("text.pdf");
    ASSERT_TRUE(target);
    const qint64 before = writtenSize(*target, dir->filePath("before.pdf"));
    ASSERT_GT(alone, 0);
    ASSERT_GT(before, 0);

    const int had = target->pageCount();
    GetParam().insert(*target, *source);
    ASSERT_EQ(target->pageCount(), had + kPages);
    const QString out = dir->filePath("target.pdf");
    const qint64 after = writtenSize(*target, out);
    EXPECT_EQ(pdftest::qpdfProblems(out), QString());
    // The pages' own content and what they share, each once; a tenth more at most for the
    // objects joining them to the tree.
    EXPECT_LE(after, before + alone + alone / 10) << "alone " << alone << ", target before " << before;
    // Each page still draws with its fonts after the copy: the text of a late page reads back.
    auto back = PDFDocument::documentWithFile(out);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->pageAtIndex(had + kPages - 1)->string().contains(QStringLiteral("R")));
}

INSTANTIATE_TEST_SUITE_P(PageCopy, PagesCopiedInOneGo,
                         testing::Values(SharingCase{"WhileCopiesAreHeld",
                                                     [](PDFDocument& target, PDFDocument& source) {
                                                         target.holdPageCopies();
                                                         insertAll(target, source);
                                                         target.releasePageCopies();
                                                     }},
                                         SharingCase{"WhilePageChangesAreHeld",
                                                     [](PDFDocument& target, PDFDocument& source) {
                                                         target.holdPageChanges();
                                                         insertAll(target, source);
                                                         target.releasePageChanges();
                                                     }},
                                         SharingCase{"InSeveralHoldsWhileCopiesAreHeld",
                                                     [](PDFDocument& target, PDFDocument& source) {
                                                         // As a paste in steps: each step holds
                                                         // page changes, the paste its copies.
                                                         target.holdPageCopies();
                                                         while (source.pageCount() > 0) {
                                                             target.holdPageChanges();
                                                             for (int i = 0; i < 7 && source.pageCount() > 0; ++i)
                                                                 ASSERT_TRUE(target.insertPage(source.pageAtIndex(0),
                                                                                               target.pageCount()));
                                                             target.releasePageChanges();
                                                         }
                                                         target.releasePageCopies();
                                                     }}),
                         [](const testing::TestParamInfo<SharingCase>& info) { return std::string(info.param.name); });

// Three pages that share everything but their page dictionaries, their one link included, as the
// copies of a page in a book joined several times over: 1 catalog, 2 page tree, 3 the font,
// 4-6 the pages, 7 their content, 8 their link.
QByteArray pagesSharingEverything()
{
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Oblique >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 7 0 R /Annots [8 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 7 0 R /Annots [8 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 7 0 R /Annots [8 0 R] >>",
        "<< /Length 37 >>\nstream\nBT /F1 12 Tf 72 700 Td (shared) Tj ET\nendstream",
        "<< /Type /Annot /Subtype /Link /P 4 0 R /Rect [72 690 140 714] /Border [0 0 0] "
        "/A << /S /URI /URI (https://example.org/shared) >> >>",
    });
}

// How many objects of a file qpdf read are the font, and the link, of pagesSharingEverything().
struct SharedCopies {
    int fonts = 0;
    int links = 0;
};
SharedCopies sharedCopiesIn(const QString& path)
{
    SharedCopies found;
    const QJsonObject objects = pdftest::qpdfObjectsOf(path);
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject value = it.value().toObject().value(QStringLiteral("value")).toObject();
        found.fonts += value.value(QStringLiteral("/BaseFont")).toString() == QStringLiteral("/Courier-Oblique");
        found.links += pdftest::resolved(objects, value.value(QStringLiteral("/A")))
                           .toObject()
                           .value(QStringLiteral("/URI"))
                           .toString()
                           .contains(QStringLiteral("example.org/shared"));
    }
    return found;
}

// A paste puts in one copy of what the pages share, their link included, whatever the steps it
// takes; a second paste of the same pages is a copy of its own.
TEST(PagesPastedInOneGo, KeepSharingWhatTheySharedEachPasteItsOwnCopy)
{
    auto dir = pdftest::tempDir();
    auto source = PDFDocument::documentWithData(pagesSharingEverything());
    auto target = pdftest::openFixture("text.pdf");
    ASSERT_TRUE(source && target);
    std::vector<std::shared_ptr<PDFPage>> copied;
    for (int i = 0; i < source->pageCount(); ++i)
        copied.push_back(source->pageAtIndex(i));
    const int had = target->pageCount();
    for (int paste = 1; paste <= 2; ++paste) {
        auto pasted = PDFDocument::documentWithData(PDFPage::dataRepresentationOfPages(copied));
        ASSERT_TRUE(pasted);
        ASSERT_EQ(pasted->pageCount(), 3);
        target->holdPageCopies();
        // In steps, as a paste inserts its pages.
        while (pasted->pageCount() > 0) {
            target->holdPageChanges();
            ASSERT_TRUE(target->insertPage(pasted->pageAtIndex(0), target->pageCount()));
            target->releasePageChanges();
        }
        target->releasePageCopies();
        const QString out = dir->filePath(QStringLiteral("pasted %1.pdf").arg(paste));
        ASSERT_TRUE(target->writeToFile(out)) << target->error().message.toStdString();
        EXPECT_EQ(pdftest::qpdfProblems(out), QString());
        const SharedCopies found = sharedCopiesIn(out);
        EXPECT_EQ(found.fonts, paste) << "after paste " << paste;
        EXPECT_EQ(found.links, paste) << "after paste " << paste;
        auto back = PDFDocument::documentWithFile(out);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->pageCount(), had + 3 * paste);
        for (int i = had; i < back->pageCount(); ++i) {
            EXPECT_TRUE(back->pageAtIndex(i)->string().contains(QStringLiteral("shared"))) << i;
            EXPECT_EQ(back->pageAtIndex(i)->links().size(), 1u) << i;
        }
    }
}

} // namespace
