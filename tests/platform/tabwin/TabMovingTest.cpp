// Tabs that leave their window: moved into another window's strip, torn off into a window of
// their own, by code and by a drag away from the strip; and tabs wide enough to click.

#include "Recording.h"

#include "tabwin/TabStripView.h"
#include "tabwin/TabWindowRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabwintest;

namespace {

class ViewContents : public RecordingContents {
public:
    using RecordingContents::RecordingContents;

protected:
    QWidget* loadView() override
    {
        auto* view = new QWidget;
        new QLabel(name(), view);
        return view;
    }
};

class TabMovingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto& controller : made)
            delete controller.data();
        drainEvents();
    }

    RecordingController* makeWindow(const QStringList& titles)
    {
        auto* controller = TabWindowController::create<RecordingController>(log);
        made.append(controller);
        controller->makeWindowForTab = [this] { return makeWindow({}); };
        for (const QString& title : titles)
            controller->tabStripModel()->appendTabContents(new ViewContents(title, log), false);
        controller->window()->resize(800, 500);
        return controller;
    }

    static QStringList titles(TabWindowController* controller)
    {
        QStringList all;
        TabStripModel* model = controller->tabStripModel();
        for (int i = 0; i < model->count(); ++i)
            all << model->getTabContentsAtIndex(i)->title();
        return all;
    }
    static QStringList barTitles(TabWindowController* controller)
    {
        QStringList all;
        QTabBar* bar = controller->tabStripView()->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            all << bar->tabText(i);
        return all;
    }
    static QString selected(TabWindowController* controller)
    {
        TabContents* contents = controller->tabStripModel()->getSelectedTabContents();
        return contents ? contents->title() : QString();
    }
    // Whether the window shows `contents`'s view now.
    static bool shows(TabWindowController* controller, TabContents* contents)
    {
        return contents->isViewLoaded() && controller->tabContentArea()->isAncestorOf(contents->view())
               && contents->view()->isVisibleTo(controller->window());
    }
    // What the closing hooks were asked: nothing of it may happen to a tab that only moves.
    QStringList closingHooks() const
    {
        QStringList hooks;
        for (const QString& entry : *log)
            if (entry.startsWith("destroy:") || entry.startsWith("shouldClose") || entry == "windowShouldClose")
                hooks << entry;
        return hooks;
    }
    // A mouse event sent straight to the bar, as the window system hands it on.
    static void mouse(QTabBar* bar, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(pos), bar->mapToGlobal(QPointF(pos)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }

    Log log = std::make_shared<QStringList>();
    QList<QPointer<RecordingController>> made;
};

TEST_F(TabMovingTest, ATabMovedToAnotherWindowKeepsItsContentsAndView)
{
    QPointer<RecordingController> first = makeWindow({"A", "B", "C"});
    RecordingController* second = makeWindow({"X"});
    first->showWindow();
    second->showWindow();
    first->tabStripModel()->selectTabContentsAt(1, true);
    QPointer<TabContents> b = first->tabStripModel()->getTabContentsAtIndex(1);
    ASSERT_TRUE(shows(first, b));
    log->clear();

    ASSERT_TRUE(TabWindowController::moveTabContents(b, second, 0));
    drainEvents();
    ASSERT_TRUE(b) << "the same contents, not a copy";
    EXPECT_EQ(titles(first), (QStringList{"A", "C"}));
    EXPECT_EQ(barTitles(first), (QStringList{"A", "C"}));
    EXPECT_EQ(selected(first), "C") << "the neighbour, as when the tab closes";
    EXPECT_EQ(titles(second), (QStringList{"B", "X"}));
    EXPECT_EQ(barTitles(second), (QStringList{"B", "X"}));
    EXPECT_EQ(selected(second), "B");
    EXPECT_EQ(b->windowController(), second);
    EXPECT_TRUE(shows(second, b));
    EXPECT_FALSE(first->tabContentArea()->isAncestorOf(b->view()));
    EXPECT_EQ(TabWindowController::main(), second);
    EXPECT_TRUE(closingHooks().isEmpty()) << qPrintable(closingHooks().join(", "));

    // Out of range: at the end. Refused: into its own window, or a window that has closed.
    ASSERT_TRUE(TabWindowController::moveTabContents(first->tabStripModel()->getTabContentsAtIndex(0), second, 99));
    EXPECT_EQ(titles(second), (QStringList{"B", "X", "A"}));
    EXPECT_FALSE(TabWindowController::moveTabContents(b, second, 0));
    EXPECT_FALSE(TabWindowController::moveTabContents(nullptr, second, 0));
    RecordingController* closed = makeWindow({"Z"});
    closed->showWindow();
    ASSERT_TRUE(closed->close());
    EXPECT_FALSE(TabWindowController::moveTabContents(b, closed, 0));
    EXPECT_EQ(b->windowController(), second);

    // The last tab leaving a window closes it, without asking it anything.
    log->clear();
    ASSERT_TRUE(TabWindowController::moveTabContents(first->tabStripModel()->getTabContentsAtIndex(0), second));
    drainEvents();
    EXPECT_TRUE(first.isNull() || first->isClosed());
    EXPECT_EQ(titles(second), (QStringList{"B", "X", "A", "C"}));
    EXPECT_TRUE(closingHooks().isEmpty()) << qPrintable(closingHooks().join(", "));
}

TEST_F(TabMovingTest, ATabGoesToANewWindowOnlyWhenItLeavesOthersBehind)
{
    RecordingController* lone = makeWindow({"Only"});
    lone->showWindow();
    EXPECT_FALSE(lone->canMoveTabToNewWindow(0));
    EXPECT_EQ(lone->moveTabToNewWindow(0), nullptr);

    RecordingController* noHook = makeWindow({"A", "B"});
    noHook->makeWindowForTab = nullptr;
    EXPECT_EQ(noHook->moveTabToNewWindow(1), nullptr);
    EXPECT_EQ(titles(noHook), (QStringList{"A", "B"}));

    RecordingController* source = makeWindow({"A", "B", "C"});
    source->showWindow();
    EXPECT_FALSE(source->canMoveTabToNewWindow(3));
    const int windowsBefore = int(TabWindowController::allControllers().size());
    // Small enough that the new window fits on the screen where the tab is let go.
    source->window()->resize(400, 300);
    TabWindowController* target = source->moveTabToNewWindow(2, QPoint(300, 200));
    ASSERT_TRUE(target);
    drainEvents();
    EXPECT_EQ(int(TabWindowController::allControllers().size()), windowsBefore + 1);
    EXPECT_EQ(titles(source), (QStringList{"A", "B"}));
    EXPECT_EQ(titles(target), (QStringList{"C"}));
    EXPECT_TRUE(target->window()->isVisible());
    EXPECT_EQ(target->window()->size(), source->window()->size());
    EXPECT_EQ(target->window()->pos(), QPoint(300, 200));
    EXPECT_EQ(TabWindowController::main(), target);
}

TEST_F(TabMovingTest, DraggingATabAwayFromTheStripTearsItOff)
{
    RecordingController* source = makeWindow({"A", "B", "C"});
    source->window()->move(100, 100);
    source->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(source->window()));
    QTabBar* bar = source->tabStripView()->tabBar();
    const QPoint onB = bar->tabRect(1).center();

    // Along the strip the tab only changes places; far below it, it leaves.
    mouse(bar, QEvent::MouseButtonPress, onB, Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, onB + QPoint(0, TabStripView::kTearOffDistance / 2), Qt::LeftButton);
    EXPECT_FALSE(source->tabStripView()->isTearingOff());
    const QPoint below = onB + QPoint(30, 250);
    mouse(bar, QEvent::MouseMove, below, Qt::LeftButton);
    EXPECT_TRUE(source->tabStripView()->isTearingOff());
    // Escape puts it back.
    QTest::keyClick(source->window(), Qt::Key_Escape);
    EXPECT_FALSE(source->tabStripView()->isTearingOff());
    mouse(bar, QEvent::MouseButtonRelease, below, Qt::NoButton);
    drainEvents();
    EXPECT_EQ(titles(source), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(TabWindowController::allControllers().size(), 1);

    // Let go over the window's own pages: a window of its own.
    mouse(bar, QEvent::MouseButtonPress, onB, Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, below, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, below, Qt::NoButton);
    drainEvents();
    EXPECT_FALSE(source->tabStripView()->isTearingOff());
    EXPECT_EQ(titles(source), (QStringList{"A", "C"}));
    ASSERT_EQ(TabWindowController::allControllers().size(), 2);
    TabWindowController* torn = TabWindowController::allControllers().last();
    EXPECT_EQ(titles(torn), (QStringList{"B"}));
    EXPECT_EQ(barTitles(source), (QStringList{"A", "C"}));

    // Dragged onto the other window's strip, before its tab: it joins that window there.
    torn->window()->move(100, 700);
    drainEvents();
    QTabBar* tornBar = torn->tabStripView()->tabBar();
    const QPoint overTornTab = tornBar->mapTo(tornBar->window(), tornBar->tabRect(0).topLeft() + QPoint(5, 5));
    const QPoint target = bar->mapFromGlobal(torn->window()->mapToGlobal(overTornTab));
    mouse(bar, QEvent::MouseButtonPress, bar->tabRect(1).center(), Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, target, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, target, Qt::NoButton);
    drainEvents();
    EXPECT_EQ(titles(torn), (QStringList{"C", "B"}));
    EXPECT_EQ(titles(source), (QStringList{"A"}));

    // Let go over its own strip: it stays.
    mouse(bar, QEvent::MouseButtonPress, bar->tabRect(0).center(), Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, below, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, bar->tabRect(0).center(), Qt::NoButton);
    drainEvents();
    EXPECT_EQ(titles(source), (QStringList{"A"}));
    // A window's only tab has nowhere new to go: let go off the strip, it stays.
    mouse(bar, QEvent::MouseButtonPress, bar->tabRect(0).center(), Qt::LeftButton);
    mouse(bar, QEvent::MouseMove, below, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, below, Qt::NoButton);
    drainEvents();
    EXPECT_EQ(titles(source), (QStringList{"A"}));
    EXPECT_EQ(TabWindowController::allControllers().size(), 2);
}

TEST_F(TabMovingTest, ShortTitlesStillLeaveTheTitleToClickAndTheCloseButtonAtTheEnd)
{
    RecordingController* controller = makeWindow({"a.pdf", "b.pdf"});
    controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    QTabBar* bar = controller->tabStripView()->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        SCOPED_TRACE(i);
        const QRect tab = bar->tabRect(i);
        EXPECT_GE(tab.width(), TabStripView::kMinimumTabWidth);
        QWidget* close = bar->tabButton(i, QTabBar::RightSide);
        if (!close)
            close = bar->tabButton(i, QTabBar::LeftSide);
        ASSERT_TRUE(close);
        const QRect button = close->geometry();
        EXPECT_TRUE(tab.contains(button));
        // At the tab's end, with most of the tab before it.
        EXPECT_GE(button.left() - tab.left(), tab.width() * 2 / 3);
    }
    // A click in the middle of a tab selects it and closes nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(titles(controller), (QStringList{"a.pdf", "b.pdf"}));
    EXPECT_EQ(selected(controller), "b.pdf");

    // Many tabs scroll rather than shrink below the width.
    for (int i = 0; i < 20; ++i)
        controller->tabStripModel()->appendTabContents(new ViewContents(QString("%1.pdf").arg(i), log), false);
    drainEvents();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(), TabStripView::kMinimumTabWidth) << i;
}

} // namespace
