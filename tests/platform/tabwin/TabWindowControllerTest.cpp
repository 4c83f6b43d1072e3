#include "Recording.h"

#include "tabwin/TabStripView.h"
#include "tabwin/TabWindow.h"
#include "tabwin/TabWindowRegistry.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tabwintest;

namespace {

class ViewContents : public RecordingContents {
public:
    using RecordingContents::RecordingContents;
    QPointer<QLabel> label;

protected:
    QWidget* loadView() override
    {
        auto* view = new QWidget;
        label = new QLabel(name(), view);
        return view;
    }
};

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto& controller : made)
            delete controller.data();
        drainEvents();
    }

    RecordingController* makeWindow(int tabs = 0)
    {
        auto* controller = TabWindowController::create<RecordingController>(log);
        made.append(controller);
        for (int i = 0; i < tabs; ++i)
            controller->tabStripModel()->appendTabContents(
                new ViewContents(QString("%1%2").arg(QChar('A' + i)).arg(made.size()), log), false);
        return controller;
    }

    Log log = std::make_shared<QStringList>();
    QList<QPointer<RecordingController>> made;
};

TEST_F(WindowTest, CreationRunsCommonInitOnceWithTheToolbarControllerMade)
{
    RecordingController* controller = makeWindow();
    EXPECT_EQ(controller->commonInitCount, 1);
    EXPECT_TRUE(controller->toolbarControllerExistedAtCommonInit);
    EXPECT_NE(dynamic_cast<RecordingToolbarController*>(controller->contentsToolbarController()), nullptr);
    EXPECT_NE(controller->tabStripModel(), nullptr);
    EXPECT_TRUE(TabWindowController::allControllers().contains(controller));
    EXPECT_TRUE(controller->window()->isAncestorOf(controller->contentsToolbarController()->view()));
}

TEST_F(WindowTest, AllControllersKeepCreationOrderAndDropClosedWindows)
{
    RecordingController* a = makeWindow(1);
    RecordingController* b = makeWindow(1);
    RecordingController* c = makeWindow(1);
    EXPECT_EQ(TabWindowController::allControllers(), (QList<TabWindowController*>{a, b, c}));
    ASSERT_TRUE(b->close());
    EXPECT_EQ(TabWindowController::allControllers(), (QList<TabWindowController*>{a, c}));
    QPointer<RecordingController> gone = b;
    drainEvents();
    EXPECT_FALSE(gone);
}

TEST_F(WindowTest, MainIsTheWindowBroughtToTheFrontLast)
{
    EXPECT_EQ(TabWindowController::main(), nullptr);
    RecordingController* a = makeWindow(1);
    RecordingController* b = makeWindow(1);
    EXPECT_EQ(TabWindowController::main(), nullptr); // nothing shown yet
    a->showWindow();
    b->showWindow();
    EXPECT_EQ(TabWindowController::main(), b);
    EXPECT_TRUE(b->isMainWindow());
    EXPECT_FALSE(a->isMainWindow());
    a->makeKeyAndOrderFront();
    EXPECT_EQ(TabWindowController::main(), a);
    a->orderOut();
    EXPECT_EQ(TabWindowController::main(), b);
    a->window()->show(); // shown by other means than the controller
    EXPECT_EQ(TabWindowController::main(), a);
    a->orderOut();
    ASSERT_TRUE(b->close());
    EXPECT_EQ(TabWindowController::main(), nullptr);
}

TEST_F(WindowTest, FromViewFindsTheWindowOfTheSelectedTabOnly)
{
    RecordingController* a = makeWindow(2);
    RecordingController* b = makeWindow(1);
    auto* selected = static_cast<ViewContents*>(a->tabStripModel()->getTabContentsAtIndex(0));
    auto* background = static_cast<ViewContents*>(a->tabStripModel()->getTabContentsAtIndex(1));
    auto* other = static_cast<ViewContents*>(b->tabStripModel()->getTabContentsAtIndex(0));

    EXPECT_EQ(TabWindowController::fromView(selected->label), a);
    EXPECT_EQ(TabWindowController::fromView(selected->view()), a);
    EXPECT_EQ(TabWindowController::fromView(other->label), b);
    // A tab in the background is out of its window until it is selected.
    EXPECT_EQ(TabWindowController::fromView(background->view()), nullptr);
    a->tabStripModel()->selectTabContentsAt(1, true);
    EXPECT_EQ(TabWindowController::fromView(background->label), a);
    EXPECT_EQ(TabWindowController::fromView(selected->label), nullptr);

    EXPECT_EQ(TabWindowController::fromView(a->window()), a);
    EXPECT_EQ(TabWindowController::fromView(a->tabStripView()->tabBar()), a);
    QDialog dialog(a->window());
    QLabel inDialog(&dialog);
    EXPECT_EQ(TabWindowController::fromView(&inDialog), a);
    QWidget loose;
    EXPECT_EQ(TabWindowController::fromView(&loose), nullptr);
    EXPECT_EQ(TabWindowController::fromView(nullptr), nullptr);

    ASSERT_TRUE(a->close());
    EXPECT_EQ(TabWindowController::fromView(a->window()), nullptr);
}

TEST_F(WindowTest, TheSelectedTabsViewFillsTheContentArea)
{
    RecordingController* controller = makeWindow(2);
    controller->showWindow();
    QWidget* first = controller->tabStripModel()->getTabContentsAtIndex(0)->view();
    QWidget* second = controller->tabStripModel()->getTabContentsAtIndex(1)->view();
    EXPECT_EQ(first->parentWidget(), controller->tabContentArea());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(second->parentWidget(), nullptr);
    EXPECT_FALSE(second->isVisible());

    controller->tabStripModel()->selectNextTab();
    EXPECT_EQ(second->parentWidget(), controller->tabContentArea());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_FALSE(first->isVisible());
}

TEST_F(WindowTest, WindowTitleFollowsTheSelectedTab)
{
    RecordingController* controller = makeWindow(2);
    EXPECT_EQ(controller->window()->windowTitle(), "A1");
    controller->tabStripModel()->getTabContentsAtIndex(0)->setTitle("Renamed");
    EXPECT_EQ(controller->window()->windowTitle(), "Renamed");
    controller->tabStripModel()->getTabContentsAtIndex(1)->setTitle("Background");
    EXPECT_EQ(controller->window()->windowTitle(), "Renamed");
    controller->tabStripModel()->selectTabContentsAt(1, true);
    EXPECT_EQ(controller->window()->windowTitle(), "Background");
}

TEST_F(WindowTest, ToolbarControllerHearsOfEverySelectionChange)
{
    RecordingController* controller = makeWindow();
    TabStripModel* model = controller->tabStripModel();
    log->clear();
    model->appendTabContents(new RecordingContents("X", log), true);
    model->appendTabContents(new RecordingContents("Y", log), true);
    model->selectTabContentsAt(0, true);
    model->closeTabContentsAtIndex(0, 0);
    model->closeTabContentsAtIndex(0, 0);
    QStringList toolbar;
    for (const QString& entry : *log)
        if (entry.startsWith("toolbar:"))
            toolbar << entry;
    EXPECT_EQ(toolbar, (QStringList{"toolbar:X", "toolbar:Y", "toolbar:X", "toolbar:Y", "toolbar:none"}));
}

// --- closing ---------------------------------------------------------------------------------

TEST_F(WindowTest, CloseAsksTheWindowThenClosesTabsLastFirst)
{
    RecordingController* controller = makeWindow(3);
    QPointer<RecordingController> guard = controller;
    controller->showWindow();
    log->clear();
    EXPECT_TRUE(controller->close());
    EXPECT_EQ(log->first(), "windowShouldClose");
    QStringList destroys;
    for (const QString& entry : *log)
        if (entry.startsWith("destroy:"))
            destroys << entry;
    EXPECT_EQ(destroys, (QStringList{"destroy:C1", "destroy:B1", "destroy:A1"}));
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_FALSE(TabWindowController::allControllers().contains(controller));
    drainEvents();
    EXPECT_FALSE(guard);
}

TEST_F(WindowTest, ARefusingTabKeepsTheWindowWithTheTabsNotYetClosed)
{
    RecordingController* controller = makeWindow(3);
    controller->showWindow();
    static_cast<RecordingContents*>(controller->tabStripModel()->getTabContentsAtIndex(1))->allowClose = false;
    EXPECT_FALSE(controller->close());
    EXPECT_FALSE(controller->isClosed());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->tabStripModel()->count(), 2); // C went, B refused, A was not asked
    EXPECT_FALSE(log->contains("shouldClose:A1"));
    drainEvents();
    EXPECT_TRUE(TabWindowController::allControllers().contains(controller));
}

TEST_F(WindowTest, ThePlatformsCloseRequestGoesThroughWindowShouldClose)
{
    RecordingController* controller = makeWindow(1);
    controller->showWindow();
    QObject* seenSender = nullptr;
    bool answer = false;
    controller->windowShouldCloseOverride = [&](QObject* sender) {
        seenSender = sender;
        return answer;
    };
    EXPECT_FALSE(controller->window()->close());
    EXPECT_EQ(seenSender, controller->window());
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_FALSE(controller->isClosed());

    answer = true;
    controller->window()->close();
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(WindowTest, TabsLeftWhenAWindowAgreesToCloseStillGetDestroy)
{
    RecordingController* controller = makeWindow(2);
    controller->windowShouldCloseOverride = [](QObject*) { return true; };
    log->clear();
    EXPECT_TRUE(controller->close());
    EXPECT_TRUE(log->contains("destroy:A1"));
    EXPECT_TRUE(log->contains("destroy:B1"));
    EXPECT_FALSE(log->contains("shouldClose:A1"));
}

TEST_F(WindowTest, ClosingTheLastTabClosesTheWindowWithoutAskingIt)
{
    RecordingController* controller = makeWindow(1);
    QPointer<RecordingController> guard = controller;
    controller->showWindow();
    log->clear();
    ASSERT_TRUE(controller->tabStripModel()->closeSelectedTab());
    EXPECT_FALSE(controller->isClosed()); // on the next turn
    drainEvents();
    EXPECT_FALSE(guard);
    EXPECT_FALSE(log->contains("windowShouldClose"));
}

TEST_F(WindowTest, AWindowGivenANewTabRightAfterItsLastClosedStays)
{
    RecordingController* controller = makeWindow(1);
    controller->showWindow();
    ASSERT_TRUE(controller->tabStripModel()->closeSelectedTab());
    controller->tabStripModel()->appendTabContents(controller->createBlankTabContents(), true);
    drainEvents();
    EXPECT_FALSE(controller->isClosed());
    EXPECT_TRUE(TabWindowController::allControllers().contains(controller));
}

TEST_F(WindowTest, WindowShouldCloseCalledDirectlyClosesTheWindowOnceItIsEmpty)
{
    // The application asks every window directly when it quits.
    RecordingController* controller = makeWindow(2);
    QPointer<RecordingController> guard = controller;
    controller->showWindow();
    EXPECT_TRUE(controller->windowShouldClose(nullptr));
    EXPECT_EQ(controller->tabStripModel()->count(), 0);
    drainEvents();
    EXPECT_FALSE(guard);
}

TEST_F(WindowTest, CloseIsNotReentered)
{
    RecordingController* controller = makeWindow(1);
    int asked = 0;
    controller->windowShouldCloseOverride = [&](QObject*) {
        ++asked;
        controller->close(); // e.g. a second request while the first one prompts
        return false;
    };
    EXPECT_FALSE(controller->close());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(controller->isClosed());
}

TEST_F(WindowTest, TheLastWindowClosingIsAnnouncedOnceEvenWhenItWasHiddenFirst)
{
    QSignalSpy last(TabWindowRegistry::instance(), &TabWindowRegistry::lastWindowClosed);
    QSignalSpy closed(TabWindowRegistry::instance(), &TabWindowRegistry::controllerClosed);
    RecordingController* a = makeWindow(1);
    RecordingController* b = makeWindow(1);
    a->showWindow();
    b->showWindow();
    ASSERT_TRUE(a->close());
    drainEvents();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(last.count(), 0);

    // A window that closes its tabs itself hides before it closes.
    b->windowShouldCloseOverride = [b](QObject* sender) {
        b->orderOut();
        return b->TabWindowController::windowShouldClose(sender);
    };
    ASSERT_TRUE(b->close());
    EXPECT_EQ(last.count(), 0); // on the next turn
    drainEvents();
    EXPECT_EQ(last.count(), 1);
}

TEST_F(WindowTest, AWindowOpenedRightAfterTheLastClosedCancelsTheAnnouncement)
{
    QSignalSpy last(TabWindowRegistry::instance(), &TabWindowRegistry::lastWindowClosed);
    RecordingController* a = makeWindow(1);
    ASSERT_TRUE(a->close());
    makeWindow(1);
    drainEvents();
    EXPECT_EQ(last.count(), 0);
}

TEST_F(WindowTest, APromptWithItsOwnEventLoopWhileOtherTabsClose)
{
    // A close prompt runs an event loop; the user closes the other tab meanwhile.
    RecordingController* controller = makeWindow(2);
    QPointer<RecordingController> guard = controller;
    controller->showWindow();
    TabStripModel* model = controller->tabStripModel();
    auto* b = static_cast<RecordingContents*>(model->getTabContentsAtIndex(1));
    b->onShouldClose = [model] {
        QEventLoop prompt;
        QTimer::singleShot(0, model, [model] { model->closeTabContentsAtIndex(0, 0); });
        QTimer::singleShot(20, &prompt, &QEventLoop::quit);
        prompt.exec();
    };
    log->clear();
    EXPECT_TRUE(model->closeTabContentsAtIndex(1, 0));
    EXPECT_EQ(model->count(), 0);
    EXPECT_EQ(log->count("destroy:A1"), 1);
    EXPECT_EQ(log->count("destroy:B1"), 1);
    drainEvents();
    EXPECT_FALSE(guard); // the empty window went
}

// --- the strip widget ------------------------------------------------------------------------

TEST_F(WindowTest, StripWidgetMirrorsTheModelAndSendsClicksBack)
{
    RecordingController* controller = makeWindow(3);
    controller->showWindow();
    TabStripModel* model = controller->tabStripModel();
    QTabBar* bar = controller->tabStripView()->tabBar();
    auto barTitles = [bar] {
        QStringList titles;
        for (int i = 0; i < bar->count(); ++i)
            titles << bar->tabText(i);
        return titles;
    };
    EXPECT_EQ(barTitles(), (QStringList{"A1", "B1", "C1"}));
    EXPECT_EQ(bar->currentIndex(), 0);

    model->getTabContentsAtIndex(1)->setTitle("Renamed");
    model->getTabContentsAtIndex(2)->setUrl(QUrl::fromLocalFile("/tmp/zv doc.pdf").toString());
    EXPECT_EQ(bar->tabText(1), "Renamed");
    EXPECT_TRUE(bar->tabToolTip(2).contains("/tmp/zv doc.pdf"));

    log->clear();
    bar->setCurrentIndex(2); // as a click does
    EXPECT_EQ(model->selectedIndex(), 2);
    EXPECT_TRUE(log->contains("selected:C1<-A1@2 user"));

    emit bar->tabCloseRequested(0);
    EXPECT_EQ(barTitles(), (QStringList{"Renamed", "C1"}));
    EXPECT_EQ(bar->currentIndex(), 1);

    bar->moveTab(0, 1); // as a drag does
    EXPECT_EQ(model->getTabContentsAtIndex(0)->title(), "C1");
    EXPECT_EQ(model->selectedIndex(), 0);
    model->moveTabContents(0, 1); // and a move made by code
    EXPECT_EQ(barTitles(), (QStringList{"Renamed", "C1"}));
    EXPECT_EQ(bar->currentIndex(), 1);

    model->replaceTabContentsAt(0, new RecordingContents("", log));
    EXPECT_EQ(bar->tabText(0), "Untitled");

    QTest::mouseClick(bar, Qt::MiddleButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(barTitles(), (QStringList{"C1"}));
    EXPECT_EQ(model->count(), 1);
}

TEST_F(WindowTest, NewTabButtonAppendsABlankTab)
{
    RecordingController* controller = makeWindow(1);
    controller->tabStripView()->newTabButton()->click();
    EXPECT_EQ(controller->blankTabsMade, 1);
    EXPECT_EQ(controller->tabStripModel()->count(), 2);
    EXPECT_EQ(controller->tabStripModel()->selectedIndex(), 1);
    EXPECT_EQ(controller->tabStripView()->tabBar()->count(), 2);
}

} // namespace
