/*
 * Drives a popover controller through live widgets: where it opens, which hooks run and in what
 * order, what closes it, and how it follows the theme and the keyboard. Most tests show the
 * fixture's one RecordingPopover from a button of a ButtonWindow, then compare its hook list, its
 * screen rectangle and the button's checked state. The settings folder and the theme are shared by
 * the whole process, so the fixture sets both before each test and puts the theme back after it.
 * The keyboard test brings a popover of its own with three choices.
 */
#include "PopoverTestSupport.h"

#include "TestSupport.h"
#include "VQNotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "popover/ZVPopover.h"
#include "theme/ZVThemeProvider.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QHBoxLayout>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace popovertest;

namespace {

class PopoverControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // The folder is switched before the theme is set, so whatever that stores lands in this
        // test's own folder.
        UserDefaults::standard().setStorageFolder(settings.path());
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
        screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Leaves a centred 600 x 400 window about 50 pixels free on every side, which the position
        // checks below count on.
        ASSERT_GE(screen.width(), 700);
        ASSERT_GE(screen.height(), 500);
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT can leave the popover open.
        popover.close();
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
        // Written now, or the next test's switch of folder writes it into this one once it is
        // gone, leaving the folder behind.
        UserDefaults::standard().synchronize();
    }

    // A window of 600 x 400 in the middle of the screen with one 100 x 20 button at its centre.
    ButtonWindow middleWindow()
    {
        // Half the window's size is taken off the screen's centre. The button is centred in the
        // same way: 250 + 100 / 2 = 300 and 190 + 20 / 2 = 200.
        const QRect frame(screen.center() - QPoint(300, 200), QSize(600, 400));
        return ButtonWindow(frame, {QRect(250, 190, 100, 20)});
    }

    // Checks the controller's own answer and the widget's visibility, since the two could
    // disagree.
    void expectHidden()
    {
        EXPECT_FALSE(popover.isShown());
        EXPECT_FALSE(popover.popover()->isVisible());
    }

    // Declared before the popover and so destroyed after it: the folder is still there while the
    // popover is torn down.
    QTemporaryDir settings{zvtest::xattrCapableTempRoot() + "/pickers-XXXXXX"};
    QRect screen;
    RecordingPopover popover;
};

constexpr int kGap = ZVPopover::kGap;
constexpr int kW = RecordingPopover::kWidth;
constexpr int kH = RecordingPopover::kHeight;

// Wherever its button is, the popover hangs from it: below where the screen has room, else
// above; on the screen, inside the window where it fits, never over the button.
TEST_F(PopoverControllerTest, OpensAsItsButtonsDropDown)
{
    struct DropCase {
        const char* name;
        QRect windowFrame; // relative to the screen's top left
        QRect button;      // in the window
        PopoverEdge shown;
    };
    const int sw = screen.width();
    const int sh = screen.height();
    // In the second case the button's centre is at x 575 of the window, so a centred popover would
    // span 475 to 674; it has to slide left to end by 599. In the last case the button fills a
    // window that ends at the screen's bottom, which leaves no room below, so the popover goes
    // above.
    const DropCase cases[] = {
        {"middle of the screen", QRect(sw / 2 - 300, sh / 2 - 200, 600, 400), QRect(250, 190, 100, 20),
         PopoverEdge::bottom},
        // The annotation bar's buttons sit under the window's top, at its right end.
        {"top right of a window at the screen's top", QRect(sw - 600, 0, 600, 400), QRect(560, 40, 30, 30),
         PopoverEdge::bottom},
        {"top left of a window", QRect(0, 0, 600, 400), QRect(10, 40, 30, 30), PopoverEdge::bottom},
        {"window at the screen's bottom", QRect(100, sh - 40, 300, 40), QRect(0, 0, 300, 40), PopoverEdge::top},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The available area need not start at (0, 0), for instance beside a panel, so the frames
        // are shifted to its corner.
        ButtonWindow window(c.windowFrame.translated(screen.topLeft()), {c.button});
        QPushButton* button = window.buttons[0];
        // The bottom edge is asked for in every case; where another edge is expected, the popover
        // must have chosen it by itself.
        popover.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
        ASSERT_TRUE(popover.isShown());
        EXPECT_EQ(popover.popover()->shownEdge(), c.shown);
        const QRect frame = globalFrame(popover.popover());
        const QRect anchor = globalFrame(button);
        EXPECT_TRUE(screen.contains(frame));
        EXPECT_FALSE(frame.intersects(anchor));
        // Each window is at least 300 wide and the popover 200, so it can always fit between the
        // window's sides.
        EXPECT_GE(frame.left(), window.window->geometry().left());
        EXPECT_LE(frame.right(), window.window->geometry().right());
        // QRect::bottom() is y + height - 1, so the sums are written out to keep the gap exact.
        if (c.shown == PopoverEdge::bottom)
            EXPECT_EQ(frame.y(), anchor.y() + anchor.height() + kGap);
        else
            EXPECT_EQ(frame.y() + frame.height(), anchor.y() - kGap);
        // Closed before the button is destroyed at the end of the round, as losing its view would
        // close the popover too and hide a failure here.
        popover.close();
        expectHidden();
    }
}

TEST_F(PopoverControllerTest, AnchorsToTheGivenRectElseToTheWholeView)
{
    ButtonWindow window = middleWindow();
    QPushButton* button = window.buttons[0];
    const QRect anchor = globalFrame(button);

    // The rectangle is in the button's coordinates. Its centre is at x 80 + 20 / 2 = 90 and it
    // ends at y 10, so the popover's left edge lies 90 - 100 = -10 from the button's.
    popover.showPopoverRelativeToRect(QRect(80, 0, 20, 10), button, PopoverEdge::bottom);
    EXPECT_EQ(globalFrame(popover.popover()).topLeft(), anchor.topLeft() + QPoint(90 - kW / 2, 10 + kGap));

    // Shown again with no close() between. Without a rectangle the whole 100 x 20 button counts:
    // centre 50, lower end 20.
    popover.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
    EXPECT_EQ(globalFrame(popover.popover()).topLeft(), anchor.topLeft() + QPoint(50 - kW / 2, 20 + kGap));
}

TEST_F(PopoverControllerTest, ShowRunsTheHooksThenShowsTheView)
{
    ButtonWindow window = middleWindow();
    EXPECT_EQ(popover.positioningView(), nullptr);
    popover.showPopoverRelativeToRect(std::nullopt, window.buttons[0], PopoverEdge::bottom);
    // The theme hook runs on every showing, even when no theme has changed, so a subclass can do
    // its colouring there alone.
    EXPECT_EQ(popover.hooks, QStringList({"willShow", "theme:shown"}));
    // onWillShow runs while the popover is still hidden, so changes made to the view there are not
    // seen happening.
    EXPECT_FALSE(popover.visibleDuringWillShow);
    EXPECT_TRUE(popover.isShown());
    EXPECT_TRUE(popover.popover()->isVisible());
    // As the active popup it is sent the mouse presses made outside it, which closing by a click
    // depends on.
    EXPECT_EQ(QApplication::activePopupWidget(), popover.popover());
    EXPECT_EQ(popover.popover()->contentView(), popover.view());
    EXPECT_TRUE(popover.view()->isVisible());
    EXPECT_EQ(popover.positioningView(), window.buttons[0]);
    EXPECT_TRUE(popover.popover()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// Every way of closing runs onWillClose once, pops the toggle button back out and keeps the
// positioning view.
TEST_F(PopoverControllerTest, ClosesByCloseEscapeOrAClickOutside)
{
    struct CloseCase {
        const char* name;
        std::function<void(ZVPopoverController&, QWidget* otherButton)> close;
    };
    const CloseCase cases[] = {
        {"close()", [](ZVPopoverController& controller, QWidget*) { controller.close(); }},
        {"Escape",
         [](ZVPopoverController& controller, QWidget*) { QTest::keyClick(controller.popover(), Qt::Key_Escape); }},
        {"Escape from the view",
         [](ZVPopoverController& controller, QWidget*) { QTest::keyClick(controller.view(), Qt::Key_Escape); }},
        {"click outside",
         [](ZVPopoverController& controller, QWidget* other) {
             ZVPopover* p = controller.popover();
             // The click goes to the popover itself, at the other button's place in the popover's
             // coordinates. The popover's left edge is at x 250 + 50 - 100 = 200 of the window and
             // the point at 10 + 5 = 15, so x becomes -185, outside the popover.
             QTest::mouseClick(p, Qt::LeftButton, {}, p->mapFromGlobal(other->mapToGlobal(QPoint(5, 5))));
         }},
    };
    const QRect frame(screen.center() - QPoint(300, 200), QSize(600, 400));
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each round, while the popover is the same one throughout: it must open
        // again after each way of closing.
        ButtonWindow window(frame, {QRect(250, 190, 100, 20), QRect(10, 10, 60, 20)});
        QPushButton* toggle = window.buttons[0];
        // A real click would have checked the button; here the popover is opened from code, so the
        // test checks it by hand.
        toggle->setChecked(true);
        // The list grows over the popover's whole life, so it is emptied to hold this round's
        // hooks alone.
        popover.hooks.clear();
        popover.showPopoverRelativeToRect(std::nullopt, toggle, PopoverEdge::bottom);
        ASSERT_TRUE(popover.isShown());

        c.close(popover, window.buttons[1]);
        expectHidden();
        EXPECT_EQ(popover.hooks, QStringList({"willShow", "theme:shown", "willClose"}));
        EXPECT_FALSE(toggle->isChecked());
        // The view is kept after closing, so a lookup that starts from it still works.
        EXPECT_EQ(popover.positioningView(), toggle);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// Semitransient: a click outside closes the popover and goes on to what lies under it. The
// press comes to the popover's window, as the windowing system's grab sends it; the release to
// the window under the pointer, which Qt hands to the popover while it is open.
TEST_F(PopoverControllerTest, RealWindowAClickOnAnotherButtonClosesThisPopoverAndPressesThatButton)
{
    // X11 does not hand on a press that closes a popup (Qt does elsewhere): the fault shows there.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a window system (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    const QRect frame(screen.center() - QPoint(300, 200), QSize(600, 400));
    ButtonWindow window(frame, {QRect(50, 50, 100, 20), QRect(400, 50, 100, 20)});
    QPushButton* zoom = window.buttons[0];
    QPushButton* layout = window.buttons[1];
    // A second controller, so that two different pickers are in play, each with its own button.
    RecordingPopover other;
    QObject::connect(zoom, &QPushButton::clicked, [&] {
        popover.showPopoverRelativeToRect(std::nullopt, zoom, PopoverEdge::bottom);
    });
    QObject::connect(layout, &QPushButton::clicked, [&] {
        other.showPopoverRelativeToRect(std::nullopt, layout, PopoverEdge::bottom);
    });
    QWindow* windowHandle = window.window->windowHandle();
    const auto clickThroughPopover = [&](ZVPopover* open, QPushButton* button) {
        const QPoint at = button->mapToGlobal(button->rect().center());
        QTest::mousePress(open->windowHandle(), Qt::LeftButton, {}, open->windowHandle()->mapFromGlobal(at));
        QTest::mouseRelease(windowHandle, Qt::LeftButton, {}, windowHandle->mapFromGlobal(at));
    };

    // Goes through the window, so the button checks itself and then emits clicked, which opens the
    // popover; nothing is set by hand.
    QTest::mouseClick(windowHandle, Qt::LeftButton, {}, zoom->geometry().center());
    ASSERT_TRUE(popover.isShown());
    EXPECT_TRUE(zoom->isChecked());

    // Another picker's button: this one closes, that one opens.
    clickThroughPopover(popover.popover(), layout);
    expectHidden();
    EXPECT_FALSE(zoom->isChecked());
    EXPECT_TRUE(other.isShown());
    EXPECT_TRUE(layout->isChecked());
    EXPECT_EQ(other.positioningView(), layout);
    EXPECT_EQ(QApplication::activePopupWidget(), other.popover());

    // Its own button: it only closes, and the button is off.
    clickThroughPopover(other.popover(), layout);
    // Closing has unchecked the button. Had the same click gone on to press it, clicked would have
    // opened the popover again and both of these checks would fail.
    EXPECT_FALSE(other.isShown());
    EXPECT_FALSE(layout->isChecked());
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(PopoverControllerTest, ClosingLeavesOtherViewsAlone)
{
    const QRect frame(screen.center() - QPoint(300, 200), QSize(600, 400));
    ButtonWindow window(frame, {QRect(250, 190, 100, 20), QRect(10, 10, 60, 20)});
    QPushButton* plain = window.buttons[0];
    QPushButton* other = window.buttons[1];
    plain->setCheckable(false);
    other->setChecked(true);
    // An uncheckable button reports false from isChecked() whatever happens, so the signal is
    // watched instead.
    QSignalSpy plainToggled(plain, &QAbstractButton::toggled);

    popover.showPopoverRelativeToRect(std::nullopt, plain, PopoverEdge::bottom);
    popover.close();
    EXPECT_EQ(plainToggled.count(), 0);
    // Only the positioning view is popped out; a checked neighbour in the same window keeps its
    // state.
    EXPECT_TRUE(other->isChecked());

    // A positioning view that is no button at all.
    popover.showPopoverRelativeToRect(std::nullopt, window.window.get(), PopoverEdge::bottom);
    popover.close();
    EXPECT_TRUE(other->isChecked());
    expectHidden();
}

TEST_F(PopoverControllerTest, ShowingFromAnotherButtonClosesFirstAndMovesTheSamePopover)
{
    const QRect frame(screen.center() - QPoint(300, 200), QSize(600, 400));
    ButtonWindow window(frame, {QRect(50, 50, 100, 20), QRect(400, 300, 100, 20)});
    QPushButton* first = window.buttons[0];
    QPushButton* second = window.buttons[1];
    first->setChecked(true);
    popover.showPopoverRelativeToRect(std::nullopt, first, PopoverEdge::bottom);
    ZVPopover* shownPopover = popover.popover();
    // Counted with the popover open, so that a second popup window made by the next showing would
    // raise the number.
    const qsizetype windowsWhileShown = QApplication::topLevelWidgets().size();

    // Checked before the first popover closes, as a click would do it: that closing must uncheck
    // the first button and leave this one on.
    second->setChecked(true);
    popover.showPopoverRelativeToRect(std::nullopt, second, PopoverEdge::bottom);
    // The first showing is closed in full before the second begins, so willClose comes between the
    // two pairs.
    EXPECT_EQ(popover.hooks, QStringList({"willShow", "theme:shown", "willClose", "willShow", "theme:shown"}));
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    EXPECT_EQ(popover.popover(), shownPopover);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsWhileShown);
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.positioningView(), second);
    const QRect anchor = globalFrame(second);
    // The left edge is at 400 + 50 - 100 = 350 of the window, so nothing slides. The lower end,
    // 320 + kGap + 100, passes the window's 400: the window does not limit how far down a popover
    // reaches, only the screen does.
    EXPECT_EQ(globalFrame(shownPopover).topLeft(), anchor.topLeft() + QPoint(50 - kW / 2, 20 + kGap));
    EXPECT_EQ(QApplication::activePopupWidget(), shownPopover);
}

TEST_F(PopoverControllerTest, FollowsTheThemeOnlyWhileShown)
{
    ButtonWindow window = middleWindow();
    popover.showPopoverRelativeToRect(std::nullopt, window.buttons[0], PopoverEdge::bottom);
    EXPECT_EQ(popover.popover()->appearance(), ZVPopover::Appearance::vibrantLight);
    // Copied now, since the palette is replaced when the theme changes.
    const QColor lightBackground = popover.popover()->palette().color(QPalette::Window);

    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(popover.popover()->appearance(), ZVPopover::Appearance::vibrantDark);
    EXPECT_LT(popover.popover()->palette().color(QPalette::Window).lightness(), lightBackground.lightness());
    EXPECT_EQ(popover.hooks.count("theme:changed"), 1);

    popover.close();
    // Closing takes the popover off the notification centre, so a closed one hears of no further
    // themes.
    EXPECT_EQ(VQNotificationCenter::recordedCount(&popover), 0);
    ZVThemeProvider::setCurrent(ZVThemeProvider::sunset());
    // Sunset gives a light popover, as the last check shows, so staying dark here proves that the
    // change did not reach it.
    EXPECT_EQ(popover.popover()->appearance(), ZVPopover::Appearance::vibrantDark);
    EXPECT_EQ(popover.hooks.count("theme:changed"), 1);

    // Shown again, it opens in the current theme.
    popover.showPopoverRelativeToRect(std::nullopt, window.buttons[0], PopoverEdge::bottom);
    EXPECT_EQ(popover.popover()->appearance(), ZVPopover::Appearance::vibrantLight);
}

TEST_F(PopoverControllerTest, ClosesWhenAnotherWindowTakesTheFocus)
{
    ButtonWindow window = middleWindow();
    popover.showPopoverRelativeToRect(std::nullopt, window.buttons[0], PopoverEdge::bottom);
    ASSERT_TRUE(popover.isShown());

    QWidget other(nullptr, Qt::FramelessWindowHint);
    other.setGeometry(screen.x() + 10, screen.y() + 10, 100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.windowHandle()->requestActivate();
    // Activation is only requested above and arrives later through the event loop, so the check is
    // repeated until it holds or times out.
    QTRY_VERIFY(!popover.isShown());
    EXPECT_EQ(popover.hooks.count("willClose"), 1);
}

// The window system says so through the application's state; this stands in for a switch to
// another program, which the offscreen platform cannot make.
TEST_F(PopoverControllerTest, ClosesWhenTheApplicationLosesFocus)
{
    ButtonWindow window = middleWindow();
    popover.showPopoverRelativeToRect(std::nullopt, window.buttons[0], PopoverEdge::bottom);
    // Hearing that the application is active must not close the popover; only the loss of focus
    // does.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(popover.isShown());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    expectHidden();
    EXPECT_EQ(popover.hooks.count("willClose"), 1);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
}

TEST_F(PopoverControllerTest, ClosesWhenItsViewGoesAway)
{
    // Kept on the heap so that the window and its button can be destroyed while the popover is
    // still open.
    auto window = std::make_unique<ButtonWindow>(middleWindow());
    popover.showPopoverRelativeToRect(std::nullopt, window->buttons[0], PopoverEdge::bottom);
    window.reset();
    expectHidden();
    // Unlike after an ordinary closing, the view is not kept: it no longer exists, and a kept
    // pointer would dangle.
    EXPECT_EQ(popover.positioningView(), nullptr);
    EXPECT_EQ(popover.hooks.count("willClose"), 1);
}

TEST_F(PopoverControllerTest, IsADialogNamedByItsTitle)
{
    ButtonWindow window = middleWindow();
    popover.showPopoverRelativeToRect(std::nullopt, window.buttons[0], PopoverEdge::bottom);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(popover.popover());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Dialog);
    // The name used until a title is set.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Popover"));

    // Set while the popover is open: the same accessible object must give the new name, not one
    // stored when it was made.
    popover.setTitle(QStringLiteral("Zoom"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Zoom"));
}

// Adds nothing of its own; shared() just needs a second type to tell apart from RecordingPopover.
class OtherPopover : public ZVPopoverController {};

TEST(PopoverShared, OneInstancePerSubclass)
{
    RecordingPopover& recording = ZVPopoverController::shared<RecordingPopover>();
    EXPECT_EQ(&ZVPopoverController::shared<RecordingPopover>(), &recording);
    OtherPopover& other = ZVPopoverController::shared<OtherPopover>();
    EXPECT_EQ(&ZVPopoverController::shared<OtherPopover>(), &other);
    // The two types are unrelated, so their addresses are compared through the base class they
    // share.
    EXPECT_NE(static_cast<ZVPopoverController*>(&other), static_cast<ZVPopoverController*>(&recording));
}

} // namespace

namespace {

// A popover of three buttons in a row, the middle one the entry in force.
class ThreeChoicePopover : public ZVPopoverController {
public:
    // Filled by loadView() in the order of the row, and empty until then. The view owns the
    // buttons.
    QList<QToolButton*> choices;
    QStringList pressed;

protected:
    QWidget* loadView() override
    {
        auto* view = new QWidget();
        auto* row = new QHBoxLayout(view);
        for (const char* name : {"One", "Two", "Three"}) {
            auto* button = new QToolButton(view);
            button->setText(QString::fromLatin1(name));
            button->setCheckable(true);
            connect(button, &QAbstractButton::clicked, this, [this, button] { pressed << button->text(); });
            row->addWidget(button);
            choices << button;
        }
        // The buttons are not exclusive, so pressing another one leaves this one checked.
        choices[1]->setChecked(true);
        return view;
    }
};

} // namespace

// A keyboard user opens a picker from its button and chooses in it without the mouse.
TEST_F(PopoverControllerTest, TakesTheKeyboardWhenItOpens)
{
    ButtonWindow window = middleWindow();
    // Declared after the window and so destroyed before it, while the button it was shown from
    // still exists.
    ThreeChoicePopover picker;
    picker.showPopoverRelativeToRect(std::nullopt, window.buttons[0], PopoverEdge::bottom);
    ASSERT_TRUE(picker.isShown());
    EXPECT_EQ(QApplication::focusWidget(), picker.choices[1]) << "the entry in force has the focus";

    // Each step starts where the last one ended, from index 1. Left and Right go along the row. No
    // button lies above or below another, so Up and Down go back and forth through the order
    // instead.
    const struct {
        Qt::Key key;
        int focused;
    } steps[] = {{Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_Up, 0}, {Qt::Key_Down, 1}};
    for (const auto& step : steps) {
        // The focused widget is looked up for every key, because the key before has moved the
        // focus.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(QApplication::focusWidget(), picker.choices[step.focused]) << step.key;
    }
    // Moves from Two to Three, so the presses below are of an entry other than the one focused on
    // opening.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(picker.pressed, QStringList({"Three", "Three"})) << "Return and Space press the focused entry";

    // Sent to the focused choice rather than to the popover, which still has to close.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isShown());
}
