#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "VQNotificationCenter.h"
#include "controls/ZVTableView.h"
#include "engine/YPDFViewNotifications.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFSidebarThumbContents.h"
#include "sidebar/PDFThumbnailRenderer.h"

#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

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

TEST_F(PDFSidebarThumbContentsTest, AnnotationAndBookmarkChangesRedrawTheirRowPageChangesEveryRow)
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
    // The page counter moved too: the whole list was read again.
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(table()->numberOfRows(), 4);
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
    const QString path = QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
    if (!QFile::exists(path))
        GTEST_SKIP() << "no long document (apt-get install r-doc-pdf)";
    openTab(path);
    ASSERT_EQ(table()->numberOfRows(), 2415);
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
    ASSERT_GT(shownRow, 1000);
    bool current = false;
    EXPECT_FALSE(thumbnailOfRow(shownRow, &current).isNull());
    EXPECT_TRUE(current);
    EXPECT_LE(thumbs()->renderer()->renderCount(), firstRenders + onScreen + 2);
}

} // namespace
