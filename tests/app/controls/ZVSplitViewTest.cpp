/*
 * Tests a splitter with themed dividers: their thickness and drawing in each style, which pane
 * gives way on a resize, and when the dividers follow the theme. Drawing is mostly checked by
 * having the splitter paint a divider straight into a clear image, with no window needed, and
 * reading pixels at known positions. The later tests use a real window, because pane sizes, handle
 * geometry and theme notices take effect only there. Expected colours are read from the theme in
 * use, so the checks hold for each theme they run through.
 */
#include "controls/ZVSplitView.h"

#include "ControlsTestSupport.h"

#include "VQNotificationCenter.h"

#include <QPainter>
#include <QTest>

namespace {

QImage dividerImage(const ZVSplitView& split, const QSize& size, const QRectF& divider, qreal ratio = 1.0)
{
    // The size and the divider are given in logical units. The image is made larger by the ratio
    // and then told of it, so the painter scales by itself. Pixels the divider does not touch stay
    // fully transparent.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    split.drawDivider(painter, divider);
    return image;
}

class ZVSplitViewTest : public zvcontrols::ThemedTest {
protected:
    QWidget window;
};

TEST_F(ZVSplitViewTest, DividerThicknessByStyle)
{
    ZVSplitView split;
    struct Case {
        ZVDividerStyle style;
        qreal thickness;
        int handleWidth;
    };
    for (const Case& c : {Case{ZVDividerStyle::Thick, 6.0, 6}, Case{ZVDividerStyle::PaneSplitter, 6.0, 6},
                          Case{ZVDividerStyle::Thin, 1.0, 1}}) {
        split.setDividerStyle(c.style);
        EXPECT_EQ(split.dividerThickness(), c.thickness) << int(c.style);
        EXPECT_EQ(split.handleWidth(), c.handleWidth) << int(c.style);
    }

    // On a double-density surface a thin divider is one device pixel.
    split.setDividerStyle(ZVDividerStyle::Thin);
    const QImage image = dividerImage(split, QSize(10, 10), QRectF(4, 0, 1, 10), 2.0);
    const QRgb border = ZVThemeProvider::current()->borderColor().rgba();
    // At ratio 2 the logical column 4 covers device columns 8 and 9. Only 8 may carry the line.
    EXPECT_EQ(image.pixel(8, 5), border);
    EXPECT_NE(image.pixel(9, 5), border);
}

TEST_F(ZVSplitViewTest, PaneSplitterDrawsAGripAndHairlines)
{
    for (ZVTheme* theme : {ZVThemeProvider::red(), ZVThemeProvider::green(), ZVThemeProvider::blue(),
                           ZVThemeProvider::sunset(), ZVThemeProvider::night()}) {
        ZVThemeProvider::setCurrent(theme);
        const QRgb primary = theme->paneDividerPrimaryColor().rgba();
        const QRgb grip = theme->paneDividerSecondaryColor().rgba();
        const QRgb border = theme->borderColor().rgba();

        ZVSplitView sideBySide(Qt::Horizontal);
        sideBySide.setDividerStyle(ZVDividerStyle::PaneSplitter);
        // The divider covers columns 200 to 205 along a length of 400. The grip is 50 long and
        // centred, (400 - 50) / 2 = 175, so it runs from 175 to 224 in columns 202 and 203. The
        // samples at 174, 225 and column 204 lie just outside it.
        QImage image = dividerImage(sideBySide, QSize(300, 400), QRectF(200, 0, 6, 400));
        EXPECT_EQ(image.pixel(202, 175), grip) << theme->id();
        EXPECT_EQ(image.pixel(203, 224), grip) << theme->id();
        EXPECT_EQ(image.pixel(202, 174), primary) << theme->id();
        EXPECT_EQ(image.pixel(202, 225), primary) << theme->id();
        EXPECT_EQ(image.pixel(204, 200), primary) << theme->id();
        // The outermost columns, 200 and 205, are the hairlines, and column 199 shows that nothing
        // is painted beyond the divider.
        EXPECT_EQ(image.pixel(200, 10), border) << theme->id();
        EXPECT_EQ(image.pixel(205, 10), border) << theme->id();
        EXPECT_EQ(image.pixel(199, 10), qRgba(0, 0, 0, 0)) << theme->id();

        ZVSplitView stacked(Qt::Vertical);
        stacked.setDividerStyle(ZVDividerStyle::PaneSplitter);
        image = dividerImage(stacked, QSize(400, 300), QRectF(0, 100, 400, 6));
        EXPECT_EQ(image.pixel(175, 102), grip) << theme->id();
        EXPECT_EQ(image.pixel(224, 103), grip) << theme->id();
        EXPECT_EQ(image.pixel(174, 102), primary) << theme->id();
        EXPECT_EQ(image.pixel(10, 100), border) << theme->id();
        EXPECT_EQ(image.pixel(10, 105), border) << theme->id();

        // No style is set here, so this is the look a new splitter has: the border colour in its
        // middle, with no grip.
        ZVSplitView thick;
        image = dividerImage(thick, QSize(20, 20), QRectF(5, 0, 6, 20));
        EXPECT_EQ(image.pixel(8, 10), border) << theme->id();
    }
}

TEST_F(ZVSplitViewTest, AHoldingPriorityChangeKeepsTheDividerAndDecidesWhoResizes)
{
    auto* split = new ZVSplitView(Qt::Horizontal, &window);
    auto* left = new QWidget;
    auto* right = new QWidget;
    split->addWidget(left);
    split->addWidget(right);
    // 506 leaves room for panes of 200 and 300 with a divider of 6 between them, so setSizes() can
    // be met exactly.
    split->setGeometry(0, 0, 506, 100);
    window.resize(800, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    split->setSizes({200, 300});
    ASSERT_EQ(left->width(), 200);

    // Pane 1 drops just below the 250 that pane 0 still has. The call itself must not move the
    // divider, which the two width checks confirm.
    split->setHoldingPriorityWithoutAdjusting(249.0f, 1);
    EXPECT_EQ(split->holdingPriority(0), 250.0f);
    EXPECT_EQ(split->holdingPriority(1), 249.0f);
    EXPECT_EQ(left->width(), 200);
    EXPECT_EQ(right->width(), 300);

    // The splitter grows by 200, and all of it goes to the pane with the lower priority: 300 + 200
    // = 500.
    split->resize(706, 100);
    EXPECT_EQ(left->width(), 200);
    EXPECT_EQ(right->width(), 500);

    // Nothing happens without panes.
    ZVSplitView empty;
    empty.setHoldingPriorityWithoutAdjusting(249.0f, 0);
    // Asking for the priority of a pane that is not there gives the default.
    EXPECT_EQ(empty.holdingPriority(0), 250.0f);
}

TEST_F(ZVSplitViewTest, AThinDividerDrawsItsLineInThePartOfTheHandleThatShows)
{
    // The splitter widens a thin handle on both sides to make it easier to grab, and shows only
    // its middle.
    auto* split = new ZVSplitView(Qt::Horizontal, &window);
    split->setDividerStyle(ZVDividerStyle::Thin);
    split->addWidget(new QWidget);
    split->addWidget(new QWidget);
    split->setGeometry(0, 0, 301, 100);
    window.resize(301, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Handle 1 is the one between the two panes; a QSplitter keeps handle 0 hidden.
    QWidget* divider = split->handle(1);
    // The contents rectangle is the visible part of the widened handle, and its left edge need not
    // be 0. The line is therefore looked up there and mapped to the window before sampling.
    const QRect shown = divider->contentsRect();
    ASSERT_EQ(shown.width(), 1);
    const QImage image = window.grab().toImage();
    const QPoint line = divider->mapTo(&window, QPoint(shown.left(), 50));
    EXPECT_EQ(image.pixel(line), ZVThemeProvider::current()->borderColor().rgb());
    // The grab area takes the pointer beside the line too.
    EXPECT_GT(divider->width(), 1);
}

TEST_F(ZVSplitViewTest, DividersTakeTheNewThemeWhileInAWindow)
{
    auto* split = new ZVSplitView(Qt::Horizontal, &window);
    split->addWidget(new QWidget);
    split->addWidget(new QWidget);
    split->setGeometry(0, 0, 300, 100);
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(VQNotificationCenter::recordedCount(split), 1);

    QWidget* divider = split->handle(1);
    int paints = 0;
    // Counts the paint events on their way to the divider. Returning false lets them through, so
    // the divider is still painted.
    struct Counter : QObject {
        int* paints;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    divider->installEventFilter(&counter);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    // A repaint is queued and not done at once, so the test waits for it. This has to come before
    // grab(), which sends a paint event of its own and would raise the count anyway.
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints > 0; }));
    EXPECT_EQ(divider->grab().toImage().pixel(3, 50), ZVThemeProvider::night()->borderColor().rgba());

    // Out of the window the splitter stops observing. It also loses its owner, so the test deletes
    // it.
    split->setParent(nullptr);
    EXPECT_EQ(VQNotificationCenter::recordedCount(split), 0);
    delete split;
}

} // namespace
