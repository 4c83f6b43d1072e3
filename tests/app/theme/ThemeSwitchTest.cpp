#include "theme/ZVThemeProvider.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "tabwin/TabWindowController.h"
#include "tabwin/VQThemeProvider.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class ThemeSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setStorageFolder(dir.path());
        ZVThemeProvider::current(); // the first read is tested in its own processes
        observer = std::make_unique<QObject>();
        for (const char* name : {Global_ThemeWillChange, Global_ThemeDidChange}) {
            NotificationCenter::defaultCenter().addObserver(
                observer.get(),
                [this](const Notification& n) {
                    ZVTheme* seen = ZVThemeProvider::current();
                    events << QString("%1:%2:%3")
                                  .arg(n.name)
                                  .arg(seen ? seen->id() : -1)
                                  .arg(QThread::currentThread() == qApp->thread() ? "main" : "other");
                    EXPECT_EQ(n.object, nullptr);
                    EXPECT_TRUE(n.userInfo.isEmpty());
                },
                name, nullptr);
        }
    }
    void TearDown() override { ZVThemeProvider::setCurrent(ZVThemeProvider::blue()); }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/theme-XXXXXX"};
    std::unique_ptr<QObject> observer;
    QStringList events;
};

TEST_F(ThemeSwitch, AnnouncesTheSwitchAroundStoringAndRestylingTheWindows)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::green());
    events.clear();

    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(events, (QStringList{"Global_ThemeWillChange:1:main", "Global_ThemeDidChange:4:main"}));
    EXPECT_EQ(ZVThemeProvider::current(), ZVThemeProvider::night());
    EXPECT_EQ(UserDefaults::standard().integer("CurrentTheme"), 4);
    EXPECT_EQ(VQThemeProvider::sharedInstance()->current(), VQThemeProvider::sharedInstance()->night());

    ZVThemeProvider::setCurrent(ZVThemeProvider::sunset());
    EXPECT_EQ(VQThemeProvider::sharedInstance()->current(), VQThemeProvider::sharedInstance()->day());
    EXPECT_EQ(UserDefaults::standard().integer("CurrentTheme"), 3);
}

TEST_F(ThemeSwitch, WindowsAreRestyledBeforeTheDidChangeObserversRun)
{
    VQTheme* windowThemeSeen = nullptr;
    QObject probe;
    NotificationCenter::defaultCenter().addObserver(
        &probe, [&](const Notification&) { windowThemeSeen = VQThemeProvider::sharedInstance()->current(); },
        Global_ThemeDidChange, nullptr);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(windowThemeSeen, VQThemeProvider::sharedInstance()->night());
}

TEST_F(ThemeSwitch, SwitchingToTheCurrentThemeDoesItAllAgain)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    UserDefaults::standard().removeValue("CurrentTheme");
    events.clear();
    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    EXPECT_EQ(events, (QStringList{"Global_ThemeWillChange:0:main", "Global_ThemeDidChange:0:main"}));
    EXPECT_TRUE(UserDefaults::standard().hasStoredValue("CurrentTheme"));
    EXPECT_EQ(UserDefaults::standard().integer("CurrentTheme"), 0);
}

TEST_F(ThemeSwitch, TheStoredIdIsWrittenWhetherOrNotThemesAreRemembered)
{
    UserDefaults::standard().setValue("RememberCurrentTheme", 0);
    ZVThemeProvider::setCurrent(ZVThemeProvider::sunset());
    EXPECT_EQ(UserDefaults::standard().integer("CurrentTheme"), 3);
}

TEST_F(ThemeSwitch, NullIsIgnored)
{
    ZVTheme* before = ZVThemeProvider::current();
    events.clear();
    ZVThemeProvider::setCurrent(nullptr);
    EXPECT_EQ(ZVThemeProvider::current(), before);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ThemeSwitch, ASwitchFromAnotherThreadRunsOnTheMainThreadAndWaits)
{
    events.clear();
    std::atomic<bool> done{false};
    ZVTheme* seenAfter = nullptr;
    std::thread worker([&] {
        ZVThemeProvider::setCurrent(ZVThemeProvider::green());
        seenAfter = ZVThemeProvider::current();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(seenAfter, ZVThemeProvider::green());
    EXPECT_EQ(events, (QStringList{"Global_ThemeWillChange:2:main", "Global_ThemeDidChange:1:main"}));
}

TEST(ThemeLineWidth, IsOnePixelOfTheFrontWindow)
{
    ASSERT_EQ(TabWindowController::main(), nullptr);
    EXPECT_DOUBLE_EQ(ZVThemeProvider::blue()->lineWidth(), 1.0);
    QPointer<TabWindowController> controller = TabWindowController::create<TabWindowController>();
    controller->showWindow();
    const double ratio = controller->window()->devicePixelRatioF();
    EXPECT_DOUBLE_EQ(ZVThemeProvider::night()->lineWidth(), 1.0 / ratio);
    controller->close();
    EXPECT_DOUBLE_EQ(ZVThemeProvider::red()->lineWidth(), 1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
