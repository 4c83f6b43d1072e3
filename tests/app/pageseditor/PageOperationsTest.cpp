// The pages editor driven in a real document window on a nine-page corpus file: each page
// operation, its undo and redo, and the saved file read back by qpdf and pdftotext.

#include "PagesEditorTestSupport.h"

#include "TestSupport.h"
#include "foundation/UndoManager.h"
#include "pageseditor/PDFCollectionView.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pageseditor/PDFPagesEditorToolbar.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfview/ZVPDFView.h"
#include "pdfkit/core/PDFDocument.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/bars/PDFContentsConainer.h"
#include "shell/bars/PDFMainToolbar.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMainWindow>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace shelltest;
using namespace pagestest;

namespace {

// A title's position is the page's index in the untouched file, which lets the tests write a page
// order as a list of numbers.
const QStringList kOriginal = {"Introduction", "Background", "Motivation", "Main Content", "First Topic",
                               "Second Topic", "Conclusion", "Summary",    "Future Work"};

// Turns a list of original page indices into the titles expected in that order. For example {8,
// -1, 0} gives "Future Work", an empty title and "Introduction".
QStringList reordered(const std::vector<int>& order)
{
    QStringList titles;
    // -1: a page without text, such as an image.
    for (int i : order)
        titles.append(i < 0 ? QString() : kOriginal.at(i));
    return titles;
}

class PageOperationsTest : public PagesEditorTest {
protected:
    void SetUp() override
    {
        PagesEditorTest::SetUp();
        path = corpusCopy(QStringLiteral("pdfjs-nested_outline.pdf"), QStringLiteral("Outline Notes.pdf"));
        ASSERT_TRUE(openInEditor(path));
        ASSERT_TRUE(editor());
        ASSERT_EQ(primaryGrid()->itemCount(), 9);
    }
    ZVPDFView* view() const { return contents->primaryPDFView(); }
    UndoManager* undo() const { return view()->undoManager(); }

    QString path;
};

TEST_F(PageOperationsTest, TheEditorTakesTheTabsPlaceFromTheToolbarAndDoneGivesItBack)
{
    PDFContentsConainer* container = contents->contentsContainer();
    EXPECT_TRUE(contents->isPagesEditingMode());
    EXPECT_EQ(container->shownView(), editor()->view());
    EXPECT_EQ(container->shownToolbar(), editor()->editorToolbar()->view());
    EXPECT_TRUE(primaryGrid()->isVisible());
    EXPECT_EQ(primaryGrid()->pdfView(), contents->primaryPDFView());
    // Both grids exist and are bound to their views from the start; only their visibility depends
    // on the split.
    EXPECT_EQ(secondaryGrid()->pdfView(), contents->secondaryPDFView());
    // Without a split the second grid stays out of sight.
    EXPECT_FALSE(secondaryGrid()->isVisible());
    // Checks whatever buttons the toolbar holds, so one added later without an accessible name or
    // tooltip fails here, and the message gives its object name.
    for (QAbstractButton* button : editor()->editorToolbar()->view()->findChildren<QAbstractButton*>()) {
        EXPECT_FALSE(button->accessibleName().isEmpty()) << qPrintable(button->objectName());
        EXPECT_FALSE(button->toolTip().isEmpty()) << qPrintable(button->objectName());
    }

    // The log starts after the editor has opened, so the single entry expected below belongs to
    // leaving it.
    NotificationLog log({QStringLiteral("PDFContents_PagesEditingModeDidChange")});
    QTest::mouseClick(editor()->editorToolbar()->cancelButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(log.entries.size(), 1u);
    EXPECT_FALSE(contents->isPagesEditingMode());
    EXPECT_EQ(container->pagesEditor(), nullptr);
    EXPECT_EQ(container->shownView(), container->mainView());
    EXPECT_EQ(container->shownToolbar(), container->mainToolbar()->view());
}

// Every cell shows its page's number on a disc of the grid's colour, drawn straight into the
// grid (not a picture of the bubble widget per number): the disc, its number, and a number of its
// own for each page.
TEST_F(PageOperationsTest, EachPageShowsItsNumberOnADiscOfTheGridsColour)
{
    PDFCollectionView* grid = primaryGrid();
    drainEvents();
    // The grab is in device pixels while cell rectangles are in points, so `ratio` has to be
    // applied to every position and area taken from it.
    const QImage shown = grid->viewport()->grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    const QColor disc = ZVThemeProvider::current()->primaryColor();
    const QColor number = ZVThemeProvider::current()->selectedTextColor();
    // Adds up the differences of the three channels. A pixel 7 off in each (21) still counts, one
    // 8 off in each (24) does not, which tolerates slight blending without mixing up the two
    // colours.
    auto near = [](QRgb pixel, const QColor& colour) {
        return std::abs(qRed(pixel) - colour.red()) + std::abs(qGreen(pixel) - colour.green())
                   + std::abs(qBlue(pixel) - colour.blue())
               < 24;
    };
    std::vector<QImage> bubbles;
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // The cell must be wholly in view, as pixels outside the grabbed image would not show the
        // grid at all.
        ASSERT_TRUE(grid->viewport()->rect().contains(cell));
        // The bubble sits under the thumbnail, in the cell's lowest 40 points.
        const QRect below(cell.left(), cell.bottom() - 40, cell.width(), 40);
        // At a ratio of 2 the strip of 40 points becomes 80 pixels high; the position is scaled in
        // the same way.
        const QImage part = shown.copy(QRectF(QPointF(below.topLeft()) * ratio, QSizeF(below.size()) * ratio).toRect());
        int discPixels = 0;
        int numberPixels = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                // Each comparison yields 0 or 1, so adding it counts the matching pixels.
                discPixels += near(part.pixel(x, y), disc);
                numberPixels += near(part.pixel(x, y), number);
            }
        // A full disc 22 points across covers about 380 square points. The limit of 150 leaves
        // room for the number drawn over it and for blended edges, and grows with the square of
        // the ratio because it counts an area.
        EXPECT_GT(discPixels, 150 * ratio * ratio) << "a disc some 22 points across";
        EXPECT_GT(numberPixels, 5) << "its number on it";
        bubbles.push_back(part);
    }
    EXPECT_NE(bubbles[0], bubbles[1]) << "each page its own number";
}

TEST_F(PageOperationsTest, TheToolbarFollowsTheSelectionAndTheClipboard)
{
    PDFPagesEditorToolbar* bar = editor()->editorToolbar();
    // These four act on selected pages, so they must be disabled with nothing selected and enabled
    // as soon as a row is.
    QAbstractButton* needSelection[] = {bar->copyButton(), bar->rotateButton(), bar->removeButton(),
                                        bar->extractButton()};
    for (QAbstractButton* button : needSelection)
        EXPECT_FALSE(button->isEnabled()) << qPrintable(button->objectName());
    primaryGrid()->selectRows({2});
    for (QAbstractButton* button : needSelection)
        EXPECT_TRUE(button->isEnabled()) << qPrintable(button->objectName());
    QApplication::clipboard()->clear();
    // Clipboard changes may reach the toolbar through the event loop, so each one is followed by a
    // drain before the button is read.
    drainEvents();
    EXPECT_FALSE(bar->pasteButton()->isEnabled());
    // Another program's copy: a PDF can be pasted, then text cannot.
    auto* pdf = new QMimeData;
    // A bare header is not a complete document, yet the button must be enabled: its state follows
    // the format on offer, not whether the content can be read.
    pdf->setData(PagesEditor::kPDFMimeType, QByteArrayLiteral("%PDF-1.4"));
    QApplication::clipboard()->setMimeData(pdf);
    drainEvents();
    EXPECT_TRUE(bar->pasteButton()->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("words"));
    drainEvents();
    EXPECT_FALSE(bar->pasteButton()->isEnabled());
    // A copy makes pasting possible at once, with the selection unchanged.
    QTest::mouseClick(bar->copyButton(), Qt::LeftButton);
    // The text is still on the clipboard when Copy is clicked, so the button can only become
    // enabled through what the copy puts there.
    drainEvents();
    EXPECT_TRUE(bar->pasteButton()->isEnabled());
}

TEST_F(PageOperationsTest, TheGridHandsKeysClicksAndFocusToTheEditor)
{
    PDFCollectionView* grid = primaryGrid();
    NotificationLog log({QStringLiteral("PDFPagesEditor_PageSelectionDidChange"),
                         QStringLiteral("PDFContents_SelectedPDFViewDidChange")});
    grid->selectRows({1, 2, 3});
    // Selecting three rows may announce more than one change, so only a minimum is checked.
    EXPECT_GE(log.count(QStringLiteral("PDFPagesEditor_PageSelectionDidChange")), 1);
    // The notification is sent on behalf of the tab's contents, not the grid, so observers have to
    // listen for that object.
    EXPECT_EQ(log.entries.front().object, contents);

    // A right click leaves only the page under it selected; in empty space, none.
    const QRect third = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, third.center());
    EXPECT_EQ(grid->selectedRows(), std::vector<int>{2});
    // Nine pages do not fill the grid, so a point 5 pixels in from the bottom right corner lies on
    // no cell.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(grid->viewport()->width() - 5, grid->viewport()->height() - 5));
    EXPECT_TRUE(grid->selectedRows().empty());

    // The Delete key asks before it removes the selected pages.
    grid->selectRows({2});
    // The grid needs the focus before the key events that follow: Delete, Undo and Redo.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(confirmations, 1);
    // The count drops from 9 to 8 in this one key press, so the confirmation has been answered
    // with yes by the time it returns.
    EXPECT_EQ(view()->document()->pageCount(), 8);
    // Undo and redo typed in the grid reach the view's undo manager.
    QTest::keySequence(grid, QKeySequence::Undo);
    EXPECT_EQ(view()->document()->pageCount(), 9);
    QTest::keySequence(grid, QKeySequence::Redo);
    EXPECT_EQ(view()->document()->pageCount(), 8);

    // Focusing the second grid makes its view the tab's selected one.
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    drainEvents();
    ASSERT_TRUE(secondaryGrid()->isVisible());
    // Emptied so that the count below covers only what focusing the second grid sends.
    log.entries.clear();
    secondaryGrid()->setFocus(Qt::TabFocusReason);
    drainEvents();
    EXPECT_EQ(contents->selectedPDFView(), contents->secondaryPDFView());
    EXPECT_EQ(editor()->selectedCollectionView(), secondaryGrid());
    EXPECT_GE(log.count(QStringLiteral("PDFContents_SelectedPDFViewDidChange")), 1);
}

// A rectangle dragged over the grid selects the pages it touches: begun in the gap under a row
// of pages, not that row too.
TEST_F(PageOperationsTest, ARectangleDraggedOverTheGridSelectsThePagesItTouches)
{
    PDFCollectionView* grid = primaryGrid();
    // A fixed size makes room for several pages in a row; the test then measures the layout
    // instead of assuming a number of columns.
    window->window()->resize(1200, 900);
    drainEvents();
    // Looks the rectangle up again at each call, so it stays right if the grid scrolls or lays
    // itself out anew.
    auto rectOf = [grid](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
    int perRow = 1;
    // Items in one row share their top edge. If four fit, items 0 to 3 match and item 4 does not,
    // so `perRow` ends as 4. The bound stops the search when every page is in one row.
    while (perRow < grid->itemCount() && rectOf(perRow).top() == rectOf(0).top())
        ++perRow;
    // Item 1 must be in the first row, as the upward drag ends on it.
    ASSERT_GE(perRow, 2);
    // The second row needs at least two items, as the downward drag ends on item `perRow + 1`.
    ASSERT_LT(perRow + 1, grid->itemCount());
    const int gapMiddle = (rectOf(0).bottom() + rectOf(perRow).top()) / 2;
    // Without a real gap the starting point would lie on a page, and the press would begin a drag
    // of that page instead of a selection rectangle.
    ASSERT_GT(rectOf(perRow).top(), rectOf(0).bottom() + 2) << "rows of pages with a gap between them";

    QWidget* viewport = grid->viewport();
    // Ten pixels inside the first column, so that a rectangle drawn to the second column touches
    // both.
    const QPoint start(rectOf(0).left() + 10, gapMiddle);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // A stop halfway makes the drag arrive in steps, as a real pointer would, rather than in one
    // jump to its end.
    QTest::mouseMove(viewport, (start + rectOf(perRow + 1).center()) / 2);
    QTest::mouseMove(viewport, rectOf(perRow + 1).center());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rectOf(perRow + 1).center());
    // With four pages in a row this is {4, 5}. Items 0 and 1 lie in the same columns but above the
    // starting point, so they must stay out.
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{perRow, perRow + 1}));

    // Upwards from the same gap: the row above only.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(viewport, (start + rectOf(1).center()) / 2);
    QTest::mouseMove(viewport, rectOf(1).center());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rectOf(1).center());
    // The second drag starts afresh: the pages chosen by the first one must be gone from the
    // selection.
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{0, 1}));
}

// A grid of more pages than one turn lays out (here some 8,400) is laid out over several turns,
// and a page selected before the layout reached it is scrolled to once it does.
TEST_F(PagesEditorTest, ALongGridIsLaidOutOverSeveralTurnsAndScrollsToTheSelectionOnceItsPlaceIsKnown)
{
    const QString big = QDir(testFolder()).filePath(QStringLiteral("Long.pdf"));
    QStringList args{QStringLiteral("--empty"), QStringLiteral("--pages")};
    // The fixture has four pages, so this comes to about one layout batch plus 200 pages. The 50
    // extra copies ensure that a single turn cannot finish, whatever the batch size and however
    // the division rounds.
    constexpr int kCopies = ZVCollectionView::kLayoutBatch / 4 + 50;
    for (int i = 0; i < kCopies; ++i)
        args << zvtest::fixturePath(QStringLiteral("text.pdf"));
    args << QStringLiteral("--") << big;
    // Building the file needs the qpdf command on the path; any exit code other than 0 ends the
    // test here.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), args), 0);
    ASSERT_TRUE(openInEditor(big));
    PDFCollectionView* grid = primaryGrid();
    const int last = 4 * kCopies - 1;
    ASSERT_EQ(grid->itemCount(), last + 1);

    // A new layout, as after pages went in; the last page is not laid out in its first turn.
    grid->doItemsLayout();
    // Must be checked before the event loop turns again, as further turns would give the last page
    // its place. An empty rectangle means it has none yet.
    EXPECT_TRUE(grid->visualRect(grid->model()->index(last, 0)).isEmpty());
    // Selected while its place is still unknown, so the grid has to remember to scroll there
    // later.
    grid->selectRows({last});
    // The wait turns the event loop, which is what lets the remaining batches run. It ends once
    // the last page has a place and that place is in view.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return grid->viewport()->rect().intersects(grid->visualRect(grid->model()->index(last, 0))); }, 30000));
    // Laying out the rest must not disturb the selection or the current item made before it
    // finished.
    EXPECT_EQ(grid->selectedRows(), std::vector<int>{last});
    EXPECT_EQ(grid->currentIndex().row(), last);
}

// Copying and pasting hundreds of pages: the pages' PDF is made on a worker and the pages go in
// a few at a time, so the event loop turns all along; a progress window stands ready.
TEST_F(PagesEditorTest, CopyAndPasteOfHundredsOfPagesLetTheWindowGoOn)
{
    // The four-page fixture 150 times over.
    const QString big = QDir(testFolder()).filePath(QStringLiteral("Long.pdf"));
    QStringList args{QStringLiteral("--empty"), QStringLiteral("--pages")};
    // 150 copies of four pages make the 600 pages that the counts below rest on.
    for (int i = 0; i < 150; ++i)
        args << zvtest::fixturePath(QStringLiteral("text.pdf"));
    args << QStringLiteral("--") << big;
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), args), 0);
    ASSERT_TRUE(openInEditor(big));
    ZVPDFView* view = contents->primaryPDFView();
    ASSERT_EQ(view->document()->pageCount(), 600);

    // What the event loop sees of the document between its turns.
    std::vector<int> pageCounts;
    QTimer ticker;
    // An interval of zero fires whenever the event loop is otherwise idle, so the page count is
    // sampled again and again while work goes on in pieces.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { pageCounts.push_back(view->document()->pageCount()); });
    ticker.start();

    primaryGrid()->selectAll();
    editor()->copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    // The editor's own format has to be there as soon as Copy returns, so that a paste is possible
    // before the PDF is ready.
    EXPECT_EQ(copied->data(PagesEditor::kPageMimeType), "Zelvado");
    EXPECT_FALSE(copied->hasFormat(PagesEditor::kPDFMimeType)) << "made on a worker, not while Copy waits";
    // Asks the clipboard for its data each time instead of using `copied`, since the data may be
    // replaced when the worker finishes and the old pointer would then dangle.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QApplication::clipboard()->mimeData()->hasFormat(PagesEditor::kPDFMimeType); }, 60000));
    EXPECT_EQ(PDFDocument::documentWithData(QApplication::clipboard()->mimeData()->data(PagesEditor::kPDFMimeType))
                  ->pageCount(),
              600);

    const QStringList before = pageTitles(view);
    primaryGrid()->selectRows({0});
    // Drops the samples taken during the copy, so that those checked later come from the paste
    // alone.
    pageCounts.clear();
    editor()->paste();
    // Paste returns while it is still running. Nothing has turned the event loop yet, so the
    // document must still hold its 600 pages.
    EXPECT_TRUE(editor()->isPasting());
    EXPECT_EQ(view->document()->pageCount(), 600) << "nothing goes in while Paste waits";
    // Looked up before the event loop turns, so the progress window has to exist as soon as Paste
    // returns.
    auto* progress = primaryGrid()->window()->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    EXPECT_EQ(progress->accessibleName(), QStringLiteral("Pasting pages"));
    editor()->paste(); // a second paste while one runs is ignored
    // If the second paste had run as well, the document would end with 1800 pages, not the 1200
    // checked below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->isPasting(); }, 120000));
    // The event loop went on in the middle of the insertion, seeing some of the pages in.
    EXPECT_TRUE(
        std::any_of(pageCounts.begin(), pageCounts.end(), [](int count) { return count > 600 && count < 1200; }));
    drainEvents();
    EXPECT_EQ(view->document()->pageCount(), 1200);
    EXPECT_EQ(primaryGrid()->itemCount(), 1200);
    const std::vector<int> selected = primaryGrid()->selectedRows();
    ASSERT_EQ(selected.size(), 600u);
    // The paste went in after row 0, so the 600 copies take rows 1 to 600 and become the
    // selection.
    EXPECT_EQ(selected.front(), 1);
    EXPECT_EQ(selected.back(), 600);
    const QStringList after = pageTitles(view);
    EXPECT_EQ(after.mid(1, 600), before) << "the copies, after the first page";
    // Rows 601 to 1199 hold the 599 original pages that followed the first one, pushed down by the
    // copies.
    EXPECT_EQ(after.mid(601), before.mid(1));
    // The progress window must be gone from the window's children and not merely hidden, or each
    // long paste would leave one behind.
    EXPECT_EQ(primaryGrid()->window()->findChild<QProgressDialog*>(), nullptr);

    // One step undoes the whole paste.
    view->undoManager()->undo();
    drainEvents();
    EXPECT_EQ(view->document()->pageCount(), 600);
}

// Each operation on the selected pages, as the document, its undo, its redo and the saved file
// show it.
struct OperationCase {
    const char* name;
    // Rows to select before acting, in no required order: the delete case gives 4, 1, 2.
    std::vector<int> selection;
    // Gets the fixture as well as the editor because the import case has to set the files to
    // choose and needs the test folder.
    std::function<void(PagesEditorTest&, PDFPagesEditor*)> act;
    // The expected result as original page indices, with -1 for a page without text. Its length is
    // also the expected page count.
    std::vector<int> order;
    // Degrees for each page of the result, in the result's order, so it must be as long as
    // `order`.
    std::vector<int> rotation;
};

class OperationTable : public PageOperationsTest, public ::testing::WithParamInterface<OperationCase> {};

// Runs one case through four states: after the operation, after one undo, after one redo, and as
// saved. The save follows the redo, so the file must match the operation's result and not the
// original.
TEST_P(OperationTable, IsOneStepThatUndoesRedoesAndIsSaved)
{
    const OperationCase& c = GetParam();
    // Taken before the operation, because the document's count of page changes must have grown
    // afterwards; by how much is left open.
    const qint64 changesBefore = view()->zvDocument()->numberOfPageChanges();
    primaryGrid()->selectRows(c.selection);
    c.act(*this, editor());
    // Paste and import finish in later turns of the event loop. For the other operations the
    // condition already holds and the wait ends at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->isPasting(); }, 30000));
    drainEvents();
    EXPECT_EQ(pageTitles(view()), reordered(c.order));
    EXPECT_EQ(rotations(view()), c.rotation);
    EXPECT_GT(view()->zvDocument()->numberOfPageChanges(), changesBefore);
    EXPECT_EQ(primaryGrid()->itemCount(), int(c.order.size()));

    ASSERT_TRUE(undo()->canUndo());
    // A single undo has to bring back all titles and rotations, also where several pages were
    // moved, removed or added.
    undo()->undo();
    drainEvents();
    EXPECT_EQ(pageTitles(view()), kOriginal);
    EXPECT_EQ(rotations(view()), std::vector<int>(9, 0));
    EXPECT_EQ(primaryGrid()->itemCount(), 9);
    ASSERT_TRUE(undo()->canRedo());
    undo()->redo();
    drainEvents();
    EXPECT_EQ(pageTitles(view()), reordered(c.order));
    EXPECT_EQ(rotations(view()), c.rotation);

    ASSERT_TRUE(saveAndWait(view()));
    // From here the file on disk is read by other programs, so a fault that the editor's own
    // reading would hide can still show.
    EXPECT_TRUE(qpdfChecks(path));
    EXPECT_EQ(pageTitlesOfFile(path), reordered(c.order));
    EXPECT_EQ(rotationsOfFile(path), c.rotation);
}

std::vector<int> zeros(size_t n)
{
    return std::vector<int>(n, 0);
}

// Drop positions in these cases refer to the order before the move: the dragged pages go in front
// of the item that had that index, and keep their own order.
INSTANTIATE_TEST_SUITE_P(PagesEditor, OperationTable,
                         ::testing::Values(OperationCase{"rotate",
                                                         {1, 3},
                                                         [](PagesEditorTest&, PDFPagesEditor* e) { e->onRotate(); },
                                                         {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                         {0, 90, 0, 90, 0, 0, 0, 0, 0}},
                                           OperationCase{"rotateFourTimesComesBackToZero",
                                                         {2},
                                                         [](PagesEditorTest&, PDFPagesEditor* e) {
                                                             // Five quarter turns: 90, 180, 270, back to 0, then
                                                             // 90. The fifth leaves a rotation that can be told
                                                             // from no change at all. One undo gives 0 whether it
                                                             // takes back the last turn or all five, so this case
                                                             // does not settle how turns are grouped.
                                                             e->onRotate();
                                                             e->onRotate();
                                                             e->onRotate();
                                                             e->onRotate();
                                                             e->onRotate();
                                                         },
                                                         {0, 1, 2, 3, 4, 5, 6, 7, 8},
                                                         {0, 0, 90, 0, 0, 0, 0, 0, 0}},
                                           OperationCase{"delete",
                                                         {4, 1, 2},
                                                         [](PagesEditorTest&, PDFPagesEditor* e) { e->deletePages(); },
                                                         {0, 3, 5, 6, 7, 8},
                                                         zeros(6)},
                                           OperationCase{"dragOneBeforeItem4",
                                                         {1},
                                                         [](PagesEditorTest& t, PDFPagesEditor* e) {
                                                             auto* grid = e->primaryCollectionView();
                                                             std::unique_ptr<QMimeData> data(
                                                                 e->beginDrag(grid, grid->selectedRows()));
                                                             // Pages 0, 2 and 3 stay in front of item 4, so page
                                                             // 1 ends at index 3 and not 4: taking it out moves
                                                             // the pages after it up by one.
                                                             EXPECT_TRUE(grid->dropMimeData(data.get(), 4));
                                                             e->endDrag();
                                                         },
                                                         {0, 2, 3, 1, 4, 5, 6, 7, 8},
                                                         zeros(9)},
                                           OperationCase{"dragTwoBeforeItem1",
                                                         {3, 5},
                                                         [](PagesEditorTest&, PDFPagesEditor* e) {
                                                             auto* grid = e->primaryCollectionView();
                                                             std::unique_ptr<QMimeData> data(
                                                                 e->beginDrag(grid, grid->selectedRows()));
                                                             // The pages come from separate places and arrive
                                                             // side by side: page 0, then 3 and 5, then the rest
                                                             // from page 1 on.
                                                             EXPECT_TRUE(grid->dropMimeData(data.get(), 1));
                                                             e->endDrag();
                                                         },
                                                         {0, 3, 5, 1, 2, 4, 6, 7, 8},
                                                         zeros(9)},
                                           OperationCase{"dragFirstAndLastToTheMiddle",
                                                         {0, 8},
                                                         [](PagesEditorTest&, PDFPagesEditor* e) {
                                                             auto* grid = e->primaryCollectionView();
                                                             std::unique_ptr<QMimeData> data(
                                                                 e->beginDrag(grid, grid->selectedRows()));
                                                             // One dragged page comes from before the drop
                                                             // position and one from after it. Only the first
                                                             // shifts the target, so pages 1 and 2 lead and the
                                                             // pair lands at indices 2 and 3.
                                                             EXPECT_TRUE(grid->dropMimeData(data.get(), 3));
                                                             e->endDrag();
                                                         },
                                                         {1, 2, 0, 8, 3, 4, 5, 6, 7},
                                                         zeros(9)},
                                           OperationCase{"dropPastTheEndGoesToTheEnd",
                                                         {0},
                                                         [](PagesEditorTest&, PDFPagesEditor* e) {
                                                             auto* grid = e->primaryCollectionView();
                                                             std::unique_ptr<QMimeData> data(
                                                                 e->beginDrag(grid, grid->selectedRows()));
                                                             // Goes to the editor directly with a position far
                                                             // beyond the nine pages. It has to be taken as the
                                                             // end, which puts page 0 after page 8.
                                                             EXPECT_TRUE(e->acceptDrop(grid, data.get(), 40));
                                                             e->endDrag();
                                                         },
                                                         {1, 2, 3, 4, 5, 6, 7, 8, 0},
                                                         zeros(9)},
                                           OperationCase{"copyAndPasteAfterTheSelection",
                                                         {0, 2},
                                                         [](PagesEditorTest&, PDFPagesEditor* e) {
                                                             e->copy();
                                                             // The copies go in together after the last selected
                                                             // row, not each after its source: pages 0, 1, 2,
                                                             // then copies of 0 and 2, then page 3.
                                                             e->paste();
                                                         },
                                                         {0, 1, 2, 0, 2, 3, 4, 5, 6, 7, 8},
                                                         zeros(11)},
                                           OperationCase{
                                               "importAPDFFileAndAnImage",
                                               {8},
                                               [](PagesEditorTest& t, PDFPagesEditor* e) {
                                                   // The same file twice, then an image: pages in file order at the end.
                                                   const QString copy =
                                                       QDir(t.testFolder()).filePath(QStringLiteral("other.pdf"));
                                                   // Imports a separate copy, so the source is not the
                                                   // very file that is open in the editor.
                                                   zvtest::copyFixture(
                                                       zvtest::corpusPath(QStringLiteral("pdfjs-nested_outline.pdf")),
                                                       copy);
                                                   // The order of this list is the order of the pages:
                                                   // nine from the PDF, then one for the image. With
                                                   // the last row selected they follow the original
                                                   // nine, making 19.
                                                   t.filesToChoose = {
                                                       QUrl::fromLocalFile(copy),
                                                       QUrl::fromLocalFile(zvtest::fixturePath("image.tiff"))};
                                                   e->onAddPagesWithPDF();
                                               },
                                               {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, -1},
                                               zeros(19)}),
                         [](const ::testing::TestParamInfo<OperationCase>& info) {
                             // GoogleTest builds the test's name from this, so each case needs a
                             // unique name of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
