/*
 * Checks that themed views notice entering, leaving and changing windows, that they are subscribed
 * to theme switches only while in a shown window, and that they paint in the current theme's
 * colours. The life-cycle tests drive a logging view through show, hide, close and setParent on
 * two top-level windows, then compare the log of hooks with the expected order and the
 * subscription count with the notification centre's. The painting tests render a widget to an
 * image and compare single pixels with theme colours. The closing tests delete widgets that are
 * still shown, where the destructor itself hides them.
 */
#include "controls/ZVBars.h"
#include "controls/ZVButton.h"
#include "controls/ZVLazyView.h"
#include "controls/ZVTextField.h"
#include "controls/ZVView.h"
#include "controls/ZVWindowTracker.h"

#include "ControlsTestSupport.h"

#include "VQNotificationCenter.h"

#include <QStringList>

using zvcontrols::paintedImage;

namespace {

// The log grows until a test clears it, so an expected list also holds the entries of earlier
// steps wherever no clear() stands between.
class RecordingView : public ZVView {
public:
    using ZVView::ZVView;
    QStringList log;

protected:
    void onViewInit() override { log << "init"; }
    void onViewWillShow() override { log << "show"; }
    void onViewWillHide() override { log << "hide"; }
    // The notification is empty when the hook runs because the view entered a window, and set when
    // a switch was posted. The two log differently, as "theme" and "theme:Global_ThemeDidChange",
    // so a test can tell which one happened.
    void onThemeChanged(const std::optional<Notification>& n) override
    {
        log << (n ? "theme:" + n->name : QStringLiteral("theme"));
    }
};

int registrations(QObject* view)
{
    return VQNotificationCenter::recordedCount(view);
}

// Neither window is shown at the start. Views made with new belong to the window they are parented
// to and go with it.
class ZVViewTest : public zvcontrols::ThemedTest {
protected:
    QWidget windowA;
    QWidget windowB;
};

TEST_F(ZVViewTest, FirstMoveIntoAWindowRunsInitShowAndThemeOnce)
{
    auto* view = new RecordingView(&windowA);
    EXPECT_FALSE(view->hasInited());
    EXPECT_TRUE(view->log.isEmpty());
    windowA.show();
    EXPECT_EQ(view->log, (QStringList{"init", "show", "theme"}));
    EXPECT_TRUE(view->hasInited());
    EXPECT_EQ(registrations(view), 1);

    // No event loop turn comes between the switch and the check, so the view has to be told within
    // setCurrent() itself.
    view->log.clear();
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    EXPECT_EQ(view->log, (QStringList{"theme:Global_ThemeDidChange"}));
}

class CountingLazyView : public ZVLazyView {
public:
    using ZVLazyView::ZVLazyView;
    // A count, not a flag, so that a second build would show up as 2.
    int built = 0;

protected:
    void buildContent() override { ++built; }
};

// A lazy view hidden as its window shows makes its content only when it first shows itself, and
// only once; one shown with its window makes it at once.
TEST_F(ZVViewTest, ALazyViewMakesItsContentOnceWhenItFirstShows)
{
    auto* hidden = new CountingLazyView(&windowA);
    // An explicit hide() before the window shows makes Qt pass this child over when it shows the
    // window's other children.
    hidden->hide();
    auto* shown = new CountingLazyView(&windowA);
    windowA.show();
    EXPECT_EQ(hidden->built, 0);
    EXPECT_EQ(shown->built, 1);

    hidden->show();
    EXPECT_EQ(hidden->built, 1);
    hidden->hide();
    windowA.hide();
    windowA.show();
    hidden->show();
    EXPECT_EQ(hidden->built, 1);
    EXPECT_EQ(shown->built, 1);
}

TEST_F(ZVViewTest, AChildAddedToAShownWindowIsReportedWhenShown)
{
    windowA.show();
    // Qt leaves a child added to a visible parent hidden until its own show(), so the log can fill
    // only after the next line.
    auto* view = new RecordingView(&windowA);
    view->show();
    EXPECT_EQ(view->log, (QStringList{"init", "show", "theme"}));
}

TEST_F(ZVViewTest, HidingOrClosingTheWindowUnsubscribesAndShowingAgainSkipsInit)
{
    auto* view = new RecordingView(&windowA);
    windowA.show();
    view->log.clear();

    windowA.hide();
    EXPECT_EQ(view->log, QStringList{"hide"});
    EXPECT_EQ(registrations(view), 0);
    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    EXPECT_EQ(view->log, QStringList{"hide"}) << "a view outside any window ignores switches";

    // The log was not cleared, hence the leading "hide". The "theme" entry lets the view catch up
    // with the red theme set while it was unsubscribed.
    windowA.show();
    EXPECT_EQ(view->log, (QStringList{"hide", "show", "theme"}));
    view->log.clear();
    // Closing hides the window without deleting it, as Qt::WA_DeleteOnClose is not set, so the
    // view can still be read.
    windowA.close();
    EXPECT_EQ(view->log, QStringList{"hide"});
    EXPECT_EQ(registrations(view), 0);
}

TEST_F(ZVViewTest, MovingStraightIntoAnotherWindowShowsAgainWithoutHideAndStaysRegisteredOnce)
{
    auto* view = new RecordingView(&windowA);
    windowA.show();
    windowB.show();
    view->log.clear();

    // No show() follows, so the expected entries come from the move alone. With no "hide" between
    // the windows, a view that subscribed afresh without dropping its old entry would count 2 and
    // hear each switch twice.
    view->setParent(&windowB);
    EXPECT_EQ(view->log, (QStringList{"show", "theme"}));
    EXPECT_EQ(registrations(view), 1);
    ZVThemeProvider::setCurrent(ZVThemeProvider::green());
    EXPECT_EQ(view->log.count("theme:Global_ThemeDidChange"), 1);
}

TEST_F(ZVViewTest, ReparentingAnAncestorIsFollowed)
{
    // Only the container moves below. The view's direct parent stays the same, so it has to watch
    // its whole chain of ancestors.
    auto* container = new QWidget(&windowA);
    auto* inner = new QWidget(container);
    auto* view = new RecordingView(inner);
    windowA.show();
    view->log.clear();

    container->setParent(nullptr);
    EXPECT_EQ(view->log, QStringList{"hide"});
    container->setParent(&windowB);
    EXPECT_EQ(view->log, QStringList{"hide"}) << "windowB is not shown";
    windowB.show();
    EXPECT_EQ(view->log, (QStringList{"hide", "show", "theme"}));

    // The old ancestors are no longer watched: windowA's show and hide say nothing.
    view->log.clear();
    windowA.hide();
    windowA.show();
    EXPECT_TRUE(view->log.isEmpty());
}

TEST_F(ZVViewTest, RemovedFromItsWindowAndAddedAgain)
{
    auto* view = new RecordingView(&windowA);
    windowA.show();
    view->log.clear();
    view->setParent(nullptr);
    EXPECT_EQ(view->log, QStringList{"hide"});
    view->setParent(&windowA);
    EXPECT_EQ(view->log, (QStringList{"hide", "show", "theme"}));
    EXPECT_EQ(registrations(view), 1);
    // The view is registered and in a shown window here. Deleting it also takes it off windowA's
    // list of children, so the window does not delete it again.
    delete view;
}

TEST_F(ZVViewTest, FillsItselfWithTheThemesContentColourAndRepaintsOnASwitch)
{
    windowA.resize(40, 30);
    auto* view = new ZVView(&windowA);
    view->resize(40, 30);
    windowA.show();
    for (ZVTheme* theme : {ZVThemeProvider::blue(), ZVThemeProvider::night(), ZVThemeProvider::sunset()}) {
        ZVThemeProvider::setCurrent(theme);
        const QImage image = paintedImage(view);
        EXPECT_EQ(image.pixel(0, 0), theme->contentViewBackgroundColor().rgba()) << theme->id();
        // Pixels (0, 0) and (39, 29) are opposite corners of the 40 by 30 view, so the fill has to
        // reach both ends.
        EXPECT_EQ(image.pixel(39, 29), theme->contentViewBackgroundColor().rgba()) << theme->id();
    }
}

struct InfoBarCase {
    bool drawBottomBorder;
    qreal ratio;
};

class InfoBarTest : public zvcontrols::ThemedTest, public ::testing::WithParamInterface<InfoBarCase> {};

TEST_P(InfoBarTest, DrawsTheBorderLineOneDevicePixelAboveTheBottom)
{
    const InfoBarCase c = GetParam();
    ZVHorizontalInfoBar bar;
    EXPECT_TRUE(bar.drawBottomBorder());
    bar.setDrawBottomBorder(c.drawBottomBorder);
    bar.resize(50, 20);
    for (ZVTheme* theme : {ZVThemeProvider::blue(), ZVThemeProvider::night()}) {
        ZVThemeProvider::setCurrent(theme);
        const QImage image = paintedImage(&bar, c.ratio);
        // Rows are counted in the image's own pixels: with 40 rows, bottom is 39, the line is row
        // 38, and rows 39 and 37 keep the content colour. A line two pixels thick would fail at
        // one of those neighbours.
        const int bottom = image.height() - 1;
        const QRgb content = theme->contentViewBackgroundColor().rgba();
        // With the border off the line's row is expected to match the content, so the same checks
        // prove that nothing was drawn.
        const QRgb line = c.drawBottomBorder ? theme->borderColor().rgba() : content;
        EXPECT_EQ(image.pixel(10, bottom), content);
        EXPECT_EQ(image.pixel(10, bottom - 1), line);
        EXPECT_EQ(image.pixel(0, bottom - 1), line);
        EXPECT_EQ(image.pixel(image.width() - 1, bottom - 1), line);
        EXPECT_EQ(image.pixel(10, bottom - 2), content);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoBarTest,
                         ::testing::Values(InfoBarCase{true, 1.0}, InfoBarCase{true, 2.0}, InfoBarCase{false, 1.0}));

TEST(ZVVerticalTabBar, DrawsOneDevicePixelStripAlongTheRightEdge)
{
    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    ZVVerticalTabBar bar;
    bar.resize(30, 40);
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = paintedImage(&bar, ratio);
        const int right = image.width() - 1;
        EXPECT_EQ(image.pixel(right, 5), ZVThemeProvider::blue()->borderColor().rgba()) << ratio;
        EXPECT_EQ(image.pixel(right, image.height() - 1), ZVThemeProvider::blue()->borderColor().rgba()) << ratio;
        // Zero alpha beside the strip shows it is one device pixel wide. At ratio 2 a strip one
        // logical pixel wide would cover this column too.
        EXPECT_EQ(qAlpha(image.pixel(right - 1, 5)), 0) << ratio;
    }
}

} // namespace

namespace {

TEST(ZVViewLifetime, ThemedWidgetsShownAsTheirOwnWindowsCanBeDeletedWhileShown)
{
    auto* view = new RecordingView;
    view->show();
    EXPECT_EQ(view->log, (QStringList{"init", "show", "theme"}));
    delete view;

    auto* label = new ZVTextField("Alone");
    label->show();
    delete label;

    auto* button = new ZVButton;
    button->show();
    delete button;
    // A subscription left behind by a deleted widget would be called now. Two different themes in
    // a row make sure that at least one of them is a real change, whichever was current before.
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
}

} // namespace

namespace {

// Destroying a shown window hides it from inside ~QWidget; a tracker held as a member is gone by
// then, so the half-destroyed owner hears nothing.
class TrackedWindow : public QWidget {
public:
    // The counter lives outside the window because the test reads it after the window is deleted.
    explicit TrackedWindow(int* reports)
        : tracker(this, [reports](QWidget*) { ++*reports; })
    {
    }
    ZVWindowTracker tracker;
};

TEST(ZVWindowTracker, ReportsNothingWhileItsOwnerIsBeingDestroyed)
{
    int reports = 0;
    auto* window = new TrackedWindow(&reports);
    window->show();
    EXPECT_EQ(reports, 1);
    // A widget without a parent is its own window, so the tracker answers its owner.
    EXPECT_EQ(window->tracker.window(), window);
    delete window;
    // A report of the hide during destruction would have made this 2.
    EXPECT_EQ(reports, 1);
}

} // namespace
