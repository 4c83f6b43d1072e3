// Pasting hundreds of pages into another document: the pages are read on a worker and go in a
// few at a time, the document is whole between two turns of the event loop (a save then, or the
// tab closing, keeps the pages already in and nothing half made), the paste is one undo step, and
// the file written reads back whole with qpdf and pdftotext.

#include "PagesEditorTestSupport.h"

#include "TestSupport.h"
#include "desktop/FileBackedMimeData.h"
#include "foundation/UndoManager.h"
#include "pageseditor/PDFCollectionView.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabStripModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <set>

using namespace shelltest;
using namespace pagestest;

namespace {

constexpr int kShort = 9;       // pages of the document pasted into
constexpr int kLongCopies = 150; // the four-page fixture this many times over
constexpr int kLong = 4 * kLongCopies;

class PasteInStepsTest : public PagesEditorTest {
protected:
    void SetUp() override
    {
        PagesEditorTest::SetUp();
        path = corpusCopy(QStringLiteral("pdfjs-nested_outline.pdf"), QStringLiteral("Outline Notes.pdf"));
        ASSERT_TRUE(openInEditor(path));
        longPath = QDir(testFolder()).filePath(QStringLiteral("Long.pdf"));
        QStringList args{QStringLiteral("--empty"), QStringLiteral("--pages")};
        for (int i = 0; i < kLongCopies; ++i)
            args << zvtest::fixturePath(QStringLiteral("text.pdf"));
        args << QStringLiteral("--") << longPath;
        ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), args), 0);
        shortTitles = pageTitles(target());
        ASSERT_EQ(shortTitles.size(), kShort);
    }

    ZVPDFView* target() const { return contents->primaryPDFView(); }

    // Copies every page of the long file, shown beside in the tab's second grid.
    void copyTheLongFile()
    {
        showSecond(longPath);
        ASSERT_EQ(secondaryGrid()->itemCount(), kLong);
        longTitles = pageTitles(contents->secondaryPDFView());
        editor()->collectionViewDidBecomeFirstResponder(secondaryGrid());
        secondaryGrid()->selectAll();
        editor()->copy();
        editor()->collectionViewDidBecomeFirstResponder(primaryGrid());
        primaryGrid()->selectRows({});
        ASSERT_EQ(editor()->selectedCollectionView(), primaryGrid());
    }

    // The page counts of the target document the event loop sees while `done` is false.
    std::vector<int> countsUntil(const std::function<bool()>& done)
    {
        std::vector<int> counts;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (contents && target()->document())
                counts.push_back(target()->document()->pageCount());
        });
        ticker.start();
        EXPECT_TRUE(QTest::qWaitFor(done, 120000));
        return counts;
    }

    QString path;
    QString longPath;
    QStringList shortTitles;
    QStringList longTitles;
};

TEST_F(PasteInStepsTest, PagesOfAnotherDocumentGoInOverManyTurnsAsOneUndoStepAndReadBackWhole)
{
    copyTheLongFile();
    editor()->paste();
    ASSERT_TRUE(editor()->isPasting());
    const std::vector<int> counts = countsUntil([&] { return !editor()->isPasting(); });
    // The window went on between the steps, each of which left the document with whole pages.
    const std::set<int> between(std::find_if(counts.begin(), counts.end(), [](int c) { return c > kShort; }),
                                std::find(counts.begin(), counts.end(), kShort + kLong));
    // At least three turns put pages in (two counts between): how many more depends on how fast
    // the machine puts a page in, and a warm process puts 600 in three.
    EXPECT_GE(between.size(), 2u) << "pages went in over several turns of the event loop";
    drainEvents();

    ASSERT_EQ(target()->document()->pageCount(), kShort + kLong);
    EXPECT_EQ(pageTitles(target()), shortTitles + longTitles);
    EXPECT_EQ(contents->secondaryPDFView()->document()->pageCount(), kLong) << "copies, not the pages";
    const std::vector<int> selected = primaryGrid()->selectedRows();
    ASSERT_EQ(selected.size(), size_t(kLong));
    EXPECT_EQ(selected.front(), kShort);
    EXPECT_EQ(selected.back(), kShort + kLong - 1);
    EXPECT_FALSE(editor()->isPageSelectionEmpty());

    ASSERT_TRUE(saveAndWait(target()));
    EXPECT_TRUE(qpdfChecks(path));
    EXPECT_EQ(pageTitlesOfFile(path), shortTitles + longTitles);

    // One step takes the whole paste back, and one puts it in again.
    UndoManager* undo = target()->undoManager();
    undo->undo();
    drainEvents();
    EXPECT_EQ(pageTitles(target()), shortTitles);
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    drainEvents();
    EXPECT_EQ(pageTitles(target()), shortTitles + longTitles);
}

// Another program's PDF is read on the worker too: Paste returns before any page is made or in.
TEST_F(PasteInStepsTest, APDFFromAnotherProgramIsReadOnTheWorkerAndGoesInInSteps)
{
    QFile file(longPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto* data = new QMimeData;
    data->setData(PagesEditor::kPDFMimeType, file.readAll());
    QApplication::clipboard()->setMimeData(data);
    primaryGrid()->selectRows({0});

    editor()->paste();
    EXPECT_TRUE(editor()->isPasting());
    EXPECT_EQ(target()->document()->pageCount(), kShort) << "nothing goes in while Paste waits";
    const std::vector<int> counts = countsUntil([&] { return !editor()->isPasting(); });
    EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [](int c) { return c > kShort && c < kShort + kLong; }));
    drainEvents();
    const QStringList titles = pageTitles(target());
    ASSERT_EQ(titles.size(), kShort + kLong);
    EXPECT_EQ(titles, shortTitles.mid(0, 1) + pageTitlesOfFile(longPath) + shortTitles.mid(1));
}

// The copied pages' PDF, offered to other programs, waits in a file rather than in memory: once
// the pages' own document has gone, a paste reads it from there, and the file goes as soon as
// something else is copied.
TEST_F(PasteInStepsTest, CopiedPagesWaitInAFileThatPastesOnceTheirDocumentHasGone)
{
    copyTheLongFile();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QApplication::clipboard()->mimeData()->hasFormat(PagesEditor::kPDFMimeType); }, 60000));
    const auto* offered = dynamic_cast<const FileBackedMimeData*>(QApplication::clipboard()->mimeData());
    ASSERT_TRUE(offered) << "the pages' PDF is held in memory";
    const QString file = offered->filePath();
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(pageTitlesOfFile(file), longTitles);

    const std::weak_ptr<PDFDocument> copiedFrom = contents->secondaryPDFView()->document();
    contents->secondaryPDFView()->loadDocument(QUrl::fromLocalFile(path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return copiedFrom.expired(); }, 30000)) << "the copied pages' document went";
    primaryGrid()->selectRows({0});
    editor()->paste();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->isPasting(); }, 120000));
    drainEvents();
    EXPECT_EQ(pageTitles(target()), shortTitles.mid(0, 1) + longTitles + shortTitles.mid(1));

    QApplication::clipboard()->setText(QStringLiteral("something else"));
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A save in the middle of a paste writes the pages in so far, all of them whole; the paste goes
// on and stays one undo step.
TEST_F(PasteInStepsTest, ASaveInTheMiddleWritesThePagesInSoFar)
{
    copyTheLongFile();
    editor()->paste();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target()->document()->pageCount() > kShort; }, 60000));
    ASSERT_TRUE(editor()->isPasting()) << "the paste ended before the save could be tried";
    const int inAtSave = target()->document()->pageCount();
    ASSERT_TRUE(saveAndWait(target()));
    EXPECT_TRUE(qpdfChecks(path));
    const QStringList saved = pageTitlesOfFile(path);
    // The save was handed what the document held then; the file has no page half made.
    ASSERT_GE(saved.size(), inAtSave);
    ASSERT_LT(saved.size(), kShort + kLong);
    EXPECT_EQ(saved, (shortTitles + longTitles).mid(0, saved.size()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->isPasting(); }, 120000));
    drainEvents();
    EXPECT_EQ(pageTitles(target()), shortTitles + longTitles);
    target()->undoManager()->undo();
    drainEvents();
    EXPECT_EQ(pageTitles(target()), shortTitles);
}

// Closing the tab while pages go in ends the paste with the pages already in, and the closing
// tab writes them, whole, into the file; closed before the worker has read the pages, nothing
// goes in and the file is left as it was.
TEST_F(PasteInStepsTest, ClosingTheTabMidPasteKeepsThePagesInAndWritesThemWhole)
{
    copyTheLongFile();
    editor()->paste();
    ASSERT_TRUE(QTest::qWaitFor([&] { return target()->document()->pageCount() > kShort; }, 60000));
    ASSERT_TRUE(editor()->isPasting()) << "the paste ended before the tab could be closed";
    QPointer<PDFContents> closing = contents;
    TabStripModel* tabs = window->tabStripModel();
    ASSERT_TRUE(tabs->closeTabContentsAtIndex(tabs->selectedIndex()));
    contents = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closing; }, 30000));
    drainEvents();

    EXPECT_TRUE(qpdfChecks(path));
    const QStringList saved = pageTitlesOfFile(path);
    EXPECT_GT(saved.size(), kShort);
    EXPECT_LT(saved.size(), kShort + kLong) << "the paste stopped with the tab";
    EXPECT_EQ(saved, (shortTitles + longTitles).mid(0, saved.size()));
}

TEST_F(PasteInStepsTest, ClosingTheTabBeforeThePagesAreReadLeavesTheFileAsItWas)
{
    copyTheLongFile();
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    editor()->paste();
    ASSERT_TRUE(editor()->isPasting());
    ASSERT_EQ(target()->document()->pageCount(), kShort);
    QPointer<PDFContents> closing = contents;
    TabStripModel* tabs = window->tabStripModel();
    ASSERT_TRUE(tabs->closeTabContentsAtIndex(tabs->selectedIndex()));
    contents = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closing; }, 30000));
    // Long enough for the worker to have read the pages and found nobody waiting for them.
    QTest::qWait(2000);
    drainEvents();

    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(pageTitlesOfFile(path), shortTitles);
}

} // namespace
