/*
 * Tests an image button that tints one raw picture into an ordinary and an alternate image and
 * picks between them by hover and toggle state. The tests read single pixels, either from the
 * button's stored images or from a painted copy of the whole button. Most of them follow one path:
 * a raw image goes in, the window is shown or the theme switched, and the tinted result is
 * compared. Showing the window matters, because the button hears of theme changes only while it is
 * in a shown window and catches up when it is shown again.
 */
#include "controls/ZVButton.h"

#include "ControlsTestSupport.h"

#include "VQNotificationCenter.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>

using zvcontrols::paintedImage;

namespace {

// A black square on a clear ground: the shape the tints fill.
QPixmap rawSquare()
{
    // The square covers pixels 2 to 5 both ways, which leaves a clear border of two pixels.
    // Position (3, 3), read throughout these tests, is therefore inside the shape.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return QPixmap::fromImage(image);
}

QRgb colourOf(const QPixmap& pixmap)
{
    return pixmap.toImage().pixel(3, 3);
}

void hover(QWidget* widget, bool inside)
{
    // The events go straight to the widget, so the result does not hang on where the real pointer
    // is.
    if (inside) {
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

class ZVButtonTest : public zvcontrols::ThemedTest {
protected:
    ZVButton* makeButton()
    {
        // The window owns the button. Its size equals that of the raw image, so image and widget
        // pixels can be read at the same position.
        auto* button = new ZVButton(&window);
        button->resize(8, 8);
        button->setImage(rawSquare());
        return button;
    }
    QWidget window;
};

TEST_F(ZVButtonTest, RecoloursForTheThemeFromTheRawImage)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    ZVButton* button = makeButton();
    window.show();
    EXPECT_EQ(colourOf(button->image()), qRgb(255, 255, 255));
    EXPECT_EQ(colourOf(button->alternateImage()), qRgb(58, 123, 226));
    // Kept to compare with the image made on the second visit to the night theme. If tints were
    // laid over earlier tints, the two could differ.
    const QImage nightImage = button->image().toImage();

    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    EXPECT_EQ(colourOf(button->image()), qRgb(0, 0, 0)) << "light themes show the shape in the label colour";
    EXPECT_EQ(colourOf(button->alternateImage()), qRgb(255, 68, 60));

    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(button->image().toImage(), nightImage) << "made again from the raw image";
    EXPECT_EQ(colourOf(button->rawImage()), qRgb(0, 0, 0));

    button->setImage(rawSquare());
    EXPECT_EQ(colourOf(button->image()), qRgb(255, 255, 255)) << "a new image is tinted at once";
}

TEST_F(ZVButtonTest, ImagesDrawnInGreyShowInTheThemesTextColour)
{
    QImage grey(8, 8, QImage::Format_ARGB32_Premultiplied);
    grey.fill(qRgb(128, 128, 128));
    auto* button = new ZVButton(&window);
    button->setImage(QPixmap::fromImage(grey));
    // The label colour is black at 85 %, laid over the grey shape.
    EXPECT_NEAR(qRed(colourOf(button->image())), 19, 2);
    EXPECT_EQ(qAlpha(colourOf(button->image())), 255);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    // The window is never shown in this test, so the theme switch does not reach the button and
    // the rebuild has to be asked for.
    button->updateImages();
    EXPECT_EQ(colourOf(button->image()), qRgb(255, 255, 255));
}

TEST_F(ZVButtonTest, FixedTintsNeedBothColours)
{
    ZVButton* both = makeButton();
    both->setTintColor(Qt::green);
    both->setAlternateTintColor(Qt::blue);
    // With only the main tint set, the alternate image falls back to the theme's primary colour.
    ZVButton* one = makeButton();
    one->setTintColor(Qt::green);
    // The tints were set before this, so showing the window builds the images with them.
    window.show();
    for (ZVTheme* theme : {ZVThemeProvider::blue(), ZVThemeProvider::night(), ZVThemeProvider::sunset()}) {
        ZVThemeProvider::setCurrent(theme);
        EXPECT_EQ(colourOf(both->image()), qRgb(0, 255, 0)) << theme->id();
        EXPECT_EQ(colourOf(both->alternateImage()), qRgb(0, 0, 255)) << theme->id();
        EXPECT_EQ(colourOf(one->alternateImage()), theme->primaryColor().rgb()) << theme->id();
    }
}

TEST_F(ZVButtonTest, TintsSetInAWindowWaitForTheNextRebuild)
{
    ZVButton* button = makeButton();
    window.show();
    button->setTintColor(Qt::green);
    button->setAlternateTintColor(Qt::blue);
    // Still black: the two setters store their colours without remaking the images, unlike
    // setImage(), which tints at once.
    EXPECT_EQ(colourOf(button->image()), qRgb(0, 0, 0));
    ZVThemeProvider::setCurrent(ZVThemeProvider::green());
    EXPECT_EQ(colourOf(button->image()), qRgb(0, 255, 0));
}

TEST_F(ZVButtonTest, ObservesTheThemeOnlyWhileInAWindow)
{
    ZVButton* button = makeButton();
    // Having a parent is not enough to start observing; the window must be shown.
    EXPECT_EQ(VQNotificationCenter::recordedCount(button), 0);
    window.show();
    EXPECT_EQ(VQNotificationCenter::recordedCount(button), 1);
    window.hide();
    EXPECT_EQ(VQNotificationCenter::recordedCount(button), 0);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(colourOf(button->image()), qRgb(0, 0, 0)) << "out of a window it keeps its look";
    // No theme change is sent here. The button picks up the night theme because being shown
    // rebuilds its images.
    window.show();
    EXPECT_EQ(colourOf(button->image()), qRgb(255, 255, 255));
}

TEST_F(ZVButtonTest, ChoosesTheAlternateImageOnHoverAndWhileAToggleIsOn)
{
    struct Case {
        const char* name;
        bool canToggle, checked, enabled, hovered, alternate;
    };
    // Being disabled blocks the effect of hovering but not that of a toggle that is on, as the
    // third and fifth rows show.
    const Case cases[] = {
        {"plain at rest", false, false, true, false, false},
        {"plain hovered", false, false, true, true, true},
        {"disabled hovered", false, false, false, true, false},
        {"toggle on, pointer outside", true, true, true, false, true},
        {"disabled toggle on", true, true, false, false, true},
        {"toggle off", true, false, true, false, false},
    };
    window.show();
    for (const Case& c : cases) {
        ZVButton* button = new ZVButton(&window);
        // This has to come before setChecked(), which does nothing on a button that is not
        // checkable.
        button->setCanToggle(c.canToggle);
        button->setImage(rawSquare());
        button->resize(8, 8);
        button->setChecked(c.checked);
        button->setEnabled(c.enabled);
        hover(button, c.hovered);
        EXPECT_EQ(button->isCheckable(), c.canToggle) << c.name;
        EXPECT_EQ(button->showsAlternateImage(), c.alternate) << c.name;
        // A disabled button draws faint: compare the colour apart from its strength.
        const QRgb painted = qUnpremultiply(paintedImage(button).pixel(3, 3));
        const QRgb expected = c.alternate ? ZVThemeProvider::blue()->primaryColor().rgb() : qRgb(0, 0, 0);
        EXPECT_NEAR(qRed(painted), qRed(expected), 2) << c.name;
        EXPECT_NEAR(qGreen(painted), qGreen(expected), 2) << c.name;
        EXPECT_NEAR(qBlue(painted), qBlue(expected), 2) << c.name;
        // Holds in both directions: enabled buttons paint at full strength, disabled ones must
        // not.
        EXPECT_EQ(qAlpha(painted) == 255, c.enabled) << c.name;
        hover(button, false);
        // A toggle that is on keeps the alternate image after the pointer leaves, so only
        // unchecked rows must fall back.
        if (!c.checked) {
            EXPECT_FALSE(button->showsAlternateImage()) << c.name;
        }
        delete button;
    }
}

TEST_F(ZVButtonTest, AToggleButtonFlipsOnClick)
{
    // setCanToggle() is not called here, so the test also shows that a new button toggles by
    // default.
    ZVButton* button = makeButton();
    window.show();
    button->click();
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(button->showsAlternateImage());
    button->click();
    EXPECT_FALSE(button->isChecked());
}

TEST_F(ZVButtonTest, AlternateTitleBecomesTheTooltipAndTheAccessibleName)
{
    ZVButton* button = makeButton();
    button->setAlternateTitle("Highlight");
    window.show();
    EXPECT_EQ(button->toolTip(), "Highlight");
    // Building the images moves the alternate title into the tooltip and empties the title.
    EXPECT_TRUE(button->alternateTitle().isEmpty());
    // A second rebuild finds the alternate title empty and must not wipe the tooltip set by the
    // first.
    button->updateImages();
    EXPECT_EQ(button->toolTip(), "Highlight");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Highlight");

    ZVButton* titled = makeButton();
    titled->setText("Underline");
    // A child made after its window was shown stays hidden until shown itself, so the rebuild is
    // called by hand. With no alternate title, the button's text becomes the tooltip.
    titled->updateImages();
    EXPECT_EQ(titled->toolTip(), "Underline");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(titled)->text(QAccessible::Name), "Underline");
}

TEST_F(ZVButtonTest, WithoutAnImageDrawsNothing)
{
    auto* button = new ZVButton(&window);
    button->resize(8, 8);
    window.show();
    EXPECT_TRUE(button->image().isNull());
    EXPECT_TRUE(button->alternateImage().isNull());
    // Checking the button makes it choose the alternate image, so the missing alternate is covered
    // when it paints.
    button->setChecked(true);
    EXPECT_EQ(qAlpha(paintedImage(button).pixel(3, 3)), 0);
}

TEST_F(ZVButtonTest, ADisabledButtonDrawsItsImageFaint)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    ZVButton* button = makeButton();
    window.show();
    // Full strength comes first as the baseline: the faint alpha is then 255 times the opacity
    // factor.
    EXPECT_EQ(qAlpha(paintedImage(button).pixel(3, 3)), 255);
    button->setEnabled(false);
    EXPECT_NEAR(qAlpha(paintedImage(button).pixel(3, 3)), int(255 * ZVButton::kDisabledOpacity), 2);
}

// Reached with Tab, the button shows where the keyboard is and takes Return as well as Space;
// a click leaves the keyboard where it was.
TEST_F(ZVButtonTest, TheKeyboardReachesItSeesItAndPressesIt)
{
    ZVButton* button = makeButton();
    button->resize(30, 30);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    window.show();
    // A widget has the keyboard focus only while its window is active, so the focus checks below
    // depend on this.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus);

    const QColor ring = button->palette().color(QPalette::Highlight);
    // Samples the middle of the top edge, one pixel in, where the focus ring runs on a button 30
    // pixels wide.
    const auto ringShown = [&] { return QColor(paintedImage(button).pixel(15, 1)) == ring; };
    // The window gave its only control the keyboard as it opened.
    button->clearFocus();
    EXPECT_FALSE(ringShown());
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(ringShown()) << "the focused button is ringed";

    // Key_Return is the main key and Key_Enter the one on the keypad; both must press the button,
    // and so must Space.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(button, key);
    EXPECT_EQ(clicks, 3);
    button->setEnabled(false);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 3) << "a disabled button is not pressed";
}

} // namespace
