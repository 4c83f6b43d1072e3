// The page edits on a real document and undo manager: what each step does, how it is undone and
// redone, and how it is counted.

#include "EditsTestSupport.h"

#include "TestSupport.h"

#include "document/ZVDocumentNotifications.h"
#include "edits/ZVPageEdits.h"
#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

#include <vector>

using editstest::Bench;

namespace {

std::vector<int> rotations(PDFDocument& document)
{
    std::vector<int> all;
    for (int i = 0; i < document.pageCount(); ++i)
        all.push_back(document.pageAtIndex(i)->rotation());
    return all;
}

std::vector<std::shared_ptr<PDFPage>> pagesOf(PDFDocument& document)
{
    std::vector<std::shared_ptr<PDFPage>> all;
    for (int i = 0; i < document.pageCount(); ++i)
        all.push_back(document.pageAtIndex(i));
    return all;
}

// A document of `count` empty pages, generated.
std::shared_ptr<PDFDocument> blankPages(int count)
{
    QByteArray kids;
    std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    for (int i = 0; i < count; ++i) {
        kids += QByteArray::number(i + 3) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>";
    return PDFDocument::documentWithData(zvtest::assemblePDF(objects));
}

} // namespace

// The view's "Rotate Page" and the pages editor's "Rotate Pages" are this one command. Before, the
// editor's copy took any angle (a turn by 45 set the page to 0, counted a change, and its undo
// turned the page to 270) and counted and recorded turns that changed nothing.
TEST(PageEdits, TurnsByQuarterTurnsOnlyAndCountsWhatTurned)
{
    struct Case {
        const char* name;
        std::vector<int> indexes;
        int degrees;
        std::vector<int> turned; // the rotations of text.pdf's four pages after the step
        bool changes;
    };
    const std::vector<Case> cases = {
        {"QuarterTurn", {1}, 90, {0, 90, 0, 0}, true},
        {"BackwardsStaysWithin0To270", {0}, -90, {270, 0, 0, 0}, true},
        {"HalfTurnOfSeveralPagesIsOneStep", {3, 0, 0}, 180, {180, 0, 0, 180}, true},
        {"MissingPagesAreLeftOut", {-1, 2, 99}, 270, {0, 0, 270, 0}, true},
        {"NotAQuarterTurnIsRefused", {1}, 45, {0, 0, 0, 0}, false},
        {"FullTurnChangesNothing", {1, 2}, 360, {0, 0, 0, 0}, false},
        {"NoPageAtAll", {7}, 90, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench("text.pdf");
        ASSERT_TRUE(bench.document);
        bool answered = false;
        bench.step([&] {
            answered = ZVPageEdits::rotatePages(bench.document, &bench.undo, c.indexes, c.degrees, "Rotate Pages");
        });
        EXPECT_EQ(answered, c.changes);
        EXPECT_EQ(rotations(*bench.document), c.turned);
        EXPECT_EQ(bench.document->numberOfPageChanges(), c.changes ? 1 : 0);
        EXPECT_EQ(bench.undo.canUndo(), c.changes);
        if (!c.changes)
            continue;
        EXPECT_EQ(bench.undo.undoActionName(), "Rotate Pages");

        bench.undo.undo();
        EXPECT_EQ(rotations(*bench.document), std::vector<int>(4, 0));
        EXPECT_EQ(bench.document->numberOfPageChanges(), 2) << "an undone turn is still a change to save";
        EXPECT_EQ(bench.undo.redoActionName(), "Rotate Pages");

        bench.undo.redo();
        EXPECT_EQ(rotations(*bench.document), c.turned);
        EXPECT_EQ(bench.document->numberOfPageChanges(), 3);
        EXPECT_EQ(bench.undo.undoActionName(), "Rotate Pages");

        const auto written = bench.reread();
        ASSERT_TRUE(written);
        EXPECT_EQ(rotations(*written), c.turned) << "the turn reaches the file";
    }
}

TEST(PageEdits, TurnsWithoutAnUndoManagerAndOnADocumentThatCountsNothing)
{
    Bench bench("text.pdf");
    auto plain = PDFDocument::documentWithData(bench.document->dataRepresentation());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(ZVPageEdits::rotatePages(plain, nullptr, {0}, 90, "Rotate Page"));
    EXPECT_EQ(plain->pageAtIndex(0)->rotation(), 90);
    EXPECT_FALSE(ZVPageEdits::rotatePages(nullptr, &bench.undo, {0}, 90, "Rotate Page"));
}

TEST(PageEdits, RemovedPagesComeBackAsTheVeryPagesAtTheirPlaces)
{
    Bench bench("text.pdf");
    ASSERT_TRUE(bench.document);
    const auto before = pagesOf(*bench.document);
    std::vector<ZVPageEdits::PageAt> removed;
    bench.step([&] { removed = ZVPageEdits::removePages(bench.document, &bench.undo, {3, 1, 1, 9}, "Delete Pages"); });
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].index, 1);
    EXPECT_EQ(removed[0].page, before[1]);
    EXPECT_EQ(removed[1].index, 3);
    EXPECT_EQ(pagesOf(*bench.document), (std::vector{before[0], before[2]}));
    EXPECT_EQ(bench.document->numberOfPageChanges(), 2);
    EXPECT_EQ(bench.undo.undoActionName(), "Delete Pages");

    bench.undo.undo();
    EXPECT_EQ(pagesOf(*bench.document), before);
    EXPECT_EQ(bench.undo.redoActionName(), "Delete Pages");
    bench.undo.redo();
    EXPECT_EQ(pagesOf(*bench.document), (std::vector{before[0], before[2]}));
    bench.undo.undo();
    EXPECT_EQ(pagesOf(*bench.document), before);
    EXPECT_EQ(bench.document->numberOfPageChanges(), 8) << "every page out and in is counted";
}

TEST(PageEdits, InsertedPagesAtOnceOrInStepsAreOneUndoStep)
{
    for (const bool inSteps : {false, true}) {
        SCOPED_TRACE(inSteps ? "in steps" : "at once");
        Bench bench("text.pdf");
        Bench other("outline.pdf");
        ASSERT_TRUE(bench.document && other.document);
        const auto before = pagesOf(*bench.document);
        const auto arriving = pagesOf(*other.document);
        ASSERT_GE(arriving.size(), 2u);
        const std::vector<std::shared_ptr<PDFPage>> pages{arriving[0], nullptr, arriving[1]};
        std::vector<int> placed;
        bench.step([&] {
            if (!inSteps) {
                placed = ZVPageEdits::insertPages(bench.document, &bench.undo, pages, 1, "Paste Pages");
                return;
            }
            ZVPageEdits::PageInsertion insertion(bench.document, &bench.undo, pages, 1, "Paste Pages");
            int steps = 0;
            while (insertion.step(0))
                ++steps;
            EXPECT_EQ(steps, 2) << "a page a step with no time to spare";
            EXPECT_EQ(insertion.inserted(), 2);
            EXPECT_EQ(insertion.attempted(), 3);
            placed = insertion.finish();
        });
        EXPECT_EQ(placed, (std::vector{1, 2}));
        ASSERT_EQ(bench.document->pageCount(), 6);
        EXPECT_EQ(bench.document->pageAtIndex(1), arriving[0]);
        EXPECT_EQ(bench.document->pageAtIndex(2), arriving[1]);
        EXPECT_EQ(bench.undo.undoActionName(), "Paste Pages");

        bench.undo.undo();
        EXPECT_EQ(pagesOf(*bench.document), before);
        EXPECT_FALSE(bench.undo.canUndo()) << "the whole insertion was one step";
        bench.undo.redo();
        EXPECT_EQ(bench.document->pageCount(), 6);
        EXPECT_EQ(bench.document->pageAtIndex(2), arriving[1]);
    }
}

// A view lays out its document again from the first page changed each time the page list is told
// changed, so many pages going in or out must be told as one change a step, from the first page
// changed. Told once a page, a paste of 2,400 pages into a long document took 16 ms a page.
TEST(PageEdits, ManyPagesInOrOutAreToldAsOneChangeAStep)
{
    Bench bench("text.pdf");
    const auto source = blankPages(300);
    ASSERT_TRUE(bench.document && source);
    ASSERT_EQ(source->pageCount(), 300);
    std::vector<int> told;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        PDFDocumentPagesDidChangeNotification, bench.document.get(),
        [&](const Notification& n) { told.push_back(n.userInfo.value(PDFDocumentPageIndexKey, -1).toInt()); });
    // The page counter's watchers (the outline's page labels) hear of a step once too, after the
    // views, while the counter counts every page.
    int counterTold = 0;
    auto counterToken = NotificationCenter::defaultCenter().addObserver(
        PDFView_DocumentPageDidChange, nullptr, [&](const Notification&) {
            ++counterTold;
            EXPECT_EQ(told.size(), size_t(counterTold)) << "told after the views";
        });
    const qint64 countedBefore = bench.document->numberOfPageChanges();

    ZVPageEdits::PageInsertion insertion(bench.document, &bench.undo, pagesOf(*source), 2, "Paste Pages");
    // Where each step's pages go in: after those of the steps before it.
    std::vector<int> stepStarts;
    bench.step([&] {
        do
            stepStarts.push_back(2 + insertion.inserted());
        while (insertion.step(1000)); // more than enough for all the pages
        insertion.finish();
    });
    ASSERT_EQ(bench.document->pageCount(), 304);
    EXPECT_EQ(told, stepStarts) << "one change a step, from where its pages went in";
    EXPECT_EQ(counterTold, int(stepStarts.size()));
    EXPECT_EQ(bench.document->numberOfPageChanges() - countedBefore, 300) << "every page counted";
    counterToken.reset();
    EXPECT_LE(stepStarts.size(), 2u) << "the first step learns what telling costs; the next has time for every page";

    struct Case {
        const char* name;
        std::function<void()> act;
        int pageCount;
    };
    const std::vector<Case> cases{
        {"undo of the paste", [&] { bench.undo.undo(); }, 4},
        {"its redo", [&] { bench.undo.redo(); }, 304},
        {"removing many",
         [&] {
             ZVPageEdits::removePages(bench.document, nullptr, {2, 100, 200, 301}, "Delete");
         },
         300},
        {"inserting many at once",
         [&] { ZVPageEdits::insertPages(bench.document, nullptr, pagesOf(*blankPages(50)), 2, "Paste"); }, 350},
        {"moving many",
         [&] {
             ZVPageEdits::movePages(bench.document, {5, 6, 7, 8, 300}, bench.document, 2, nullptr);
         },
         350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        c.act();
        EXPECT_EQ(bench.document->pageCount(), c.pageCount);
        EXPECT_EQ(told, std::vector<int>{2});
    }
}

TEST(PageEdits, InsertingOutsideTheDocumentDoesNothing)
{
    Bench bench("text.pdf");
    Bench other("outline.pdf");
    for (const int index : {-1, 5}) {
        std::vector<int> placed;
        bench.step([&] {
            placed = ZVPageEdits::insertPages(bench.document, &bench.undo, {other.document->pageAtIndex(0)}, index,
                                              "Add Pages");
        });
        EXPECT_TRUE(placed.empty());
    }
    EXPECT_EQ(bench.document->pageCount(), 4);
    EXPECT_EQ(other.document->pageCount() > 0, true);
    EXPECT_FALSE(bench.undo.canUndo());
}

TEST(PageEdits, MovesWithinAndBetweenDocumentsAndBack)
{
    struct Case {
        const char* name;
        bool between;
        std::vector<int> indexes;
        int dropIndex;
        std::vector<int> placed;
    };
    const std::vector<Case> cases = {
        {"ForwardWithin", false, {0, 1}, 4, {2, 3}}, {"BackwardWithin", false, {3, 2}, 0, {0, 1}},
        {"OntoItselfWithin", false, {1}, 1, {1}},    {"ToTheEndOfAnother", true, {1, 3}, 99, {}},
        {"ToTheStartOfAnother", true, {0}, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench("text.pdf");
        Bench other("outline.pdf");
        ASSERT_TRUE(bench.document && other.document);
        const auto target = c.between ? std::static_pointer_cast<PDFDocument>(other.document)
                                      : std::static_pointer_cast<PDFDocument>(bench.document);
        const auto sourceBefore = pagesOf(*bench.document);
        const auto targetBefore = pagesOf(*target);
        std::vector<int> placed;
        other.step(
            [&] { placed = ZVPageEdits::movePages(bench.document, c.indexes, target, c.dropIndex, &other.undo); });
        std::vector<int> expected = c.placed;
        if (c.between && expected.empty()) // appended: after the target's own pages
            expected = {int(targetBefore.size()), int(targetBefore.size()) + 1};
        EXPECT_EQ(placed, expected);
        for (size_t i = 0; i < placed.size(); ++i) {
            std::vector<int> sorted = c.indexes;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(target->pageAtIndex(placed[i]), sourceBefore[size_t(sorted[i])]);
        }
        EXPECT_EQ(bench.document->pageCount() + (c.between ? target->pageCount() : 0),
                  int(sourceBefore.size() + (c.between ? targetBefore.size() : 0)))
            << "no page is lost or doubled";
        EXPECT_EQ(other.undo.undoActionName(), "Move Pages");

        other.undo.undo();
        EXPECT_EQ(pagesOf(*bench.document), sourceBefore);
        EXPECT_EQ(pagesOf(*target), targetBefore);
        other.undo.redo();
        EXPECT_EQ(target->pageAtIndex(placed.front()),
                  sourceBefore[size_t(*std::min_element(c.indexes.begin(), c.indexes.end()))]);
    }
}

TEST(PageEdits, StepsOfADocumentThatHasGoneAreSkipped)
{
    Bench bench("text.pdf");
    UndoManager undo;
    undo.setGroupsByEvent(false);
    {
        auto copy = PDFDocument::documentWithData(bench.document->dataRepresentation());
        ASSERT_TRUE(copy);
        undo.beginUndoGrouping();
        ZVPageEdits::rotatePages(copy, &undo, {0}, 90, "Rotate Page");
        undo.endUndoGrouping();
        undo.beginUndoGrouping();
        ZVPageEdits::removePages(copy, &undo, {1}, "Delete Pages");
        undo.endUndoGrouping();
    }
    // Nothing to reach: both steps are dropped rather than run on a document no one holds.
    EXPECT_FALSE(undo.canUndo());
    undo.undo();
}

// A paste of many pages goes in a few pages a step; the pages still share one copy of the fonts
// and images they share in the pasted PDF. Each step made its own copy before: fifty pages of a
// manual pasted a page a step made the file fourteen times the size of the pages alone.
TEST(PageEdits, APasteInStepsAddsWhatItsPagesShareOnce)
{
    auto manual = PDFDocument::documentWithFile(zvtest::corpusPath(QStringLiteral("R-exts.pdf")));
    ASSERT_TRUE(manual);
    std::vector<std::shared_ptr<PDFPage>> copied;
    for (int i = 0; i < 50; ++i)
        copied.push_back(manual->pageAtIndex(i));
    // As the clipboard holds them: one PDF of the pages.
    const QByteArray pasted = PDFPage::dataRepresentationOfPages(copied);
    auto source = PDFDocument::documentWithData(pasted);
    ASSERT_TRUE(source);

    Bench bench("text.pdf");
    const qint64 before = bench.document->dataRepresentation().size();
    ZVPageEdits::PageInsertion insertion(bench.document, &bench.undo, pagesOf(*source), 1, "Paste Pages");
    int steps = 0;
    bench.step([&] {
        while (insertion.step(0)) // a page a step
            ++steps;
        insertion.finish();
    });
    ASSERT_EQ(insertion.inserted(), 50);
    EXPECT_GE(steps, 49);
    const qint64 after = bench.document->dataRepresentation().size();
    EXPECT_LE(after - before, pasted.size() + pasted.size() / 10) << "pasted " << pasted.size();
}
