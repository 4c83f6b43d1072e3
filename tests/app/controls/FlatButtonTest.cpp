/*
 * Drives buttons through their setters and through mouse events sent by hand, then reads back the
 * colours they show, their on state, their clicks and the frames of icon and title. No window is
 * shown and no theme is involved. A change to off is animated, so tests that read the off colours
 * straight away first set the off duration to 0, and one test lets the animation run and polls for
 * its end. Clicks are counted with a signal spy attached before the first event.
 */
#include "controls/FlatButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QPixmap square(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::black);
    return pixmap;
}

QColor grey(float level)
{
    // QColor compares its stored components, which are finer than 8 bits, so an expected grey must
    // be built from the same fraction the button uses and not from a rounded level.
    return QColor::fromRgbF(level, level, level);
}

// sendEvent delivers before it returns, so the caller can check the button's state on the next
// line and the event may live on the stack. An unshown widget gets it too.
void send(QWidget* button, QEvent::Type type)
{
    const QPointF at(5, 5);
    if (type == QEvent::Enter) {
        QEnterEvent event(at, at, at);
        QCoreApplication::sendEvent(button, &event);
    } else if (type == QEvent::Leave) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(button, &event);
    } else {
        // The buttons argument is the state after the event: the left button is held after a
        // press, and none after a release.
        QMouseEvent event(type, at, at, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &event);
    }
}

// Setting one colour is enough to apply the whole set: after setTextColor the background, border
// and icon show their defaults as well.
TEST(FlatButton, ShowsNoColoursUntilSomethingAppliesThem)
{
    FlatButton button;
    EXPECT_FALSE(button.shownButtonColor().isValid());
    EXPECT_FALSE(button.shownIconColor().isValid());
    EXPECT_EQ(button.startedAnimations(), 0);
    button.setTextColor(Qt::blue);
    EXPECT_EQ(button.shownButtonColor(), QColor(Qt::white));
    EXPECT_EQ(button.shownBorderColor(), grey(1 / 3.0f));
    EXPECT_EQ(button.shownIconColor(), grey(0.5f));
    EXPECT_EQ(button.shownTitleColor(), QColor(Qt::blue));
}

TEST(FlatButton, InitialColoursOnAndOff)
{
    FlatButton button;
    // With no duration the off colours are in place as soon as setOn(false) returns.
    button.setOffAnimationDuration(0);
    button.setOn(true);
    EXPECT_EQ(button.shownButtonColor(), QColor(Qt::white));
    EXPECT_EQ(button.shownBorderColor(), QColor(Qt::white));
    EXPECT_EQ(button.shownIconColor(), QColor(Qt::black));
    EXPECT_EQ(button.shownTitleColor(), grey(0.5f));
    button.setOn(false);
    EXPECT_EQ(button.shownBorderColor(), grey(1 / 3.0f));
    EXPECT_EQ(button.shownIconColor(), grey(0.5f));
}

TEST(FlatButton, SettingTheSameStateOrColourAnimatesNothing)
{
    FlatButton button;
    button.setOn(true);
    // How many animations one state change starts is not under test, so the later checks compare
    // with this count instead of a fixed number.
    const int afterFirst = button.startedAnimations();
    EXPECT_GT(afterFirst, 0);
    button.setOn(true);
    EXPECT_EQ(button.startedAnimations(), afterFirst);
    button.setActiveButtonColor(Qt::white); // the colour it already shows
    EXPECT_EQ(button.startedAnimations(), afterFirst);
    button.setActiveButtonColor(Qt::yellow);
    // Only the background differs from what is shown, so exactly one more animation starts.
    EXPECT_EQ(button.startedAnimations(), afterFirst + 1);

    // A new button is already off, so this is no change of state.
    FlatButton off;
    off.setOn(false);
    EXPECT_EQ(off.startedAnimations(), 0);
}

TEST(FlatButton, AnimatesToTheNormalColoursOverTheOffDuration)
{
    FlatButton button;
    button.setOn(true);
    button.setOffAnimationDuration(0.05);
    button.setOn(false);
    // Read before the event loop has run, so the animation is still at its starting colour.
    EXPECT_EQ(button.shownBorderColor(), QColor(Qt::white)) << "starts from the active colour";
    // Polling runs the event loop that drives the animation and returns as soon as the target is
    // reached, so no fixed delay is needed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.shownBorderColor() == grey(1 / 3.0f); }));
}

// With an alternate image the two icons trade places by alpha: turning on makes the main icon
// transparent and colours the alternate one, and turning off does the reverse.
TEST(FlatButton, AlternateImageSwapsTheIcons)
{
    FlatButton button;
    button.setImage(square(16));
    button.setAlternateImage(square(16));
    button.setOffAnimationDuration(0);
    button.setOn(true);
    EXPECT_EQ(button.shownIconColor().alpha(), 0);
    EXPECT_EQ(button.shownAlternateIconColor(), QColor(Qt::black));
    button.setOn(false);
    EXPECT_EQ(button.shownIconColor(), grey(0.5f));
    EXPECT_EQ(button.shownAlternateIconColor().alpha(), 0);
}

TEST(FlatButton, GlowOnlyWithRadiusAndOpacity)
{
    FlatButton button;
    button.setOffAnimationDuration(0);
    button.setGlowRadius(6);
    button.setOn(true);
    EXPECT_FALSE(button.shownGlowColor().isValid()) << "opacity 0: the glow is never coloured";
    // The button is already on, so giving the glow an opacity has to colour it at once, without
    // another change of state.
    button.setGlowOpacity(0.8f);
    EXPECT_EQ(button.shownGlowColor(), QColor(Qt::black));
    button.setOn(false);
    EXPECT_EQ(button.shownGlowColor().alpha(), 0);
}

TEST(FlatButton, MomentaryAndToggleMouseSequences)
{
    // The state expected after each event, with clicks as a running total and not the number per
    // step.
    struct Step {
        QEvent::Type event;
        bool on;
        int clicks;
    };
    // Entering turns both kinds on and pressing turns them off again. A momentary button comes
    // back on at release and goes off when the pointer leaves. A toggle stays off at release and
    // goes on at leave, so one click leaves it resting on.
    const std::pair<bool, std::vector<Step>> cases[] = {
        {true,
         {{QEvent::Enter, true, 0},
          {QEvent::MouseButtonPress, false, 0},
          {QEvent::MouseButtonRelease, true, 1},
          {QEvent::Leave, false, 1}}},
        {false,
         {{QEvent::Enter, true, 0},
          {QEvent::MouseButtonPress, false, 0},
          {QEvent::MouseButtonRelease, false, 1},
          {QEvent::Leave, true, 1}}},
    };
    for (const auto& [momentary, steps] : cases) {
        FlatButton button;
        button.setMomentary(momentary);
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        for (const Step& step : steps) {
            send(&button, step.event);
            EXPECT_EQ(button.isOn(), step.on) << momentary << " " << step.event;
            EXPECT_EQ(clicks.count(), step.clicks) << momentary << " " << step.event;
        }
    }
}

// The click depends on the pointer staying inside: a leave after the press cancels it, so the
// release that follows must stay silent.
TEST(FlatButton, LeavingBetweenPressAndReleaseSendsNothing)
{
    FlatButton button;
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    send(&button, QEvent::MouseButtonPress);
    send(&button, QEvent::Leave);
    send(&button, QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks.count(), 0);
}

TEST(FlatButton, DisabledIsHalfTransparentAndTakesNoPress)
{
    FlatButton button;
    button.setEnabled(false);
    EXPECT_EQ(button.opacity(), 0.5);
    send(&button, QEvent::MouseButtonPress);
    EXPECT_FALSE(button.isOn());
    button.setEnabled(true);
    EXPECT_EQ(button.opacity(), 1.0);
}

TEST(FlatButton, PlacesIconAndTitleByImagePosition)
{
    struct Case {
        FlatButton::ImagePosition position;
        QSize bounds;
        int image;
        // Read only in the NoImage case; for the other positions the expected origin is worked out
        // in the loop from the measured title.
        QPointF icon;
        // The title's origin from its measured size (tw, th).
        QPointF (*title)(qreal W, qreal H, qreal tw, qreal th);
    };
    const Case cases[] = {
        {FlatButton::ImageLeft,
         {100, 30},
         16,
         {},
         [](qreal W, qreal H, qreal tw, qreal th) { return QPointF(W - tw - 6, std::round((H - th) / 2)); }},
        {FlatButton::ImageAbove,
         {60, 60},
         24,
         {},
         [](qreal W, qreal H, qreal tw, qreal th) { return QPointF(std::round((W - tw) / 2), H - th - 2); }},
        {FlatButton::NoImage,
         {80, 30},
         16,
         {0, 0},
         [](qreal W, qreal H, qreal tw, qreal th) {
             return QPointF(std::round((W - tw) / 2), std::round((H - th) / 2));
         }},
    };
    for (const Case& c : cases) {
        FlatButton button;
        button.setText("Go");
        button.resize(c.bounds);
        button.setImage(square(c.image));
        button.setImagePosition(c.position);
        // The title's size depends on the font of the machine, so it is taken from the button
        // itself and only the positions are checked.
        const QRectF title = button.titleFrame();
        const QRectF icon = button.iconFrame();
        const qreal W = c.bounds.width(), H = c.bounds.height();
        EXPECT_EQ(title.topLeft(), c.title(W, H, title.width(), title.height())) << c.position;
        EXPECT_EQ(icon.size(), QSizeF(c.image, c.image));
        if (c.position == FlatButton::ImageLeft) {
            // The free width is split into three and the icon starts after the first share. With a
            // width of 100, a 16-point image and a title 24 wide, that is (100 - 40) / 3 = 20.
            const qreal h = std::round((W - (c.image + title.width())) / 3);
            EXPECT_EQ(icon.topLeft(), QPointF(h, std::round((H - c.image) / 2)));
        } else if (c.position == FlatButton::ImageAbove) {
            // The same split, vertically: with a height of 60, a 24-point image and a title 16
            // high, 20 / 3 rounds to 7.
            const qreal v = std::round((H - (c.image + title.height())) / 3);
            EXPECT_EQ(icon.topLeft(), QPointF(std::round((W - c.image) / 2), v));
        } else {
            // The icon frame keeps the image's size without an image position, but stays at the
            // origin.
            EXPECT_EQ(icon.topLeft(), c.icon);
        }
    }
}

// Red falls from value 1.0 to 0.8 with hue and saturation kept. Black has nothing to lose and
// comes out at 0.2 instead. An invalid colour gives the same value as black, but fully
// transparent.
TEST(FlatButton, TintedColorIsDarker)
{
    const QColor red = FlatButton::tintedColor(Qt::red);
    EXPECT_FLOAT_EQ(red.hsvHueF(), 0.0f);
    EXPECT_FLOAT_EQ(red.hsvSaturationF(), 1.0f);
    EXPECT_NEAR(red.valueF(), 0.8f, 1e-3);
    EXPECT_NEAR(FlatButton::tintedColor(Qt::black).valueF(), 0.2f, 1e-3);
    const QColor none = FlatButton::tintedColor(QColor());
    EXPECT_NEAR(none.valueF(), 0.2f, 1e-3);
    EXPECT_EQ(none.alpha(), 0);
}

} // namespace
