#include "SidebarTestSupport.h"

#include "TestSupport.h"
#include "VQNotificationCenter.h"
#include "controls/ZVTableView.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFSidebarContainer.h"
#include "sidebar/PDFSidebarThumbContents.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QTest>

using namespace sidebartest;

namespace {

struct TabCase {
    int tab;
    QString title;
};

const TabCase kTabs[] = {
    {PDFSidebarController::thumbnails, QStringLiteral("Thumbnails")},
    {PDFSidebarController::toc, QStringLiteral("Outline")},
    {PDFSidebarController::annotations, QStringLiteral("Annotations ( 0 )")},
    {PDFSidebarController::bookmarks, QStringLiteral("Bookmarks ( 0 )")},
};

class PDFSidebarControllerTest : public SidebarTest {
protected:
    // The shown tab's view is the only one in the area, its button the only one on.
    void expectShown(int tab, const QString& title)
    {
        PDFSidebarController* controller = sidebar();
        QWidget* area = controller->tabContentsArea();
        const auto children = area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(children.size(), 1) << tab;
        EXPECT_EQ(children.front(), controller->tabContents(tab)->view()) << tab;
        EXPECT_TRUE(children.front()->isVisible()) << tab;
        for (const TabCase& other : kTabs)
            EXPECT_EQ(controller->tabButton(other.tab)->isChecked(), other.tab == tab) << tab << " " << other.tab;
        EXPECT_EQ(controller->selectedTabButton(), controller->tabButton(tab));
        EXPECT_EQ(controller->titleTextField()->text(), title);
        // A screen reader reads the title itself.
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(controller->titleTextField());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(QAccessible::Name), title);
    }
};

TEST_F(PDFSidebarControllerTest, ButtonsChooseTheTabOnTheDocumentTabAndTheSidebarFollowsIt)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")));
    expectShown(PDFSidebarController::thumbnails, QStringLiteral("Thumbnails"));
    for (const TabCase& c : kTabs) {
        QAbstractButton* button = sidebar()->tabButton(c.tab);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->accessibleName().isEmpty());
        EXPECT_FALSE(button->toolTip().isEmpty());
        contents->setIsSidebarHidden(true);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(int(contents->sidebarMode()), c.tab);
        EXPECT_FALSE(contents->isSidebarHidden());
        expectShown(c.tab, c.title);
        // Clicking the shown tab's button shows it again; it stays on.
        QTest::mouseClick(button, Qt::LeftButton);
        expectShown(c.tab, c.title);
    }
}

TEST_F(PDFSidebarControllerTest, AnyWayOfChoosingTheSidebarModeSwitchesTheShownTab)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")));
    // The menu and the document tab itself set the mode directly.
    for (const TabCase& c : kTabs) {
        contents->setSidebarMode(PDFSidebarMode(c.tab));
        expectShown(c.tab, c.title);
    }
    // Adding an outline item from the view goes to the table of contents.
    contents->PDFViewPerformAddOutline(contents->primaryPDFView());
    expectShown(PDFSidebarController::toc, QStringLiteral("Outline"));
}

TEST_F(PDFSidebarControllerTest, TheSidebarShowsAndHidesWithTheDocumentTabsSetting)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")));
    auto* container = contents->view()->findChild<PDFSidebarContainer*>();
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->isVisible());
    contents->setIsSidebarHidden(true);
    EXPECT_FALSE(container->isVisible());
    contents->setSidebarMode(PDFSidebarMode::bookmarks);
    EXPECT_TRUE(container->isVisible());
    EXPECT_GT(container->width(), 50);

    // Hiding and showing again keeps the tab that was shown (F9 reaches this through the
    // window's menu bar).
    contents->setIsSidebarHidden(true);
    EXPECT_FALSE(container->isVisible());
    contents->setIsSidebarHidden(false);
    EXPECT_TRUE(container->isVisible());
    EXPECT_EQ(int(contents->sidebarMode()), PDFSidebarController::bookmarks);
}

TEST_F(PDFSidebarControllerTest, ThePaneBadgeNamesTheSelectedViewOfASplitTab)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")));
    QLabel* badge = sidebar()->indicatorIconView();
    const auto badgeText = [&] { return badge->pixmap().isNull() ? QString() : badge->accessibleName(); };
    // With one view there is nothing to tell apart: the badge goes, keeping its place and,
    // for screen readers that list hidden things too, a name.
    const auto expectGone = [&] {
        EXPECT_EQ(badgeText(), QString());
        EXPECT_TRUE(badge->isHidden());
        EXPECT_FALSE(badge->accessibleName().isEmpty());
        EXPECT_TRUE(badge->sizePolicy().retainSizeWhenHidden());
    };
    expectGone();

    contents->setSplitMode(PDFSplitViewMode::horizontal);
    EXPECT_EQ(badgeText(), QStringLiteral("The sidebar shows view A"));
    contents->setSelectedPDFView(contents->secondaryPDFView());
    EXPECT_EQ(badgeText(), QStringLiteral("The sidebar shows view B"));
    // After a swap the selected view is the primary one.
    contents->swapPDFViews();
    EXPECT_EQ(contents->selectedPDFView(), contents->primaryPDFView());
    EXPECT_EQ(badgeText(), QStringLiteral("The sidebar shows view A"));
    EXPECT_FALSE(badge->isHidden());
    contents->setSplitMode(PDFSplitViewMode::none);
    expectGone();
}

TEST_F(PDFSidebarControllerTest, ATabFollowsTheSelectedViewAndOnlyThatViewsDocument)
{
    openTab(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf")));
    const QString other = copyOf(zvtest::fixturePath(QStringLiteral("labels.pdf")), QStringLiteral("b.pdf"));
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    contents->setSidebarMode(PDFSidebarMode::thumbnails);
    contents->loadSecondaryDocument(QUrl::fromLocalFile(other));
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents->secondaryPDFView()->document() != nullptr; }, 20000));

    auto* thumbs = static_cast<PDFSidebarThumbContents*>(sidebar()->tabContents(PDFSidebarController::thumbnails));
    EXPECT_EQ(thumbs->tableView()->numberOfRows(), 4);
    contents->setSelectedPDFView(contents->secondaryPDFView());
    EXPECT_EQ(thumbs->tableView()->numberOfRows(), 7);

    // A document change in the view that is no longer selected is not followed; one in the
    // selected view is.
    int rebuilds = 0;
    QObject counting; // ends the connection with the test, before the counter goes
    QObject::connect(thumbs->tableView()->model(), &QAbstractItemModel::modelReset, &counting, [&] { ++rebuilds; });
    VQNotificationCenter::post(QString::fromLatin1(PDFViewDocumentChangedNotification), contents->primaryPDFView());
    EXPECT_EQ(rebuilds, 0);
    VQNotificationCenter::post(QString::fromLatin1(PDFViewDocumentChangedNotification), contents->secondaryPDFView());
    EXPECT_EQ(rebuilds, 1);
    // Reselecting the same view renews the registrations without doubling them.
    contents->setSelectedPDFView(contents->secondaryPDFView());
    rebuilds = 0;
    VQNotificationCenter::post(QString::fromLatin1(PDFViewDocumentChangedNotification), contents->secondaryPDFView());
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(PDFSidebarControllerTest, TheTabsOfATabThatIsNeverShownAreNeverBuilt)
{
    contents = std::make_unique<PDFContents>(
        QUrl::fromLocalFile(copyOf(zvtest::fixturePath(QStringLiteral("text.pdf")), QStringLiteral("a.pdf"))));
    auto* container = contents->view()->findChild<PDFSidebarContainer*>();
    ASSERT_NE(container, nullptr);
    contents->setSidebarMode(PDFSidebarMode::bookmarks);
    EXPECT_EQ(container->controller()->tabContents(PDFSidebarController::bookmarks), nullptr);
}

} // namespace
