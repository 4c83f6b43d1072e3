/*
 * Puts one themed control of each kind into a shown window, switches the theme and checks that
 * they all take on the new colours. Colours are read from a picture of the whole window or from
 * the controls' getters. Further tests check that a switch repaints a plain child of a themed
 * view, and that controls taken out of the window keep their old colours until they are put back.
 */
#include "controls/ZVBars.h"
#include "controls/ZVButton.h"
#include "controls/ZVNumberBubble.h"
#include "controls/ZVTextField.h"
#include "controls/ZVView.h"

#include "ControlsTestSupport.h"

#include <QTest>

using zvcontrols::paintedImage;

namespace {

// Has no theme code of its own, so a repaint after a switch must have been caused by the themed
// view above it.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

QPixmap blackSquare()
{
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::black);
    return pixmap;
}

// One window with a themed control of each kind, as a document tab lays them out.
class ThemeSwitchRestyle : public zvcontrols::ThemedTest {
protected:
    void SetUp() override
    {
        // Sets the blue theme first, so that the controls are built and shown in a known one.
        ThemedTest::SetUp();
        window.resize(200, 100);
        root = new ZVView(&window);
        root->setGeometry(0, 0, 200, 100);
        bar = new ZVHorizontalInfoBar(root);
        bar->setGeometry(0, 0, 200, 20);
        bubble = new ZVNumberBubble(root);
        bubble->setGeometry(10, 30, 40, 20);
        label = new ZVTextField("Page", root);
        label->setGeometry(60, 30, 40, 20);
        label->setLabelLevel(3);
        button = new ZVButton(root);
        button->setGeometry(110, 30, 8, 8);
        button->setImage(blackSquare());
        counter = new PaintCounter(root);
        counter->setGeometry(150, 60, 20, 20);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Owns all the controls below through the parent chain, so the plain pointers need no
    // deletion.
    QWidget window;
    ZVView* root = nullptr;
    ZVHorizontalInfoBar* bar = nullptr;
    ZVNumberBubble* bubble = nullptr;
    ZVTextField* label = nullptr;
    ZVButton* button = nullptr;
    PaintCounter* counter = nullptr;
};

TEST_F(ThemeSwitchRestyle, EverySwitchRecoloursEveryControl)
{
    // Blue comes last because it is the starting theme; this way every step is a real change.
    for (ZVTheme* theme : {ZVThemeProvider::night(), ZVThemeProvider::red(), ZVThemeProvider::green(),
                           ZVThemeProvider::sunset(), ZVThemeProvider::blue()}) {
        ZVThemeProvider::setCurrent(theme);
        const QImage image = paintedImage(&window);
        // Sample points are in window coordinates: (190, 90) is bare ground of the root view, (5,
        // 18) lies near the bottom of the 20-pixel bar, (16, 40) is (6, 10) inside the bubble, and
        // (113, 33) is (3, 3) inside the button.
        EXPECT_EQ(image.pixel(190, 90), theme->contentViewBackgroundColor().rgba()) << theme->id();
        EXPECT_EQ(image.pixel(5, 18), theme->borderColor().rgba()) << theme->id();
        EXPECT_EQ(image.pixel(16, 40), theme->primaryColor().rgba()) << theme->id();
        EXPECT_EQ(label->textColor(), theme->tertiaryLabelColor()) << theme->id();
        EXPECT_EQ(button->alternateImage().toImage().pixel(3, 3), theme->primaryColor().rgb()) << theme->id();
        EXPECT_EQ(image.pixel(113, 33), theme->isDark() ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << theme->id();
    }
}

TEST_F(ThemeSwitchRestyle, ASwitchRepaintsTheDescendantsOfAThemedView)
{
    // The first paint has to be over before counting, or it could be mistaken for one caused by
    // the switch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter->paints > 0; }));
    const int before = counter->paints;
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter->paints > before; }));
}

TEST_F(ThemeSwitchRestyle, ControlsOutOfAWindowCatchUpWhenTheyComeBack)
{
    // Takes the whole tree of controls out of the window, so none of them follows the switch
    // below.
    root->setParent(nullptr);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(label->textColor(), ZVThemeProvider::blue()->tertiaryLabelColor());
    EXPECT_EQ(button->image().toImage().pixel(3, 3), qRgb(0, 0, 0));
    // setParent hides a widget and nothing shows it again here, so the controls catch up on
    // joining the window and not on being shown.
    root->setParent(&window);
    EXPECT_EQ(label->textColor(), ZVThemeProvider::night()->tertiaryLabelColor());
    EXPECT_EQ(button->image().toImage().pixel(3, 3), qRgb(255, 255, 255));
}

} // namespace
