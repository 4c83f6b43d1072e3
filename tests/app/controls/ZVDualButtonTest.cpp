/*
 * Tests a button made of two areas, a square holding an image and a title area beside it, whose
 * colours depend on style, state, enabled flag and theme. A table of cases drives one
 * parameterised test that builds a button, puts it in the wanted state, paints it and samples one
 * pixel from each area and one from the image. Title colours are checked apart from painting, by
 * asking the look function directly, since the smoothed edges of letters make poor samples. The
 * theme must be set before a button is made and painted, because it is global.
 */
#include "controls/ZVDualButton.h"

#include "ControlsTestSupport.h"

#include <QAccessible>
#include <QEnterEvent>

using zvcontrols::paintedImage;
using State = ZVDualButton::State;

namespace {

QPixmap opaqueSquare()
{
    // Smaller than the button's height of 32, so the square's own fill stays visible around the
    // image: centred, it leaves 7 pixels on each side.
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::black);
    return pixmap;
}

QRgb white(int level)
{
    return qRgb(level, level, level);
}

// One row of the table. Colours made with qRgb() have full alpha and so are never 0, which frees 0
// to mean a colour taken from the theme. The theme is a function pointer, so it is fetched when
// the test runs and not while the table is being built.
struct DualCase {
    int style;
    State state;
    bool enabled;
    ZVTheme* (*theme)();
    QRgb square;    // 0: the theme's primary colour
    QRgb titleArea; // 0: the theme's secondary colour
    int imageLevel; // grey of the image: 250 near-white, 84 dark grey
    int alpha;      // of the two areas
};

class DualButtonLooks : public zvcontrols::ThemedTest, public ::testing::WithParamInterface<DualCase> {};

TEST_P(DualButtonLooks, PaintsTheStyleAndStateColours)
{
    const DualCase c = GetParam();
    ZVTheme* theme = c.theme();
    ZVThemeProvider::setCurrent(theme);
    ZVDualButton button;
    button.setImage(opaqueSquare());
    button.setText("Open");
    button.setStyle(c.style);
    button.resize(120, 32);
    button.setEnabled(c.enabled);
    if (c.state == State::Hover) {
        // The point lies in the title area, yet the square is expected to change as well: hovering
        // affects the whole button.
        QEnterEvent enter(QPointF(40, 10), QPointF(40, 10), QPointF(40, 10));
        QCoreApplication::sendEvent(&button, &enter);
    }
    if (c.state == State::Pressed)
        button.setDown(true);
    // The condition reads as (enabled or pressed) ? state : Rest. A disabled button under the
    // pointer must therefore report Rest, while a pressed row expects Pressed.
    ASSERT_EQ(button.currentState(), c.enabled || c.state == State::Pressed ? c.state : State::Rest);

    const QImage image = paintedImage(&button);
    const QRgb square = c.square ? c.square : theme->primaryColor().rgb();
    const QRgb titleArea = c.titleArea ? c.titleArea : theme->secondaryColor().rgb();
    // A translucent fill loses a little precision to premultiplication.
    auto expectColour = [](QRgb painted, QRgb expected, int alpha, const char* what) {
        // Alpha is compared on the painted value, but the colour only after undoing
        // premultiplication. A disabled area has alpha 77, which would otherwise scale its
        // channels to about 30 %.
        const QRgb rgb = qUnpremultiply(painted);
        EXPECT_EQ(qAlpha(painted), alpha) << what;
        EXPECT_NEAR(qRed(rgb), qRed(expected), 2) << what;
        EXPECT_NEAR(qGreen(rgb), qGreen(expected), 2) << what;
        EXPECT_NEAR(qBlue(rgb), qBlue(expected), 2) << what;
    };
    expectColour(image.pixel(3, 3), square, c.alpha, "square");
    expectColour(image.pixel(117, 3), titleArea, c.alpha, "title area");
    // The image pixel is read without that correction. As a premultiplied channel cannot exceed
    // its alpha, the level of 250 in the disabled rows means the image is not faded along with the
    // two areas.
    EXPECT_NEAR(qGreen(image.pixel(16, 16)), c.imageLevel, 1) << "the image sits in the square";
}

// The disabled hover row repeats the colours of the disabled rest row. The last row gives style 7
// the same result as style 0, so a style number without a look of its own falls back to that one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DualButtonLooks,
    ::testing::Values(DualCase{0, State::Rest, true, &ZVThemeProvider::blue, white(153), white(128), 250, 255},
                      DualCase{0, State::Rest, false, &ZVThemeProvider::blue, white(153), white(128), 250, 77},
                      DualCase{0, State::Hover, true, &ZVThemeProvider::blue, 0, 0, 250, 255},
                      DualCase{0, State::Hover, false, &ZVThemeProvider::blue, white(153), white(128), 250, 77},
                      DualCase{0, State::Pressed, true, &ZVThemeProvider::blue, white(230), white(179), 84, 255},
                      DualCase{1, State::Rest, true, &ZVThemeProvider::blue, 0, white(209), 250, 255},
                      DualCase{1, State::Rest, true, &ZVThemeProvider::night, 0, white(102), 250, 255},
                      DualCase{1, State::Hover, true, &ZVThemeProvider::red, 0, 0, 250, 255},
                      DualCase{1, State::Pressed, true, &ZVThemeProvider::blue, white(153), white(128), 250, 255},
                      DualCase{2, State::Rest, true, &ZVThemeProvider::green, 0, 0, 250, 255},
                      DualCase{2, State::Hover, true, &ZVThemeProvider::blue, 0, white(153), 250, 255},
                      DualCase{2, State::Pressed, true, &ZVThemeProvider::sunset, white(153), white(128), 250, 255},
                      DualCase{7, State::Rest, true, &ZVThemeProvider::blue, white(153), white(128), 250, 255}));

TEST(DualButton, TitleColoursAndAccessibleName)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    // For the same style and state, the title is dark in a light theme and white in the night
    // theme.
    EXPECT_EQ(ZVDualButton::lookFor(1, State::Rest, true, *ZVThemeProvider::blue()).title.rgb(), qRgb(51, 51, 51));
    EXPECT_EQ(ZVDualButton::lookFor(1, State::Rest, true, *ZVThemeProvider::night()).title.rgb(), qRgb(255, 255, 255));
    EXPECT_EQ(ZVDualButton::lookFor(0, State::Pressed, true, *ZVThemeProvider::blue()).title.rgb(), qRgb(26, 26, 26));
    ZVDualButton button;
    button.setText("Merge");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name), "Merge");
}

} // namespace
