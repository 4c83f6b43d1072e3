/*
 * Checks how a window fills two shared areas: one shows the toolbar of the selected tab, the other
 * holds a single info banner. The fixture opens a fresh window for each test and adds tabs whose
 * toolbars are plain labels. Both tests judge by parentage, counting an area's direct children, so
 * a widget left behind shows up as well as a missing one. Where a widget must be destroyed, events
 * are drained before its QPointer is read.
 */
#include "ShellTestSupport.h"

#include "shell/PDFWindowController.h"
#include "shell/ZVContents.h"
#include "shell/ZVToolbarController.h"
#include "tabwin/TabStripModel.h"

#include <QLabel>
#include <QPointer>

using namespace shelltest;

namespace {

class ToolbarAndBannerTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        window = TabWindowController::create<PDFWindowController>();
        window->showWindow();
    }

    // An empty name gives a tab without a toolbar, the case in which the area has to end up empty.
    ZVContents* addTab(const QString& toolbarName)
    {
        auto* contents = new ZVContents;
        if (!toolbarName.isEmpty()) {
            auto* toolbar = new QLabel(toolbarName);
            toolbar->setObjectName(toolbarName);
            contents->setToolbar(toolbar);
        }
        window->tabStripModel()->appendTabContents(contents, true);
        return contents;
    }

    PDFWindowController* window = nullptr;
};

} // namespace

TEST_F(ToolbarAndBannerTest, TheToolbarAreaShowsTheSelectedTabsToolbar)
{
    ZVToolbarController* controller = window->toolbarController();
    ASSERT_TRUE(controller);
    ZVContents* first = addTab("first");
    ZVContents* second = addTab("second");
    ZVContents* bare = addTab(QString());
    TabStripModel* model = window->tabStripModel();

    struct Step {
        int select;
        QWidget* shown;
    };
    // The repeated 1 selects the tab already shown, 2 goes from a toolbar to none, and the last 0
    // brings back a toolbar that had left the area.
    const std::vector<Step> steps = {
        {0, first->toolbar()}, {1, second->toolbar()}, {1, second->toolbar()}, {2, nullptr}, {0, first->toolbar()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.select);
        model->selectTabContentsAt(step.select, true);
        EXPECT_EQ(controller->currentToolbar(), step.shown);
        EXPECT_EQ(controller->view()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), step.shown ? 1 : 0);
        for (ZVContents* contents : {first, second})
            EXPECT_EQ(contents->toolbar()->parentWidget() == controller->view(), contents->toolbar() == step.shown);
    }
    EXPECT_EQ(bare->toolbar(), nullptr);

    // A toolbar out of the area belongs to its tab and goes with it.
    QPointer<QWidget> secondToolbar = second->toolbar();
    // The last step left tab 0 selected, so this closes a tab in the background and must not
    // disturb the toolbar shown.
    ASSERT_TRUE(model->closeTabContentsAtIndex(1));
    drainEvents();
    EXPECT_TRUE(secondToolbar.isNull());
    EXPECT_EQ(controller->currentToolbar(), first->toolbar());
}

TEST_F(ToolbarAndBannerTest, TheBannerAreaHoldsOneBannerAndOpensOnlyWhileShown)
{
    QWidget* container = window->infoBannerContainer();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->height(), 0);
    auto banners = [container] { return container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); };

    auto* first = new QLabel("first");
    window->showInfoBanner(first);
    // Showing the same banner again must neither add it twice nor delete it as if it were being
    // replaced.
    window->showInfoBanner(first);
    EXPECT_EQ(banners(), QList<QWidget*>{first});
    EXPECT_EQ(container->maximumHeight(), 40);
    EXPECT_EQ(container->minimumHeight(), 40);

    window->hideInfoBanner();
    EXPECT_EQ(container->maximumHeight(), 0);
    // Hiding only closes the area: the banner stays its child and can be shown again.
    EXPECT_EQ(banners(), QList<QWidget*>{first});
    window->showInfoBanner(first);
    EXPECT_EQ(container->maximumHeight(), 40);

    QPointer<QLabel> replaced = first;
    auto* second = new QLabel("second");
    window->showInfoBanner(second);
    EXPECT_EQ(banners(), QList<QWidget*>{second});
    drainEvents();
    EXPECT_TRUE(replaced.isNull());

    // A banner placed elsewhere stays there; only the area opens.
    window->hideInfoBanner();
    QWidget elsewhere;
    auto* placed = new QLabel("placed", &elsewhere);
    window->showInfoBanner(placed);
    EXPECT_EQ(placed->parentWidget(), &elsewhere);
    EXPECT_EQ(container->maximumHeight(), 40);
}
