#include "Recording.h"

#include "tabwin/FilledArea.h"
#include "tabwin/TabStripView.h"
#include "tabwin/VQThemeProvider.h"
#include "tabwin/ViewDisplay.h"

#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace tabwintest;

namespace {

class WindowTheme : public ::testing::Test {
protected:
    void TearDown() override
    {
        VQThemeProvider::sharedInstance()->setCurrent(VQThemeProvider::sharedInstance()->day());
        delete controller.data();
        drainEvents();
    }

    static QColor fill(QWidget* root, const char* name)
    {
        auto* area = root->findChild<FilledArea*>(name);
        return area ? area->fillColor() : QColor();
    }

    Log log = std::make_shared<QStringList>();
    QPointer<RecordingController> controller = TabWindowController::create<RecordingController>(log);
};

TEST_F(WindowTheme, DayAndNightAreDistinctAndStable)
{
    VQThemeProvider* provider = VQThemeProvider::sharedInstance();
    EXPECT_EQ(VQThemeProvider::shared(), provider);
    ASSERT_NE(provider->day(), nullptr);
    ASSERT_NE(provider->night(), nullptr);
    EXPECT_NE(provider->day(), provider->night());
    EXPECT_FALSE(provider->day()->isDark());
    EXPECT_TRUE(provider->night()->isDark());
    // Night draws darker chrome than day in every role a window uses.
    EXPECT_LT(provider->night()->toolbarBackgroundColor().lightness(),
              provider->day()->toolbarBackgroundColor().lightness());
    EXPECT_LT(provider->night()->windowBackgroundColor().lightness(),
              provider->day()->windowBackgroundColor().lightness());
    EXPECT_GT(provider->night()->tabTitleColor().lightness(), provider->night()->tabStripBackgroundColor().lightness());
    EXPECT_LT(provider->day()->tabTitleColor().lightness(), provider->day()->tabStripBackgroundColor().lightness());
}

TEST_F(WindowTheme, WindowsRestyleOnEverySwitchAndNewWindowsStartInTheCurrentTheme)
{
    VQThemeProvider* provider = VQThemeProvider::sharedInstance();
    QSignalSpy spy(provider, &VQThemeProvider::currentChanged);
    QWidget* window = controller->window();
    EXPECT_EQ(fill(window, "toolbarArea"), provider->day()->toolbarBackgroundColor());

    provider->setCurrent(provider->night());
    EXPECT_EQ(provider->current(), provider->night());
    EXPECT_EQ(fill(window, "toolbarArea"), provider->night()->toolbarBackgroundColor());
    EXPECT_EQ(fill(window, "tabContentArea"), provider->night()->windowBackgroundColor());
    EXPECT_EQ(controller->tabStripView()->tabBar()->palette().color(QPalette::WindowText),
              provider->night()->tabTitleColor());

    QPointer<RecordingController> later = TabWindowController::create<RecordingController>(log);
    EXPECT_EQ(fill(later->window(), "toolbarArea"), provider->night()->toolbarBackgroundColor());
    delete later.data();

    provider->setCurrent(provider->night()); // the same theme again still repaints
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(WindowTheme, ThemesFromElsewhereAreIgnored)
{
    VQThemeProvider* provider = VQThemeProvider::sharedInstance();
    QSignalSpy spy(provider, &VQThemeProvider::currentChanged);
    provider->setCurrent(nullptr);
    EXPECT_EQ(provider->current(), provider->day());
    EXPECT_EQ(spy.count(), 0);
}

TEST(ViewDisplay, MarksTheWholeSubtree)
{
    struct Counting : QWidget {
        using QWidget::QWidget;
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    QWidget root;
    auto* child = new Counting(&root);
    auto* grandChild = new Counting(child);
    root.resize(100, 100);
    child->resize(50, 50);
    grandChild->resize(20, 20);
    root.show();
    QCoreApplication::processEvents();
    child->paints = grandChild->paints = 0;

    vq_recursivelySetNeedsDisplay(&root, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(grandChild->paints, 0);

    vq_recursivelySetNeedsDisplay(&root, true);
    QCoreApplication::processEvents();
    EXPECT_GE(child->paints, 1);
    EXPECT_GE(grandChild->paints, 1);
    vq_recursivelySetNeedsDisplay(nullptr, true); // no crash
}

} // namespace
