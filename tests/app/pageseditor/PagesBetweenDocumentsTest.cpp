// Pages going between documents and files: copy and paste and drags between the two grids of a
// split tab (annotations travel with the pages), extracting and dragging pages out as a new PDF
// file, and the inputs the editor must refuse without a change.

#include "PagesEditorTestSupport.h"

#include "QpdfObjects.h"
#include "TestSupport.h"
#include "desktop/FileBackedMimeData.h"
#include "foundation/FileNames.h"
#include "foundation/UndoManager.h"
#include "pageseditor/PDFCollectionView.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pageseditor/PagesEditorConstants.h"
#include "document/ZVDocument.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace shelltest;
using namespace pagestest;

namespace {

// Every test here starts with a nine-page copy of a PDF open in the first pane of the pages
// editor; tests that need a second document call openSecond(), which shows a fourteen-page one in
// the other grid. Edits go through the editor or a grid, and drainEvents() lets queued work finish
// before the page counts, titles and selection are read. Checks of the files on disk follow a
// save, since edits stay in the open document until then.
class PagesBetweenDocumentsTest : public PagesEditorTest {
protected:
    void SetUp() override
    {
        PagesEditorTest::SetUp();
        path = corpusCopy(QStringLiteral("pdfjs-nested_outline.pdf"), QStringLiteral("Outline Notes.pdf"));
        // A fatal failure in SetUp() keeps the test body from running, so the tests may use
        // editor() and first() without checking them again.
        ASSERT_TRUE(openInEditor(path));
        ASSERT_TRUE(editor());
    }
    void openSecond()
    {
        secondPath = corpusCopy(QStringLiteral("pdfjs-comments.pdf"), QStringLiteral("comments.pdf"));
        showSecond(secondPath);
        ASSERT_TRUE(secondaryGrid()->isVisible());
        ASSERT_EQ(secondaryGrid()->itemCount(), 14);
    }
    // copy() and paste() take no grid argument and work on the selected collection view, so a test
    // with two grids must call this before either one. It calls the editor's focus handler
    // directly, which spares the test from needing an active window.
    void focus(PDFCollectionView* grid)
    {
        editor()->collectionViewDidBecomeFirstResponder(grid);
        ASSERT_EQ(editor()->selectedCollectionView(), grid);
    }
    // The first page of the second file with annotations other than pop-ups, and how many.
    std::pair<int, int> annotatedPage() const
    {
        // Reads the file on disk, not the open document, so call it after openSecond() has set
        // secondPath. The bound of 14 matches the page count asserted there.
        for (int page = 0; page < 14; ++page)
            if (int count = annotationCountOfFile(secondPath, page); count > 0)
                return {page, count};
        // No page qualified. A caller must check for -1 before using the value as a row.
        return {-1, 0};
    }
    ZVPDFView* first() const { return contents->primaryPDFView(); }
    ZVPDFView* second() const { return contents->secondaryPDFView(); }

    QString path;
    QString secondPath;
};

TEST_F(PagesBetweenDocumentsTest, CopiedPagesPasteIntoTheOtherDocumentWithTheirAnnotations)
{
    openSecond();
    // Taken from the data rather than written in as a number, so the comparison with the pasted
    // page's count further down can't pass with zero on both sides.
    const auto [annotated, count] = annotatedPage();
    ASSERT_GE(annotated, 0);
    focus(secondaryGrid());
    secondaryGrid()->selectRows({annotated});
    editor()->copy();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(clipboard);
    // A fixed marker, the same for one copied page or two. It says that the editor has pages to
    // paste but doesn't carry them.
    EXPECT_EQ(clipboard->data(PagesEditor::kPageMimeType), "Zelvado");
    // The pages also go out as a PDF of their own, for other programs, once it is made.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QApplication::clipboard()->mimeData()->hasFormat(PagesEditor::kPDFMimeType); }, 30000));
    // Fetched again because the clipboard may have been given new data while the PDF was being
    // made, which would leave the earlier pointer dangling. The marker must still be there beside
    // the PDF.
    clipboard = QApplication::clipboard()->mimeData();
    EXPECT_EQ(clipboard->data(PagesEditor::kPageMimeType), "Zelvado");
    EXPECT_EQ(PDFDocument::documentWithData(clipboard->data(PagesEditor::kPDFMimeType))->pageCount(), 1);

    focus(primaryGrid());
    // Pasted pages go in after the selected one: with row 0 selected the copy lands at row 1, the
    // count goes from 9 to 10, and the selection moves to the new page.
    primaryGrid()->selectRows({0});
    editor()->paste();
    // paste() can return before the pages are in, so the counts mean nothing until isPasting()
    // turns false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->isPasting(); }, 30000));
    drainEvents();
    EXPECT_EQ(first()->document()->pageCount(), 10);
    EXPECT_EQ(primaryGrid()->selectedRows(), std::vector<int>{1});
    EXPECT_EQ(second()->document()->pageCount(), 14);
    ASSERT_TRUE(saveAndWait(first()));
    EXPECT_TRUE(qpdfChecks(path));
    EXPECT_EQ(pageTitlesOfFile(path).size(), 10);
    // Page 1 counted from zero is the pasted page. Its annotations must have been written to the
    // file, not just shown in the open document.
    EXPECT_EQ(annotationCountOfFile(path, 1), count);

    // Saving doesn't clear the undo history: the paste is still one step that can be taken back.
    first()->undoManager()->undo();
    drainEvents();
    EXPECT_EQ(first()->document()->pageCount(), 9);
}

// The pages' PDF waits for other programs in a temporary file; where none can be written, they
// are still offered, from memory.
TEST_F(PagesBetweenDocumentsTest, CopiedPagesAreOfferedFromMemoryWhereNoFileCanBeWritten)
{
    openSecond();
    // Qt takes its temporary folder from TMPDIR on Unix, and this one doesn't exist. The variable
    // must be set before copy(), and the object needs a name so that it lives until the test ends;
    // an unnamed one would be destroyed at once.
    const zvtest::ScopedEnvironmentVariable missing(
        "TMPDIR", QFile::encodeName(QDir(testFolder()).filePath(QStringLiteral("missing"))));
    focus(secondaryGrid());
    secondaryGrid()->selectRows({0, 1});
    editor()->copy();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QApplication::clipboard()->mimeData()->hasFormat(PagesEditor::kPDFMimeType); }, 30000));
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    // The cast gives null when the clipboard data isn't the file-backed kind, which shows that the
    // fallback was taken. The two checks after it show that the content is complete all the same.
    EXPECT_FALSE(dynamic_cast<const FileBackedMimeData*>(clipboard));
    EXPECT_EQ(clipboard->data(PagesEditor::kPageMimeType), "Zelvado");
    EXPECT_EQ(PDFDocument::documentWithData(clipboard->data(PagesEditor::kPDFMimeType))->pageCount(), 2);
}

TEST_F(PagesBetweenDocumentsTest, PagesDraggedToTheOtherGridMoveThereInOneStep)
{
    openSecond();
    const QStringList firstTitles = pageTitles(first());
    primaryGrid()->selectRows({0, 2});
    // The caller owns the returned data. It has to outlive the drop, and endDrag() comes after the
    // drop to close what beginDrag() opened.
    std::unique_ptr<QMimeData> data(editor()->beginDrag(primaryGrid(), primaryGrid()->selectedRows()));
    EXPECT_TRUE(editor()->canAcceptDrop(secondaryGrid(), data.get()));
    EXPECT_TRUE(secondaryGrid()->dropMimeData(data.get(), 1));
    editor()->endDrag();
    drainEvents();
    // Unlike a paste, this drop moves the pages: 9 - 2 = 7 remain and 14 + 2 = 16 arrive. Rows 0
    // and 2 weren't adjacent, yet they land side by side at rows 1 and 2, in their old order.
    EXPECT_EQ(first()->document()->pageCount(), 7);
    EXPECT_EQ(second()->document()->pageCount(), 16);
    const QStringList secondTitles = pageTitles(second());
    EXPECT_EQ(secondTitles.at(1), firstTitles.at(0));
    EXPECT_EQ(secondTitles.at(2), firstTitles.at(2));
    EXPECT_EQ(secondaryGrid()->selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(primaryGrid()->itemCount(), 7);
    // The first document lost its pages by a step of the second's: an edit of its own, undone,
    // leaves it changed.
    first()->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(10, 10, 20, 20)),
                           first()->document()->pageAtIndex(0));
    drainEvents();
    first()->undoManager()->undo();
    drainEvents();
    EXPECT_GT(first()->zvDocument()->numberOfChanges(), 0);

    ASSERT_TRUE(saveAndWait(first()));
    ASSERT_TRUE(saveAndWait(second()));
    EXPECT_EQ(pageTitlesOfFile(path).size(), 7);
    EXPECT_EQ(pageTitlesOfFile(secondPath).size(), 16);
    EXPECT_TRUE(qpdfChecks(secondPath));

    // The step belongs to the grid the pages were dropped on, and undoes both documents.
    second()->undoManager()->undo();
    // Both files have been saved by now, so this also shows that a step across two documents can
    // be undone after a save.
    drainEvents();
    EXPECT_EQ(pageTitles(first()), firstTitles);
    EXPECT_EQ(second()->document()->pageCount(), 14);
    second()->undoManager()->redo();
    drainEvents();
    EXPECT_EQ(first()->document()->pageCount(), 7);
    EXPECT_EQ(pageTitles(second()).at(2), firstTitles.at(2));
}

TEST_F(PagesBetweenDocumentsTest, FilesDroppedFromTheFileManagerGoInAtTheDropInTheirOrder)
{
    const QString other = QDir(folder()).filePath(QStringLiteral("two.pdf"));
    ASSERT_FALSE(zvtest::copyFixture(zvtest::corpusPath(QStringLiteral("pdfjs-extract_link.pdf")), other).isEmpty());
    QMimeData data;
    // The image comes first on purpose: the pages must go in as the list has them, not sorted by
    // kind or name.
    data.setUrls({QUrl::fromLocalFile(zvtest::fixturePath(QStringLiteral("image.tiff"))), QUrl::fromLocalFile(other)});
    // Dropped from outside onto the left half of the third page, as the file manager does.
    QWidget* viewport = primaryGrid()->viewport();
    // Left of the centre means before that page, so the insertion row is 2. A point right of the
    // centre would give row 3.
    const QPoint at = primaryGrid()->visualRect(primaryGrid()->model()->index(2, 0)).center() - QPoint(30, 0);
    // The grid reads its pages once for the whole drop, not once per page.
    QSignalSpy resets(primaryGrid()->model(), &QAbstractItemModel::modelReset);
    // The events are sent to the viewport, since that is the widget under the pointer in a
    // scrolling view. The enter comes before the drop, as in a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    drainEvents();
    EXPECT_EQ(resets.count(), 1);
    const QStringList titles = pageTitles(first());
    // 9 + 3 = 12: the image gives one page without a title at row 2, the PDF gives two at rows 3
    // and 4, and the former third page, "Motivation", moves from row 2 to row 5.
    ASSERT_EQ(titles.size(), 12);
    EXPECT_EQ(titles.at(2), QString());
    EXPECT_EQ(titles.at(3), QStringLiteral("Hello"));
    EXPECT_EQ(titles.at(5), QStringLiteral("Motivation"));
    EXPECT_EQ(primaryGrid()->selectedRows(), (std::vector<int>{2, 3, 4}));
    first()->undoManager()->undo();
    drainEvents();
    EXPECT_EQ(first()->document()->pageCount(), 9);
}

// The drop row and the line drawn for it are checked together at points on, between and around the
// pages. All positions come from the grid's own layout, so the test doesn't depend on a certain
// window width or number of columns.
TEST_F(PagesBetweenDocumentsTest, ADropOffThePagesGoesToTheNearestPlaceWhereTheLineShowsIt)
{
    PDFCollectionView* grid = primaryGrid();
    const int count = grid->itemCount();
    auto rect = [grid](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
    // The pages of the first row of the grid.
    int perLine = 1;
    while (perLine < count && rect(perLine).top() == rect(0).top())
        ++perLine;
    ASSERT_LT(perLine, count) << "the test needs two rows of pages";
    // With two pages in a row, a drop after the second would already be the start of the next row,
    // and the cases around page 1 would no longer test a gap inside a row.
    ASSERT_GE(perLine, 3);
    const int lastLine = rect(count - 1).top();

    struct Case {
        const char* name;
        QPoint at;
        int row;
    };
    // The row is an insertion index, so it runs from 0 to count inclusive. With four pages in a
    // row, a point past the last page of the first row gives 4, and a point right of the centre of
    // the next row's second page (row 5) gives 6.
    const std::vector<Case> cases = {
        {"on a page's left half", rect(1).center() - QPoint(20, 0), 1},
        {"on a page's right half", rect(1).center() + QPoint(20, 0), 2},
        {"in the gap under the second page, to its left", QPoint(rect(1).center().x() - 20, rect(1).bottom() + 3), 1},
        {"in the gap under the second page, to its right", QPoint(rect(1).center().x() + 20, rect(1).bottom() + 3), 2},
        {"in the gap over the next row's second page",
         QPoint(rect(perLine + 1).center().x() + 20, rect(perLine + 1).top() - 3), perLine + 2},
        {"beside the first row, past its last page", QPoint(rect(perLine - 1).right() + 6, rect(0).center().y()),
         perLine},
        {"before the first page of the first row", QPoint(rect(0).left() - 3, rect(0).center().y()), 0},
        {"under the last page", QPoint(rect(count - 1).center().x() + 5, lastLine + rect(0).height() + 8), count},
    };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(zvtest::fixturePath(QStringLiteral("image.tiff")))});
    QWidget* viewport = grid->viewport();
    // One enter event serves all the cases; the moves that follow belong to the same drag.
    QDragEnterEvent enter(rect(0).center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    ASSERT_TRUE(enter.isAccepted());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid->dropRowAt(c.at), c.row);
        // The line stands in the gap between the page before the drop and the one after it.
        QDragMoveEvent move(c.at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_TRUE(move.isAccepted());
        const QRect line = grid->dropIndicatorLine();
        ASSERT_FALSE(line.isEmpty());
        // True when the line's centre is within 6 pixels of the given page edge and the line meets
        // the page's rectangle widened by 10 pixels on both sides. The second part rejects a line
        // at the right x but in another row of the grid.
        const auto beside = [&](int row, int edge) {
            return std::abs(line.center().x() - edge) <= 6 && line.intersects(rect(row).adjusted(-10, 0, 10, 0));
        };
        // The same insertion row can be shown in two places when it falls at a line break: left of
        // the page after it, or right of the page before it. Either is accepted here. The guards
        // on c.row skip the neighbour that doesn't exist at row 0 and at count.
        EXPECT_TRUE((c.row < count && beside(c.row, rect(c.row).left()))
                    || (c.row > 0 && beside(c.row - 1, rect(c.row - 1).right())))
            << line.x() << "," << line.y();
        // Where the pointer is, not at the start of the next row.
        EXPECT_LE(std::abs(line.center().y() - c.at.y()), rect(0).height()) << line.y();
    }
    // Leaving without a drop must take the line away, or it would stay on the grid after the drag
    // has gone elsewhere.
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    EXPECT_TRUE(grid->dropIndicatorLine().isEmpty());
}

TEST_F(PagesBetweenDocumentsTest, ExtractAndDragOutWriteExactlyTheChosenPages)
{
    // Selected out of order on purpose. The proposed name and the pages written both follow
    // document order: rows 3 and 0 give "0,3", counted from zero, and the titles "Introduction"
    // and then "Main Content".
    primaryGrid()->selectRows({3, 0});
    EXPECT_EQ(editor()->fileNameFor(primaryGrid(), {5, 1}), QStringLiteral("Outline Notes-1,5.pdf"));
    // Pages of no file get a unique name that still says what they are.
    const QString unnamed = editor()->fileNameFor(nullptr, {0});
    EXPECT_EQ(unnamed.size(), 40);
    EXPECT_TRUE(unnamed.endsWith(QStringLiteral(".pdf")));
    // Stands for the user's choice of where to save, so it has to be set before onExtract() runs.
    saveURL = QUrl::fromLocalFile(QDir(folder()).filePath(QStringLiteral("extract.pdf")));
    editor()->onExtract();
    EXPECT_EQ(proposedName, QStringLiteral("Outline Notes-0,3.pdf"));
    // Beside the file the pages come from, not in the home folder.
    EXPECT_EQ(proposedFolder, QFileInfo(first()->document()->documentURL().toLocalFile()).absolutePath());
    EXPECT_NE(proposedFolder, QDir::homePath());
    EXPECT_TRUE(qpdfChecks(saveURL.toLocalFile()));
    EXPECT_EQ(pageTitlesOfFile(saveURL.toLocalFile()), (QStringList{"Introduction", "Main Content"}));
    EXPECT_EQ(revealed, QList<QUrl>{saveURL});
    // The document is left as it was.
    EXPECT_EQ(first()->document()->pageCount(), 9);

    // Into a folder whose name is not UTF-8, under the folder's own bytes.
    const QByteArray oddFolder = FileNames::bytesFromFileName(folder()) + "/out \xff\xfe";
    // Made with the system call and raw bytes, because the bytes 0xff and 0xfe can't occur in
    // valid UTF-8 and an ordinary text conversion could alter the name.
    ASSERT_EQ(::mkdir(oddFolder.constData(), 0700), 0);
    saveURL = FileNames::fileURLFromPath(FileNames::fileNameFromBytes(oddFolder + "/extract.pdf"));
    editor()->onExtract();
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(u'\n'));
    const QByteArray plainName = FileNames::bytesFromFileName(folder()) + "/extract-read-back.pdf";
    // A hard link gives the extracted file a plain name for the helpers that read it back. It
    // succeeds only if the file really is under the folder's exact bytes, and both names must be
    // on one file system, which they are inside folder().
    ASSERT_EQ(::link((oddFolder + "/extract.pdf").constData(), plainName.constData()), 0);
    EXPECT_TRUE(qpdfChecks(FileNames::fileNameFromBytes(plainName)));
    EXPECT_EQ(pageTitlesOfFile(FileNames::fileNameFromBytes(plainName)), (QStringList{"Introduction", "Main Content"}));

    primaryGrid()->selectRows({1, 7});
    std::unique_ptr<QMimeData> data(editor()->beginDrag(primaryGrid(), primaryGrid()->selectedRows()));
    // Two pages make one file. It is already written when beginDrag() returns, so a receiving
    // program can read it straight away.
    ASSERT_EQ(data->urls().size(), 1);
    const QString dragged = data->urls().first().toLocalFile();
    EXPECT_TRUE(qpdfChecks(dragged));
    EXPECT_EQ(pageTitlesOfFile(dragged), (QStringList{"Background", "Summary"}));
    editor()->endDrag();
    // The dragged file lasts only as long as the drag, so whatever reads it must do so before
    // endDrag(). The pages dragged out are copies: the document still has its nine.
    EXPECT_FALSE(QFile::exists(dragged));
    EXPECT_EQ(first()->document()->pageCount(), 9);
}

// Inputs the editor refuses: nothing changes, and the user hears why where it matters.
struct RefusalCase {
    // Also used as the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Gets the fixture too, so that a case can set the answers the user would give, such as
    // confirmAnswer or saveURL, before it calls the editor.
    std::function<void(PagesBetweenDocumentsTest&, PDFPagesEditor*)> act;
    // How many times the user is asked to confirm, whatever the answer.
    int confirmations;
    // How many messages tell the user that something was refused or failed.
    int reports;
};

class Refusals : public PagesBetweenDocumentsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, LeaveTheDocumentAsItWas)
{
    const QStringList before = pageTitles(first());
    GetParam().act(*this, editor());
    // Returns at once for the cases that paste nothing. For the others it keeps a late change from
    // slipping past the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor()->isPasting(); }, 30000));
    drainEvents();
    EXPECT_EQ(pageTitles(first()), before);
    // Unchanged titles aren't enough: a refused action must not leave an empty step in the undo
    // history either.
    EXPECT_FALSE(first()->undoManager()->canUndo());
    EXPECT_EQ(confirmations, GetParam().confirmations);
    EXPECT_EQ(reports.size(), GetParam().reports);
}

// Fills the data before handing it over, because the clipboard owns it from then on. The returned
// pointer is good only until the clipboard's content is replaced.
QMimeData* clipboardWith(const std::function<void(QMimeData*)>& fill)
{
    auto* data = new QMimeData;
    fill(data);
    QApplication::clipboard()->setMimeData(data);
    return data;
}

// The two numbers that close each case are the expected confirmations and reports. Deleting all
// pages gives 0 and 1, since it is refused with a message before any question; a cancelled delete
// gives 1 and 0, since the user already knows why nothing happened.
INSTANTIATE_TEST_SUITE_P(
    PagesEditor, Refusals,
    ::testing::Values(RefusalCase{"deleteWithNothingSelected",
                                  [](auto&, PDFPagesEditor* e) {
                                      e->primaryCollectionView()->selectRows({});
                                      e->deletePages();
                                  },
                                  0, 0},
                      RefusalCase{"deleteEveryPage",
                                  [](auto&, PDFPagesEditor* e) {
                                      e->primaryCollectionView()->selectAll();
                                      e->deletePages();
                                  },
                                  0, 1},
                      RefusalCase{"deleteCancelled",
                                  [](auto& t, PDFPagesEditor* e) {
                                      t.confirmAnswer = false;
                                      e->primaryCollectionView()->selectRows({1});
                                      e->deletePages();
                                  },
                                  1, 0},
                      RefusalCase{"pasteOfDamagedPDFBytes",
                                  [](auto&, PDFPagesEditor* e) {
                                      e->primaryCollectionView()->selectRows({});
                                      e->copy(); // an empty page clipboard
                                      clipboardWith([](QMimeData* d) {
                                          // Starts like a PDF and is offered under the PDF type,
                                          // but breaks off in its first object, so the failure
                                          // comes when the bytes are read as a document.
                                          d->setData(PagesEditor::kPDFMimeType,
                                                     QByteArray("%PDF-1.7\n1 0 obj << /Type /Pages >>"));
                                      });
                                      e->paste();
                                  },
                                  0, 0},
                      RefusalCase{"pasteOfRemoteAndTextFiles",
                                  [](auto& t, PDFPagesEditor* e) {
                                      e->primaryCollectionView()->selectRows({});
                                      e->copy();
                                      const QString text = QDir(t.testFolder()).filePath(QStringLiteral("notes.txt"));
                                      QFile file(text);
                                      file.open(QIODevice::WriteOnly);
                                      file.write("not a PDF");
                                      file.close();
                                      clipboardWith([text](QMimeData* d) {
                                          // Three addresses, unusable for different reasons: one
                                          // isn't local, one is a local file that holds no PDF,
                                          // and one names a file that doesn't exist.
                                          d->setUrls({QUrl(QStringLiteral("https://example.org/a.pdf")),
                                                      QUrl::fromLocalFile(text),
                                                      QUrl::fromLocalFile(QStringLiteral("/nonexistent/b.pdf"))});
                                      });
                                      EXPECT_FALSE(e->canPaste());
                                      // Called even though canPaste() said no: paste() must refuse
                                      // by itself, without relying on its caller to ask first.
                                      e->paste();
                                  },
                                  0, 0},
                      RefusalCase{"dropOfATextFile",
                                  [](auto& t, PDFPagesEditor* e) {
                                      // The name ends in .pdf but the content is plain text, so a
                                      // check of the suffix alone would let it through.
                                      const QString text = QDir(t.testFolder()).filePath(QStringLiteral("notes.pdf"));
                                      QFile file(text);
                                      file.open(QIODevice::WriteOnly);
                                      file.write("plain words under a PDF name");
                                      file.close();
                                      QMimeData data;
                                      data.setUrls({QUrl::fromLocalFile(text)});
                                      EXPECT_FALSE(e->canAcceptDrop(e->primaryCollectionView(), &data));
                                      // The drop is tried despite the refusal just before it,
                                      // since the grid must turn it down by itself as well.
                                      EXPECT_FALSE(e->primaryCollectionView()->dropMimeData(&data, 0));
                                  },
                                  0, 0},
                      RefusalCase{"extractIntoAMissingFolder",
                                  [](auto& t, PDFPagesEditor* e) {
                                      e->primaryCollectionView()->selectRows({0});
                                      t.saveURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent-folder/x.pdf"));
                                      e->onExtract();
                                      // No file was written, so there is none to show to the user;
                                      // the one report expected for this case tells of the failure
                                      // instead.
                                      EXPECT_TRUE(t.revealed.isEmpty());
                                  },
                                  0, 1}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
