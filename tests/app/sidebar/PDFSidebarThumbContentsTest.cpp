#include "SidebarTestSupport.h"

#include "PdfAssembly.h"
#include "TestSupport.h"
#include "VQNotificationCenter.h"
#include "controls/ZVTableView.h"
#include "document/ZVDocument.h"
#include "edits/ZVPageEdits.h"
#include "engine/YPDFViewNotifications.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFSidebarThumbContents.h"
#include "sidebar/PDFThumbnailRenderer.h"

#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace sidebartest;

namespace {

class PDFSidebarThumbContentsTest : public SidebarTest {
protected:
    PDFSidebarThumbContents* thumbs() const
    {
        return static_cast<PDFSidebarThumbContents*>(sidebar()->tabContents(PDFSidebarController::thumbnails));
    }
    ZVTableView* table() const { return thumbs()->tableView(); }
    ZVPDFView* view() const { return contents->primaryPDFView(); }

    void waitForThumbnails()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents();
                return thumbs()->renderer()->isIdle();
            },
            20000));
        QCoreApplication::processEvents();
    }

    // The thumbnail the row would paint now, and whether it shows the page as it is.
    QImage thumbnailOfRow(int row, bool* current)
    {
        return thumbs()->renderer()->thumbnail(thumbs()->pageAtRow(row), view()->displayBox(),
                                               PDFSidebarThumbContents::thumbnailSize,
                                               table()->viewport()->devicePixelRatioF(), current);
    }

    QList<int> changedRows(const QSignalSpy& spy) const
    {
        QList<int> rows;
        for (const auto& arguments : spy)
            rows << arguments.at(0).toModelIndex().row();
        return rows;
    }

    // The (first, last) rows of each insertion or removal the spy heard.
    static QList<QPair<int, int>> rowRanges(const QSignalSpy& spy)
    {
        QList<QPair<int, int>> ranges;
        for (const auto& arguments : spy)
            ranges << qMakePair(arguments.at(1).toInt(), arguments.at(2).toInt());
        return ranges;
    }

    // A document of `count` Letter pages, each with its number written on it, opened in the tab.
    void openPages(int count)
    {
        std::vector<QByteArray> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>", {}, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
        QByteArray kids;
        for (int i = 0; i < count; ++i) {
            const QByteArray text = "BT /F1 96 Tf 200 400 Td (" + QByteArray::number(i + 1) + ") Tj ET";
            const int page = int(objects.size()) + 1;
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
                              ">> >> /Contents "
                              + QByteArray::number(page + 1) + " 0 R >>");
            objects.push_back("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
            kids += QByteArray::number(page) + " 0 R ";
        }
        objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>";
        const QString path = m_dir->filePath(QStringLiteral("pages.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zvtest::assemblePDF(objects));
        file.close();
        openTab(path);
        ASSERT_EQ(table()->numberOfRows(), count);
    }

    int firstRowOnScreen() const { return table()->indexAt(QPoint(1, 0)).row(); }
    int lastRowOnScreen() const { return table()->indexAt(QPoint(1, table()->viewport()->height() - 1)).row(); }
    // How far the top row reaches above the list.
    int topRowOffset() const { return -table()->visualRect(table()->rowIndex(firstRowOnScreen())).top(); }

    // A square added to the page through the view, as the annotation tools add one.
    void addSquare(const std::shared_ptr<PDFPage>& page, int n)
    {
        ASSERT_TRUE(view()->addAnnotationWithType(QStringLiteral("Square"), page, QRectF(50 + 10 * n, 50, 30, 30)));
    }
};

TEST_F(PDFSidebarThumbContentsTest, OneRowPerPageNumberedFromOneWhateverTheLabels)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("labels.pdf")), QStringLiteral("labels.pdf")));
    ASSERT_EQ(table()->numberOfRows(), view()->document()->pageCount());
    EXPECT_EQ(sidebar()->titleTextField()->text(), QStringLiteral("Thumbnails"));
    for (int row = 0; row < table()->numberOfRows(); ++row)
        EXPECT_EQ(table()->rowIndex(row).data().toString(), QString::number(row + 1));
    EXPECT_EQ(table()->visualRect(table()->rowIndex(0)).height(), table()->rowHeight());
    EXPECT_LE(table()->rowHeight(), PDFSidebarThumbContents::maxRowHeight);
    EXPECT_GT(table()->rowHeight(), PDFSidebarThumbContents::rowExtraHeight);
}

TEST_F(PDFSidebarThumbContentsTest, ClicksAndKeysMoveTheViewAndTheViewMovesOnlyTheSelection)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("labels.pdf")), QStringLiteral("labels.pdf")));
    EXPECT_EQ(table()->selectedRow(), view()->currentPageIndex());

    clickRow(table(), 4);
    EXPECT_EQ(view()->currentPageIndex(), 4);
    EXPECT_EQ(table()->selectedRow(), 4);

    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_EQ(view()->currentPageIndex(), 5);
    EXPECT_EQ(table()->selectedRow(), 5);

    // The view going elsewhere selects the row and sends the view nowhere else.
    int pageChanges = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(PDFViewPageChangedNotification), view(), [&](const Notification&) { ++pageChanges; });
    view()->goToPage(view()->document()->pageAtIndex(1));
    EXPECT_EQ(table()->selectedRow(), 1);
    EXPECT_EQ(view()->currentPageIndex(), 1);
    EXPECT_EQ(pageChanges, 1);

    // Clicking the selected row again after scrolling the view away goes back to it.
    view()->goToPage(view()->document()->pageAtIndex(3));
    table()->selectRowIndexes({1}, false);
    clickRow(table(), 1);
    EXPECT_EQ(view()->currentPageIndex(), 1);
}

TEST_F(PDFSidebarThumbContentsTest, AHiddenTabLetsTheSelectionBeAndCatchesUpWhenShown)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("labels.pdf")), QStringLiteral("labels.pdf")));
    contents->setSidebarMode(PDFSidebarMode::bookmarks);
    view()->goToPage(view()->document()->pageAtIndex(6));
    EXPECT_NE(table()->selectedRow(), 6);
    contents->setSidebarMode(PDFSidebarMode::thumbnails);
    EXPECT_EQ(table()->selectedRow(), 6);
    EXPECT_EQ(view()->currentPageIndex(), 6);
}

TEST_F(PDFSidebarThumbContentsTest, AnnotationAndBookmarkChangesRedrawTheirRowOnly)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")));
    QSignalSpy rowChanges(table()->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(table()->model(), &QAbstractItemModel::modelReset);

    const auto page = view()->document()->pageAtIndex(2);
    for (const char* name : {kPDFViewAnnotationDidAddNotification, kPDFViewAnnotationDidChangeNotification,
                             kPDFViewAnnotationDidRemoveNotification})
        VQNotificationCenter::post(QString::fromLatin1(name), view(),
                                   {{QStringLiteral("Page"), QVariant::fromValue(page)}});
    // Without a page, or with something else under its key, nothing is redrawn.
    VQNotificationCenter::post(QString::fromLatin1(kPDFViewAnnotationDidChangeNotification), view(),
                               {{QStringLiteral("Page"), 3}});
    EXPECT_EQ(changedRows(rowChanges), (QList<int>{2, 2, 2}));
    EXPECT_EQ(resets.size(), 0);

    rowChanges.clear();
    ASSERT_TRUE(document()->addBookmarkWith(page, QStringLiteral("Third")));
    EXPECT_EQ(changedRows(rowChanges), QList<int>{2});
    // The page counter moved too, but no page came or went: the list was not read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(table()->numberOfRows(), 4);
}

// A page step inserts or removes rows where the pages changed, once a step however many pages it
// moves, and the list goes on showing the pages it showed, with the view's page selected: reading
// the whole list again lays out a row per page of the document and loses the list's place.
TEST_F(PDFSidebarThumbContentsTest, PagesComingAndGoingInsertAndRemoveRowsKeepingTheListsPlace)
{
    openPages(60);
    waitForThumbnails();
    const int rowHeight = table()->rowHeight();
    table()->verticalScrollBar()->setValue(30 * rowHeight + 7);
    view()->goToPage(view()->document()->pageAtIndex(31));
    waitForThumbnails();
    ASSERT_EQ(firstRowOnScreen(), 30);
    ASSERT_EQ(table()->selectedRow(), 31);
    const auto top = thumbs()->pageAtRow(30);
    const auto shownPage = view()->currentPage();

    QAbstractItemModel* model = table()->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    const auto document = view()->document();
    UndoManager* undo = view()->undoManager();

    struct Step {
        const char* what;
        std::function<void()> edit;
        QList<QPair<int, int>> inserted, removed;
        int topRow;
    };
    const std::vector<Step> steps = {
        {"one page above the list removed",
         [&] { ZVPageEdits::removePages(document, undo, {4}, "Delete"); },
         {},
         {{4, 4}},
         29},
        {"and put back", [&] { undo->undo(); }, {{4, 4}}, {}, 30},
        {"five pages above removed in one step",
         [&] {
             ZVPageEdits::removePages(document, undo, {2, 3, 10, 11, 12}, "Delete");
         },
         {},
         {{2, 6}},
         25},
        {"and put back in one step", [&] { undo->undo(); }, {{2, 6}}, {}, 30},
        {"a page below the list removed",
         [&] { ZVPageEdits::removePages(document, undo, {50}, "Delete"); },
         {},
         {{50, 50}},
         30},
        {"and put back", [&] { undo->undo(); }, {{50, 50}}, {}, 30},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        inserted.clear();
        removed.clear();
        step.edit();
        // The rows follow at once: the view may be sent to a page right after the step.
        EXPECT_EQ(table()->numberOfRows(), document->pageCount());
        EXPECT_EQ(rowRanges(inserted), step.inserted);
        EXPECT_EQ(rowRanges(removed), step.removed);
        QCoreApplication::processEvents();
        EXPECT_EQ(resets.size(), 0);
        EXPECT_EQ(firstRowOnScreen(), step.topRow);
        EXPECT_EQ(thumbs()->pageAtRow(firstRowOnScreen()), top);
        EXPECT_EQ(topRowOffset(), 7);
        EXPECT_EQ(view()->currentPage(), shownPage);
        EXPECT_EQ(table()->selectedRow(), shownPage->pageIndex());
        for (int row = 0; row < table()->numberOfRows(); row += 7)
            EXPECT_EQ(table()->rowIndex(row).data().toString(), QString::number(row + 1));
    }
}

// The pages editor takes away the page the view shows, or moves it: the view shows the page that
// took its place (the one before it when it was the last), where it was, or follows the page
// moved within its document; the list then selects that page. Rows leaving under the list's
// selection once sent the view one page too far.
TEST_F(PDFSidebarThumbContentsTest, TheShownPageTakenAwayOrMovedLeavesTheViewOnThePageInItsPlace)
{
    openPages(6);
    const auto document = view()->document();
    UndoManager* undo = view()->undoManager();
    PDFError error;
    const auto other = PDFDocument::documentWithFile(
        copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("other.pdf")), &error);
    ASSERT_TRUE(other) << error.message.toStdString();

    struct Case {
        const char* what;
        int shown;
        std::function<void()> edit;
        int expectedBefore; // where the page expected to show was before the edit
    };
    const std::vector<Case> cases = {
        {"deleted", 2, [&] { ZVPageEdits::removePages(document, undo, {2}, "Delete"); }, 3},
        {"deleted, the last page", 5, [&] { ZVPageEdits::removePages(document, undo, {5}, "Delete"); }, 4},
        {"deleted with the pages after it", 3, [&] { ZVPageEdits::removePages(document, undo, {3, 4, 5}, "Delete"); },
         2},
        {"moved into another document", 1, [&] { ZVPageEdits::movePages(document, {1}, other, 0, undo); }, 2},
        {"moved further on in its document", 1, [&] { ZVPageEdits::movePages(document, {1}, document, 5, undo); },
         1},
        {"moved back in its document", 4, [&] { ZVPageEdits::movePages(document, {4}, document, 0, undo); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view()->goToPage(document->pageAtIndex(c.shown));
        QCoreApplication::processEvents();
        ASSERT_EQ(table()->selectedRow(), c.shown);
        const auto expected = document->pageAtIndex(c.expectedBefore);
        const double top = view()->pageRectInView(view()->currentPage().get()).top();

        c.edit();
        QCoreApplication::processEvents();
        EXPECT_EQ(view()->currentPage(), expected);
        EXPECT_EQ(view()->currentPageIndex(), expected->pageIndex());
        // Where the document ends too soon for that, the view shows its end.
        const QScrollBar* bar = view()->verticalScrollBar();
        if (bar->value() < bar->maximum())
            EXPECT_EQ(view()->pageRectInView(expected.get()).top(), top);
        else
            EXPECT_GE(view()->pageRectInView(expected.get()).top(), top);
        EXPECT_EQ(table()->selectedRow(), expected->pageIndex());

        undo->undo();
        QCoreApplication::processEvents();
        ASSERT_EQ(document->pageCount(), 6);
    }
}

// A run of edits of a page draws its thumbnail once, after the run; until then the row shows its
// last thumbnail. A page whose row is not on screen is drawn again only when it comes on screen.
TEST_F(PDFSidebarThumbContentsTest, AnEditedPageIsDrawnAgainOnceItsEditsPauseAndOnlyOnScreen)
{
    openPages(60);
    waitForThumbnails();
    const int last = lastRowOnScreen();
    ASSERT_GT(last, 0);
    ASSERT_LT(last + 10, table()->numberOfRows());
    const auto shown = thumbs()->pageAtRow(0);
    // The row just below the list (drawn ahead for the next scroll) and one further away.
    const auto below = thumbs()->pageAtRow(last + 1);
    const auto away = thumbs()->pageAtRow(last + 8);
    bool current = false;
    ASSERT_FALSE(thumbnailOfRow(last + 1, &current).isNull());
    ASSERT_TRUE(current);
    const int renders = thumbs()->renderer()->renderCount();

    for (int i = 0; i < 6; ++i) {
        addSquare(shown, i);
        addSquare(below, i);
        addSquare(away, i);
        // Edits in a row, each shown before the next.
        QTest::qWait(20);
        table()->viewport()->repaint();
    }
    // The row on screen shows its last thumbnail meanwhile.
    EXPECT_FALSE(thumbnailOfRow(0, &current).isNull());
    EXPECT_FALSE(current);
    QTest::qWait(PDFSidebarThumbContents::editSettleMs + 100);
    waitForThumbnails();
    table()->viewport()->repaint();
    waitForThumbnails();
    EXPECT_EQ(thumbs()->renderer()->renderCount(), renders + 1);
    EXPECT_FALSE(thumbnailOfRow(0, &current).isNull());
    EXPECT_TRUE(current);
    // The rows off the screen keep their stale thumbnail until they are shown.
    EXPECT_FALSE(thumbnailOfRow(last + 1, &current).isNull());
    EXPECT_FALSE(current);
    thumbnailOfRow(last + 8, &current);
    EXPECT_FALSE(current);

    for (const int row : {last + 1, last + 8}) {
        table()->scrollTo(table()->rowIndex(row), QAbstractItemView::PositionAtTop);
        waitForThumbnails();
        table()->viewport()->repaint();
        waitForThumbnails();
        EXPECT_GT(thumbnailOfRow(row, &current).width(), 1) << row;
        EXPECT_TRUE(current) << row;
    }
}

TEST_F(PDFSidebarThumbContentsTest, ARotatedOrDeletedPageUpdatesItsRow)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")));
    waitForThumbnails();
    bool current = false;
    const QImage before = thumbnailOfRow(0, &current);
    ASSERT_TRUE(current);
    ASSERT_GT(before.height(), before.width());

    const auto first = view()->document()->pageAtIndex(0);
    first->setRotation(90);
    // What the pages editor does after turning pages.
    document()->setNumberOfPageChanges(document()->numberOfPageChanges() + 1);
    waitForThumbnails();
    const QImage turned = thumbnailOfRow(0, &current);
    EXPECT_TRUE(current);
    EXPECT_GT(turned.width(), turned.height());

    const auto second = view()->document()->pageAtIndex(1);
    ASSERT_TRUE(document()->removePageAtIndex(0));
    EXPECT_EQ(table()->numberOfRows(), 3);
    EXPECT_EQ(thumbs()->pageAtRow(0), second);
}

TEST_F(PDFSidebarThumbContentsTest, ALongDocumentRendersOnlyTheRowsOnScreen)
{
    openTab(zvtest::corpusPath(QStringLiteral("R-exts.pdf")));
    ASSERT_EQ(table()->numberOfRows(), 236);
    waitForThumbnails();
    // Rows cut at the top and the bottom count too.
    const int onScreen = table()->viewport()->height() / table()->rowHeight() + 2;
    const int firstRenders = thumbs()->renderer()->renderCount();
    EXPECT_GT(firstRenders, 0);
    // The rows on screen and one either side.
    EXPECT_LE(firstRenders, onScreen + 2);

    table()->verticalScrollBar()->setValue(table()->verticalScrollBar()->maximum() / 2);
    waitForThumbnails();
    const int shownRow = table()->indexAt(QPoint(1, 1)).row();
    ASSERT_GT(shownRow, 100);
    bool current = false;
    EXPECT_FALSE(thumbnailOfRow(shownRow, &current).isNull());
    EXPECT_TRUE(current);
    EXPECT_LE(thumbs()->renderer()->renderCount(), firstRenders + onScreen + 2);
}

} // namespace
