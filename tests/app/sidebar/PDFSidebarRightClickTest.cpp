#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "controls/ZVOutlineView.h"
#include "controls/ZVTableView.h"
#include "document/ZVDocument.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFDestinationEditor.h"
#include "sidebar/PDFSidebarAnnContents.h"
#include "sidebar/PDFSidebarBookmarkContents.h"
#include "sidebar/PDFSidebarOutlineContents.h"
#include "sidebar/PDFSidebarOutlineModel.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace sidebartest;

namespace {

// A list of the sidebar with a row that leads elsewhere than the page shown, and the menu item
// to choose on that row.
struct RightClickCase {
    const char* name;
    int tab;
    const char* fixture;
    // Fills the list where the file alone does not; answers the list and the row to click.
    std::function<std::pair<ZVTableView*, QModelIndex>(PDFSidebarTabContents*, ZVDocument*)> prepare;
    const char* menuItem;
};

QMenu* menuOf(PDFSidebarTabContents* tab)
{
    if (auto* toc = qobject_cast<PDFSidebarOutlineContents*>(tab))
        return toc->contextMenu();
    if (auto* bookmarks = qobject_cast<PDFSidebarBookmarkContents*>(tab))
        return bookmarks->contextMenu();
    return static_cast<PDFSidebarAnnContents*>(tab)->contextMenu();
}

const RightClickCase rightClickCases[] = {
    {"TableOfContents", PDFSidebarController::toc, "outline.pdf",
     [](PDFSidebarTabContents* tab, ZVDocument*) {
         auto* toc = static_cast<PDFSidebarOutlineContents*>(tab);
         return std::pair<ZVTableView*, QModelIndex>(toc->outlineView(), toc->model()->index(1, 0)); // Chapter 2
     },
     "Edit"},
    {"Bookmarks", PDFSidebarController::bookmarks, "text.pdf",
     [](PDFSidebarTabContents* tab, ZVDocument* document) {
         for (int i = 0; i < 3; ++i)
             document->addBookmarkWith(document->pageAtIndex(i), QStringLiteral("B%1").arg(i));
         auto* table = static_cast<PDFSidebarBookmarkContents*>(tab)->tableView();
         return std::pair(table, table->rowIndex(2));
     },
     "Edit"},
    {"Annotations", PDFSidebarController::annotations, "outline.pdf",
     [](PDFSidebarTabContents* tab, ZVDocument* document) {
         auto* list = static_cast<PDFSidebarAnnContents*>(tab);
         ZVPDFView* view = list->selectedPDFView();
         view->addAnnotationWithType(QStringLiteral("Square"), document->pageAtIndex(3), QRectF(100, 100, 50, 50));
         view->setSelectedAnn(nullptr);
         // The page row, then the square's.
         return std::pair(list->tableView(), list->tableView()->rowIndex(1));
     },
     "Copy"},
};

class PDFSidebarRightClickTest : public SidebarTest, public ::testing::WithParamInterface<int> {};

// A right click opens the row's menu and its items act on that row, but neither the click nor
// the menu moves the view or chooses anything in it: only a left click or the keys do.
TEST_P(PDFSidebarRightClickTest, TheMenusRowIsNotChosenAndTheViewStays)
{
    const RightClickCase& c = rightClickCases[GetParam()];
    openTab(copyOf(zvtest::fixturePath(QString::fromLatin1(c.fixture)), QString::fromLatin1(c.fixture)), c.tab);
    PDFSidebarTabContents* tab = sidebar()->tabContents(c.tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->isShown(); }, 10000));
    ZVPDFView* view = contents->primaryPDFView();
    const auto [list, row] = c.prepare(tab, document());
    ASSERT_TRUE(row.isValid());
    QCoreApplication::processEvents();
    list->clearSelection();
    const QModelIndex current = list->currentIndex();
    ASSERT_EQ(view->currentPage()->pageIndex(), 0);

    list->scrollTo(row);
    const QPoint at = list->visualRect(row).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    QTest::qWait(50);
    EXPECT_FALSE(list->selectionModel()->hasSelection());
    EXPECT_EQ(list->currentIndex(), current);
    EXPECT_EQ(view->currentPage()->pageIndex(), 0);
    EXPECT_FALSE(view->selectedAnn());

    bool chosen = false;
    QTimer::singleShot(0, [&] {
        QMenu* menu = menuOf(tab);
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String(c.menuItem) && action->isEnabled()) {
                action->trigger();
                chosen = true;
            }
        menu->close();
    });
    emit list->customContextMenuRequested(at);
    EXPECT_TRUE(chosen);
    QTest::qWait(50);
    EXPECT_EQ(view->currentPage()->pageIndex(), 0);
    EXPECT_FALSE(view->selectedAnn());
    PDFDestinationEditor::shared()->close();

    // A left click does choose the row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->currentPage()->pageIndex() != 0; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(Lists, PDFSidebarRightClickTest, ::testing::Range(0, int(std::size(rightClickCases))),
                         [](const auto& info) { return std::string(rightClickCases[info.param].name); });

} // namespace
