// Page-tree edits once every page has been read ahead: the place of an edit is found through the
// page maps rather than by walking down the tree, which in a flat tree parsed every page before
// it again (the dictionaries a long document had let go), and the maps stay true to the tree.

#include "PdfAssembly.h"
#include "PdfTestSupport.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/internal/MuOps.h"
#include "pdfkit/core/internal/Private.h"

#include <QObject>
#include <QTest>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

using pdftest::parsedPages;
using pdftest::readAhead;

namespace {

template <class Work>
auto underLock(const PDFDocument& document, Work work)
{
    const zvmu::DocCorePtr core = document.privateData()->core;
    std::lock_guard lock(core->mutex);
    return work(core.get());
}

bool mapsMatchTree(const PDFDocument& document)
{
    return underLock(document, [](zvmu::DocCore* core) { return zvmu::pageMapsMatchTree(zvmu::ctx(), core); });
}

// Page i is 300 + i points wide, so its width names it.
QByteArray pageObject(int i)
{
    return "<< /Type /Page /MediaBox [0 0 " + QByteArray::number(300 + i) + " 400] /Contents 3 0 R >>";
}

// One node of `pages` pages under the root.
QByteArray flatFile(int pages)
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Length 0 >>\nstream\n\nendstream"};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(qsizetype(objects.size()) + 1) + " 0 R ";
        objects.push_back(pageObject(i).replace("/Type /Page", "/Type /Page /Parent 2 0 R"));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return zvtest::assemblePDF(objects);
}

// 40 pages in nodes of different depths: pages 0-9 in a node, page 10 a kid of the root itself,
// 11-30 in a node, and 31-35 and 36-39 in two nodes under a fourth.
QByteArray nestedFile()
{
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Length 0 >>\nstream\n\nendstream"};
    auto add = [&](const QByteArray& object) {
        objects.push_back(object);
        return int(objects.size());
    };
    auto node = [&](int parent, int first, int last) {
        const int self = add("");
        QByteArray kids;
        for (int i = first; i <= last; ++i)
            kids += QByteArray::number(add(pageObject(i).replace(
                        "/Type /Page", "/Type /Page /Parent " + QByteArray::number(self) + " 0 R")))
                    + " 0 R ";
        objects[size_t(self - 1)] = "<< /Type /Pages /Parent " + QByteArray::number(parent) + " 0 R /Kids [" + kids
                                    + "] /Count " + QByteArray::number(last - first + 1) + " >>";
        return self;
    };
    const int a = node(2, 0, 9);
    const int ten = add(pageObject(10).replace("/Type /Page", "/Type /Page /Parent 2 0 R"));
    const int b = node(2, 11, 30);
    const int c = add("");
    const int c1 = node(c, 31, 35);
    const int c2 = node(c, 36, 39);
    objects[size_t(c - 1)] = "<< /Type /Pages /Parent 2 0 R /Kids [" + QByteArray::number(c1) + " 0 R "
                             + QByteArray::number(c2) + " 0 R] /Count 9 >>";
    objects[1] = "<< /Type /Pages /Kids [" + QByteArray::number(a) + " 0 R " + QByteArray::number(ten) + " 0 R "
                 + QByteArray::number(b) + " 0 R " + QByteArray::number(c) + " 0 R] /Count 40 >>";
    return zvtest::assemblePDF(objects);
}

std::vector<int> order(PDFDocument& document)
{
    std::vector<int> names;
    for (int i = 0; i < document.pageCount(); ++i)
        names.push_back(int(document.pageAtIndex(i)->boundsForBox(kPDFDisplayBoxMediaBox).width()) - 300);
    return names;
}

TEST(PageMapEdits, EditsKeepTheMapsTrueToTheTree)
{
    const auto document = PDFDocument::documentWithData(nestedFile());
    ASSERT_TRUE(document);
    ASSERT_TRUE(readAhead(*document));
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i)
        expected[size_t(i)] = i;
    const auto other = PDFDocument::documentWithData(flatFile(60));
    ASSERT_TRUE(other);

    struct Step {
        const char* name;
        std::function<bool()> edit;
        std::function<void()> model;
    };
    std::shared_ptr<PDFPage> out;
    auto remove = [&](int at) {
        return Step{"remove", [&, at] { return (out = document->pageAtIndex(at)) && document->removePageAtIndex(at); },
                    [&, at] { expected.erase(expected.begin() + at); }};
    };
    auto putBack = [&](int at, int name) {
        return Step{"put back", [&, at] { return document->insertPage(out, at); },
                    [&, at, name] { expected.insert(expected.begin() + at, name); }};
    };
    const Step steps[] = {
        remove(0),
        putBack(0, 0),
        remove(39),
        putBack(39, 39), // appended after the last page, in the deepest node
        remove(10),      // the root's own kid
        putBack(10, 10),
        remove(11),      // the first of a node
        putBack(30, 11), // the last of that node now
        {"move down", [&] { return document->insertPage(document->pageAtIndex(5), 26); },
         [&] {
             const int name = expected[5];
             expected.erase(expected.begin() + 5);
             expected.insert(expected.begin() + 25, name);
         }},
        {"exchange", [&] { return document->exchangePageAtIndex(2, 33); },
         [&] { std::swap(expected[2], expected[33]); }},
        {"from another document", [&] { return document->insertPage(other->pageAtIndex(50), 15); },
         [&] { expected.insert(expected.begin() + 15, 50); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.edit());
        step.model();
        EXPECT_EQ(order(*document), expected);
        EXPECT_TRUE(mapsMatchTree(*document));
    }
    // Only the pages edited were parsed (each as changed and as the file has it); a walk down the
    // tree to the last page parses all 40.
    EXPECT_LT(parsedPages(*document), 30);
    const auto reopened = PDFDocument::documentWithData(document->dataRepresentation());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(order(*reopened), expected);
}

// Removing, putting back and moving pages far down a flat tree parses those pages alone.
TEST(PageMapEdits, AnEditFarDownAFlatTreeParsesOnlyItsPages)
{
    constexpr int kPages = 3000;
    const auto document = PDFDocument::documentWithData(flatFile(kPages));
    ASSERT_TRUE(document);
    ASSERT_TRUE(readAhead(*document));
    ASSERT_EQ(parsedPages(*document), 0);
    std::vector<int> expected(kPages);
    for (int i = 0; i < kPages; ++i)
        expected[size_t(i)] = i;
    auto page = document->pageAtIndex(2900);
    ASSERT_TRUE(document->removePageAtIndex(2900));
    expected.erase(expected.begin() + 2900);
    ASSERT_TRUE(document->insertPage(page, 2950));
    expected.insert(expected.begin() + 2950, 2900);
    // Moved down: it goes before the page now at 2990, which moves up one as it leaves.
    ASSERT_TRUE(document->insertPage(document->pageAtIndex(2800), 2990));
    expected.erase(expected.begin() + 2800);
    expected.insert(expected.begin() + 2989, 2800);
    ASSERT_TRUE(document->exchangePageAtIndex(2700, 2999));
    std::swap(expected[2700], expected[2999]);
    // The pages changed, each as the document's change and as the file has it, and the tree's node.
    EXPECT_LT(parsedPages(*document), 20);
    EXPECT_TRUE(mapsMatchTree(*document));
    const auto reopened = PDFDocument::documentWithData(document->dataRepresentation());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(order(*reopened), expected);
}

// The pages' sizes read ahead after opening still serve once a page is removed: the pages after
// it moved up one place, and asking their sizes (as a save that writes the outline again does for
// every page an item leads to) parses none of them.
TEST(PageMapEdits, PagesAfterARemovalKeepTheSizesReadAheadAndParseNothing)
{
    constexpr int kPages = 40;
    std::vector<zvtest::TextPdfPage> pages(kPages);
    for (int i = 0; i < kPages; ++i)
        pages[size_t(i)].size = QSizeF(100 + i, 200);
    const auto document = PDFDocument::documentWithData(zvtest::assembleTextPDF(pages));
    ASSERT_TRUE(document);
    ASSERT_TRUE(readAhead(*document));
    ASSERT_TRUE(document->removePageAtIndex(10));
    const int parsedByTheRemoval = parsedPages(*document);
    for (int i = 0; i < kPages - 1; ++i)
        EXPECT_EQ(document->pageAtIndex(i)->boundsForBox(kPDFDisplayBoxMediaBox).width(), 100 + (i < 10 ? i : i + 1))
            << "page " << i;
    EXPECT_EQ(parsedPages(*document), parsedByTheRemoval);
}

} // namespace

namespace {

// A document made ready for changes on a worker (its table of changes set up ahead of a paste),
// or in two halves as a paste does, is the same document: its pages, their order after edits and
// the file written of it.
TEST(PageMapEdits, ADocumentPreparedForChangesEditsAndWritesAsBefore)
{
    enum class Prepared { no, onAWorker, inHalves };
    for (const Prepared prepared : {Prepared::no, Prepared::onAWorker, Prepared::inHalves}) {
        SCOPED_TRACE(int(prepared));
        auto document = PDFDocument::documentWithData(flatFile(12));
        ASSERT_TRUE(document);
        const auto hasTable = [&] {
            return underLock(*document, [](zvmu::DocCore* core) { return core->doc->num_incremental_sections > 0; });
        };
        if (prepared == Prepared::onAWorker) {
            std::thread worker([&] { document->prepareForChanges(); });
            worker.join();
            EXPECT_TRUE(hasTable());
            // Twice is once.
            document->prepareForChanges();
        } else if (prepared == Prepared::inHalves) {
            document->prepareChangeTable();
            EXPECT_TRUE(hasTable());
            document->prepareForChanges();
        }
        ASSERT_TRUE(document->removePageAtIndex(0));
        ASSERT_TRUE(document->exchangePageAtIndex(0, 10));
        const std::vector<int> expected = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
        EXPECT_EQ(order(*document), expected);
        auto reread = PDFDocument::documentWithData(document->dataRepresentation());
        ASSERT_TRUE(reread);
        EXPECT_EQ(order(*reread), expected);
    }
}

} // namespace
