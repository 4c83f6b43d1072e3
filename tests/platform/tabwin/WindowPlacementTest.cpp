// Windows kept wholly on a screen: the geometry arithmetic, and the windows the framework makes
// (a new one, one taking a stored frame, one for a torn-off tab) on the test's screen.

#include "Recording.h"

#include "foundation/UserDefaults.h"
#include "tabwin/WindowPlacement.h"

#include "TestSupport.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tabwintest;

namespace {

TEST(WindowPlacement, AWindowIsShrunkThenMovedOnlyAsFarAsItMust)
{
    const QRect screen(0, 0, 1600, 1000);
    const QMargins titleBar(1, 20, 1, 5);
    struct Case {
        const char* name;
        QRect geometry;
        QMargins frame;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"inside already", {100, 100, 800, 600}, {}, screen, {100, 100, 800, 600}},
        {"inside with its frame", {100, 100, 800, 600}, titleBar, screen, {100, 100, 800, 600}},
        {"larger than the screen", {0, 0, 2000, 1520}, {}, screen, {0, 0, 1600, 1000}},
        {"larger, with a frame", {0, 0, 2000, 1520}, titleBar, screen, {1, 20, 1598, 975}},
        {"its frame's title bar above the top", {300, 5, 800, 600}, titleBar, screen, {300, 20, 800, 600}},
        {"past the bottom-right corner", {1500, 900, 800, 600}, titleBar, screen, {799, 395, 800, 600}},
        {"past the left edge, on a screen to the right", {1500, 100, 800, 600}, {}, {1600, 0, 1280, 1024},
         {1600, 100, 800, 600}},
        {"the available area less a panel", {0, 0, 1600, 1000}, {}, {0, 32, 1600, 968}, {0, 32, 1600, 968}},
        {"no screen to fit", {-50, -50, 4000, 3000}, {}, QRect(), {-50, -50, 4000, 3000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometryInsideArea(c.geometry, c.frame, c.available), c.expected) << c.name;
}

TEST(WindowPlacement, TheScreenHoldingTheWindowOrTheNearestGivesItsArea)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(availableScreenArea(QRect(screen.center(), QSize(100, 100))), available);
    EXPECT_EQ(availableScreenArea(QRect(screen.right() + 5000, screen.bottom() + 5000, 100, 100)), available);
    EXPECT_EQ(availableScreenArea(QRect(screen.left() - 300, screen.top() + 10, 400, 100)), available);
}

class WindowsOnTheScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setStorageFolder(dir.path());
        available = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override
    {
        for (auto& c : made)
            delete c.data();
        drainEvents();
    }
    RecordingController* make(const QStringList& titles = {})
    {
        auto* c = TabWindowController::create<RecordingController>(log);
        made.append(c);
        c->makeWindowForTab = [this] { return make(); };
        for (const QString& title : titles)
            c->tabStripModel()->appendTabContents(new RecordingContents(title, log), false);
        return c;
    }
    bool onScreen(TabWindowController* c) const { return available.contains(c->window()->frameGeometry()); }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/placement-XXXXXX"};
    Log log = std::make_shared<QStringList>();
    QList<QPointer<RecordingController>> made;
    QRect available;
};

TEST_F(WindowsOnTheScreen, ANewWindowIsNoLargerThanTheScreen)
{
    // The offscreen platform's screen (800 × 600) is smaller than a window's own default size.
    if (available.width() >= 1000 && available.height() >= 760)
        GTEST_SKIP() << "the screen holds a window of the default size";
    RecordingController* c = make({"one"});
    EXPECT_LE(c->window()->width(), available.width());
    EXPECT_LE(c->window()->height(), available.height());
    c->showWindow();
    drainEvents();
    EXPECT_TRUE(onScreen(c)) << c->window()->frameGeometry().x() << "," << c->window()->frameGeometry().y();
}

TEST_F(WindowsOnTheScreen, AStoredFrameFromALargerScreenIsFitted)
{
    RecordingController* first = make({"one"});
    first->setWindowFrameAutosaveName("Big");
    first->showWindow();
    drainEvents();
    first->window()->setGeometry(available.left() + 300, available.top() + 200, available.width() * 2,
                                 available.height() * 2);
    ASSERT_FALSE(onScreen(first)) << "the window system fitted it already: nothing to show";
    ASSERT_TRUE(first->close());

    RecordingController* second = make({"two"});
    second->setWindowFrameAutosaveName("Big");
    second->showWindow();
    drainEvents();
    EXPECT_TRUE(onScreen(second));
    EXPECT_EQ(second->window()->frameGeometry().size(), available.size());
}

TEST_F(WindowsOnTheScreen, ATabTornOffNearTheCornerOpensAWindowOnTheScreen)
{
    RecordingController* c = make({"one", "two"});
    c->window()->setGeometry(available.adjusted(0, 0, -100, -100));
    c->showWindow();
    drainEvents();
    TabWindowController* torn = c->moveTabToNewWindow(1, available.bottomRight() - QPoint(20, 20));
    ASSERT_TRUE(torn);
    drainEvents();
    EXPECT_TRUE(onScreen(torn)) << torn->window()->frameGeometry().x() << "," << torn->window()->frameGeometry().y();
    EXPECT_EQ(torn->window()->size(), c->window()->size());
}

} // namespace
