// Pages pasted into a document are held parsed, with their contents and fonts, until a save has
// put them in the bytes the document reads: from then on they are let go like the file's own, and
// read back as they were, through later edits and saves.

#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/PageReferences.h"
#include "pdfkit/core/internal/Private.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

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
    ASSERT_FALSE(zvtest::copyFixture(zvtest::corpusPath(QString::fromLatin1(c.target)), path).isEmpty());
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

    ASSERT_TRUE(target->writeToFile(path)) << target->error().message.toStdString();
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
    ASSERT_TRUE(target->writeToFile(path)) << target->error().message.toStdString();
    EXPECT_EQ(bytesOf(path).startsWith(savedOnce), c.appendsToFile);
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    ASSERT_TRUE(target->removePageAtIndex(had));
    ASSERT_TRUE(target->writeToFile(path)) << target->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    ASSERT_TRUE(target->writeToFile(path)) << target->error().message.toStdString();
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

// The files this process holds open that no folder lists any more.
int deletedFilesHeld()
{
    int count = 0;
    const long open = ::sysconf(_SC_OPEN_MAX);
    for (long fd = 0; fd < std::min(open, 65536L); ++fd) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(qlonglong(fd));
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        count += n > 0 && QByteArray(target, qsizetype(n)).endsWith(" (deleted)");
    }
    return count;
}

// Every whole save of a document whose changes hold much memory takes an update into the bytes it
// reads: those updates share one unlinked file, however many saves there are.
TEST(PastedPageUpdates, ShareOneFileHoweverManySavesTakeOne)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("target.pdf");
    ASSERT_FALSE(zvtest::copyFixture(zvtest::corpusPath(QStringLiteral("R-intro.pdf")), path).isEmpty());
    auto target = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(target);
    int afterFirst = -1;
    for (int save = 0; save < 4; ++save) {
        auto source = firstPagesOf("R-exts.pdf", 12);
        ASSERT_TRUE(source);
        target->holdPageCopies();
        while (source->pageCount() > 0)
            ASSERT_TRUE(target->insertPage(source->pageAtIndex(0), target->pageCount()));
        target->releasePageCopies();
        ASSERT_TRUE(target->removePageAtIndex(0));
        ASSERT_TRUE(target->writeToFile(path)) << target->error().message.toStdString();
        if (save == 0)
            afterFirst = deletedFilesHeld();
    }
    EXPECT_EQ(deletedFilesHeld(), afterFirst);
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
}

// How many pages of memory the references `pages` are reached by lie on.
size_t memoryPagesHolding(const std::vector<std::shared_ptr<PDFPage>>& pages)
{
    constexpr uintptr_t kMemoryPage = 4096;
    std::set<uintptr_t> holding;
    for (const auto& page : pages)
        holding.insert(reinterpret_cast<uintptr_t>(page->privateData()->obj) / kMemoryPage);
    return holding.size();
}

// Whether the node listing each of `pages` lists it by the very reference the page holds, and the
// page maps agree with the tree.
bool treeHoldsThePagesReferences(const PDFDocument& document, const std::vector<std::shared_ptr<PDFPage>>& pages)
{
    const zvmu::DocCorePtr core = document.privateData()->core;
    std::lock_guard lock(core->mutex);
    fz_context* c = zvmu::ctx();
    for (const auto& page : pages)
        if (!zvmu::listedByItsReference(c, page->privateData()->obj))
            return false;
    return zvmu::pageMapsMatchTree(c, core.get());
}

// The references pasted pages are reached by are made as each page's copy begins, among all it
// makes; once the save let those objects go, each would hold its page of memory alone.
TEST(PastedPageReferences, LieTogetherOnceTheSaveLetsThePastedObjectsGo)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath("target.pdf");
    ASSERT_FALSE(zvtest::copyFixture(zvtest::corpusPath(QStringLiteral("R-intro.pdf")), path).isEmpty());
    auto target = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(target);
    ASSERT_TRUE(pdftest::readAhead(*target));
    // The pages to paste are read on a worker, as the program reads what the clipboard holds.
    std::shared_ptr<PDFDocument> source;
    std::vector<std::shared_ptr<PDFPage>> pasted;
    std::thread([&] {
        source = PDFDocument::documentWithFile(zvtest::corpusPath(QStringLiteral("R-exts.pdf")));
        source->parseEveryObject();
        for (int i = 0; i < source->pageCount(); ++i)
            pasted.push_back(source->pageAtIndex(i));
    }).join();
    ASSERT_EQ(int(pasted.size()), 236);
    const int had = target->pageCount();
    const int pasting = int(pasted.size());
    target->holdPageCopies();
    for (const auto& page : pasted)
        ASSERT_TRUE(target->insertPage(page, target->pageCount()));
    target->releasePageCopies();
    source.reset();
    const QString lastText = pasted.back()->string();
    const size_t lastAnnotations = pasted.back()->annotations().size();

    ASSERT_TRUE(target->writeToFile(path)) << target->error().message.toStdString();
    EXPECT_LT(memoryPagesHolding(pasted), pasted.size() / 4);
    EXPECT_TRUE(treeHoldsThePagesReferences(*target, pasted));

    // The pages read, change and save as before.
    EXPECT_EQ(pasted.back()->string(), lastText);
    pasted.back()->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 50, 50)));
    ASSERT_TRUE(target->removePageAtIndex(had));
    ASSERT_TRUE(target->writeToFile(path)) << target->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    auto back = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pageCount(), had + pasting - 1);
    EXPECT_EQ(back->pageAtIndex(back->pageCount() - 1)->string(), lastText);
    EXPECT_EQ(back->pageAtIndex(back->pageCount() - 1)->annotations().size(), lastAnnotations + 1);
}

} // namespace
