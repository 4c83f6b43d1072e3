// Pages copied into a document one at a time from one source share one copy of what they share
// there: fifty pages of a manual, whose fonts every page uses, add the fonts once, not fifty times.

#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QFileInfo>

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
        ASSERT_TRUE(target.insertPage(source.pageAtIndex(0), target.pageCount())) << target.lastError().toStdString();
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

} // namespace
