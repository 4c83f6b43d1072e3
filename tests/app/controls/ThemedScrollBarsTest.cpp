/*
 * Checks that the scroll bars of list and grid views go dark with the night theme and return to
 * the style's own look in a light one. A bar is judged by the mean grey of its rendered image,
 * which needs no knowledge of how the style draws its parts. The fixture supplies a long model and
 * a window; a test makes a view in that window, passes it to show(), and measures only once the
 * vertical bar is visible. The theme is global state, so each test sets the one it starts from.
 */
#include "controls/ZVCollectionView.h"
#include "controls/ZVTableView.h"
#include "controls/ZVThemedScrollBars.h"

#include "ControlsTestSupport.h"

#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <functional>

namespace {

// The mean grey level of what a scroll bar shows: its groove, knob and arrows together.
int meanGrey(QScrollBar* bar)
{
    const QImage image = bar->grab().toImage();
    // A 64-bit sum, so that large images cannot overflow it; each pixel adds at most 255.
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return int(sum / (qint64(image.width()) * image.height()));
}

// A list or grid of far more rows than it shows, so its vertical bar is up.
class ThemedScrollBarsTest : public zvcontrols::ThemedTest {
protected:
    void SetUp() override
    {
        ThemedTest::SetUp();
        for (int row = 0; row < 200; ++row)
            model.appendRow(new QStandardItem(QStringLiteral("Row %1").arg(row + 1)));
        window.resize(200, 200);
    }

    void show(QAbstractItemView* view)
    {
        view->setGeometry(0, 0, 200, 200);
        view->setModel(&model);
        view->show();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The bar appears only after the view has laid out its rows, which can come later than the
        // window's exposure. For the list, 200 rows of 20 pixels make 4000 against a height of
        // 200.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->verticalScrollBar()->isVisible(); }));
    }

    // Declared before the window so that it is destroyed after it, and after the views the window
    // still owns.
    QStandardItemModel model;
    QWidget window;
};

TEST_F(ThemedScrollBarsTest, ListsAndGridsBarsTurnDarkInTheNightThemeAndLightAgainAfter)
{
    const struct {
        const char* name;
        std::function<QAbstractItemView*(QWidget*)> make;
    } views[] = {
        {"list", [](QWidget* parent) {
             auto* table = new ZVTableView(parent);
             table->setRowHeight(20);
             return table;
         }},
        {"grid", [](QWidget* parent) {
             auto* grid = new ZVCollectionView(parent);
             grid->setGridSize(QSize(60, 60));
             return grid;
         }},
    };
    for (const auto& kind : views) {
        SCOPED_TRACE(kind.name);
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
        // Deleting the view at the end of the round also takes it out of the window's children, so
        // the window does not delete it again.
        std::unique_ptr<QAbstractItemView> view(kind.make(&window));
        show(view.get());
        QScrollBar* bar = view->verticalScrollBar();
        const int light = meanGrey(bar);
        EXPECT_GT(light, 180);

        ZVThemeProvider::setCurrent(ZVThemeProvider::night());
        EXPECT_LT(meanGrey(bar), 110);

        // Back in a light theme the bar is the style's own again, as it was before the switch.
        ZVThemeProvider::setCurrent(ZVThemeProvider::sunset());
        // The first light theme is only held to the threshold; the exact comparison waits until
        // the starting theme is back.
        EXPECT_GT(meanGrey(bar), 180);
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
        EXPECT_EQ(meanGrey(bar), light);
        // Equal greys could also come from a light palette set on the bar. The cleared attribute
        // shows that the bar has no palette of its own left.
        EXPECT_FALSE(bar->testAttribute(Qt::WA_SetPalette));
    }
}

TEST_F(ThemedScrollBarsTest, AViewMadeWhileTheNightThemeIsOnHasDarkBarsFromTheStart)
{
    // The theme is set before the view exists, so no later theme change can darken the bar: making
    // and showing the view has to do it.
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    auto* table = new ZVTableView(&window);
    table->setRowHeight(20);
    show(table);
    EXPECT_LT(meanGrey(table->verticalScrollBar()), 110);
}

} // namespace
