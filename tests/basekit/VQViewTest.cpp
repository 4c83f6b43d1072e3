/*
 * Paints a VQView into an off-screen image and checks the pixels, along with the stored properties
 * and the events that setters cause. A pixel test sets properties, calls render() at a chosen
 * device pixel ratio and reads the image directly or through coverage() and paintedAcross().
 * Setters ask for no repaint, so a changed view shows its new look only in the image of the next
 * render() call. Loops reuse one view across their cases and set the varied properties anew on
 * each turn, so no case depends on the one before.
 */
#include "VQView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Renders only what the view paints itself (no window background) over `underlay`.
QImage render(VQView& view, qreal dpr, QColor underlay = Qt::transparent)
{
    // The image is sized in device pixels and then told its ratio before anything is painted, so
    // the view still draws in points: 20 points at ratio 2 become 40 pixels.
    QImage image(view.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(underlay);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

enum class Coverage { None, Full, Partial };

// Judges by alpha alone, so it tells painted from unpainted only over a transparent underlay; over
// an opaque one every pixel would read Full.
Coverage coverage(const QImage& image, int x, int y)
{
    const int alpha = qAlpha(image.pixel(x, y));
    // The margin of 5 at either end absorbs rounding; a line lying half over a pixel gives an
    // alpha near 128 and counts as Partial.
    return alpha >= 250 ? Coverage::Full : alpha <= 5 ? Coverage::None : Coverage::Partial;
}

// Device columns painted along the middle row, and device rows along the middle column. Fails
// the test on a pixel that is only partly covered: the border must sit on whole pixels.
std::set<int> paintedAcross(const QImage& image, bool columns)
{
    std::set<int> painted;
    const int length = columns ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const int x = columns ? i : image.width() / 2;
        const int y = columns ? image.height() / 2 : i;
        const Coverage c = coverage(image, x, y);
        // EXPECT lets the scan go on, so one run reports every blurred pixel. Such a pixel also
        // stays out of the set, which then differs from what the caller expects.
        EXPECT_NE(c, Coverage::Partial) << "blurred pixel at " << x << "," << y;
        if (c == Coverage::Full)
            painted.insert(i);
    }
    return painted;
}

} // namespace

TEST(VQView, DefaultsDrawNothing)
{
    VQView view;
    view.resize(20, 12);
    EXPECT_FALSE(view.backgroundColor().isValid());
    EXPECT_FALSE(view.hasBorder());
    // The border colour is valid from the start, so it is hasBorder, not a missing colour, that
    // keeps the border from being drawn.
    EXPECT_TRUE(view.borderColor().isValid());
    EXPECT_EQ(view.borderWidth(), 1.0);
    EXPECT_EQ(view.borderRadius(), 0.0);
    EXPECT_EQ(view.borderDashPainted(), 0.0);
    EXPECT_EQ(view.borderDashNotPainted(), 0.0);

    for (qreal dpr : {1.0, 2.0}) {
        const QImage image = render(view, dpr);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
    }
}

TEST(VQView, PropertiesAreReachableByName)
{
    VQView view;
    // setProperty() answers true only for a declared property. An unknown name would become a
    // dynamic property and answer false, leaving the getters below unchanged.
    EXPECT_TRUE(view.setProperty("backgroundColor", QColor(Qt::red)));
    EXPECT_TRUE(view.setProperty("hasBorder", true));
    EXPECT_TRUE(view.setProperty("borderColor", QColor(Qt::blue)));
    EXPECT_TRUE(view.setProperty("borderWidth", 2.5));
    EXPECT_TRUE(view.setProperty("borderRadius", 4.0));
    EXPECT_TRUE(view.setProperty("borderDashPainted", 3.0));
    EXPECT_TRUE(view.setProperty("borderDashNotPainted", 1.0));
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::red));
    EXPECT_TRUE(view.hasBorder());
    EXPECT_EQ(view.borderColor(), QColor(Qt::blue));
    EXPECT_EQ(view.borderWidth(), 2.5);
    EXPECT_EQ(view.borderRadius(), 4.0);
    EXPECT_EQ(view.borderDashPainted(), 3.0);
    EXPECT_EQ(view.borderDashNotPainted(), 1.0);
}

TEST(VQView, BackgroundFillsTheBoundsOverWhatLiesBelow)
{
    VQView view;
    view.resize(10, 10);
    view.setBackgroundColor(QColor(255, 0, 0, 128));
    for (qreal dpr : {1.0, 2.0}) {
        const QImage image = render(view, dpr, QColor(0, 0, 255));
        // The first and last device pixels show that the fill reaches the bounds at both ratios,
        // with no unpainted rim.
        for (QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1), QPoint(5, 5)}) {
            const QColor c = image.pixelColor(p);
            // Source-over blending at alpha 128: red is 255 * 128 / 255 = 128 and blue is 255 *
            // 127 / 255 = 127. The tolerance of 2 allows for rounding in premultiplied storage.
            EXPECT_NEAR(c.red(), 128, 2);
            EXPECT_EQ(c.green(), 0);
            EXPECT_NEAR(c.blue(), 127, 2);
            EXPECT_EQ(c.alpha(), 255);
        }
    }
}

namespace {
// Answers a colour that no setter stored, so green can appear only if painting calls the getter
// rather than reading the stored value.
struct ComputedBackground : VQView {
    QColor backgroundColor() const override { return Qt::green; }
};
} // namespace

TEST(VQView, DrawingReadsTheBackgroundThroughTheVirtualGetter)
{
    ComputedBackground view;
    view.resize(4, 4);
    EXPECT_EQ(render(view, 1).pixelColor(1, 1), QColor(Qt::green));
}

TEST(VQView, BorderSitsOnWholeDevicePixelsOnePointIn)
{
    // The border path runs 1 point inside the bounds. An odd number of device pixels of line
    // moves left/up by half a pixel less one point; an even one stays centred on the path.
    struct Case {
        qreal dpr;
        qreal width;
        std::set<int> painted; // device pixels across a 20-point view
    };
    // At ratio 1 and width 1 the shift is 0.5 - 1 = -0.5 points, so the paths at 1 and 19 move to
    // 0.5 and 18.5, the middles of pixels 0 and 18. At ratio 2 and width 0 the line is one pixel,
    // the shift is 0.25 - 1 = -0.75 points, and the centres fall on device positions 0.5 and 36.5.
    // At ratio 2 and width 1 the two pixels straddle position 2, giving 1 and 2.
    const std::vector<Case> cases = {
        {1, 1, {0, 18}},        {1, 0, {0, 18}}, // one device pixel
        {1, 2, {0, 1, 18, 19}}, {2, 0, {0, 36}}, // 0.5 points
        {2, 1, {1, 2, 37, 38}}, {2, 2, {0, 1, 2, 3, 36, 37, 38, 39}},
    };
    VQView view;
    view.resize(20, 20);
    view.setHasBorder(true);
    view.setBorderColor(Qt::black);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dpr " << c.dpr << " width " << c.width);
        view.setBorderWidth(c.width);
        const QImage image = render(view, c.dpr);
        EXPECT_EQ(paintedAcross(image, true), c.painted);
        EXPECT_EQ(paintedAcross(image, false), c.painted);
        // The middle stays clear: a border without a background must not fill its inside.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 0);
    }
}

TEST(VQView, DashesAreMeasuredInPoints)
{
    VQView view;
    view.resize(20, 20);
    view.setHasBorder(true);
    view.setBorderColor(Qt::black);
    view.setBorderWidth(2); // an even width stays on the path: the top edge covers rows 0 and 1
    struct Case {
        const char* what;
        qreal painted, gap;
        const char* topEdge; // points 1..16 along row 0: P painted, . gap
    };
    // QPen counts dash lengths in pen widths, so at this width of 2 an unconverted 4 would paint 8
    // points. The pattern starts at the path's corner, 1 point in, so points 1 to 4 are painted
    // and 5 and 6 are gap.
    const std::vector<Case> cases = {
        {"4 on, 2 off", 4, 2, "PPPP..PPPP..PPPP"},
        {"no painted length is solid", 0, 2, "PPPPPPPPPPPPPPPP"},
        {"no gap is solid", 3, 0, "PPPPPPPPPPPPPPPP"},
        {"1 on, 1 off", 1, 1, "P.P.P.P.P.P.P.P."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.setBorderDashPainted(c.painted);
        view.setBorderDashNotPainted(c.gap);
        for (qreal dpr : {1.0, 2.0}) {
            SCOPED_TRACE(dpr);
            const QImage image = render(view, dpr);
            std::string seen;
            // Stops at 16 to keep clear of the right edge, whose line covers columns 18 and 19 and
            // would hide a gap.
            for (int point = 1; point <= 16; ++point) {
                const int x = int(point * dpr);
                const Coverage first = coverage(image, x, 0);
                // every device pixel of the point agrees
                for (int i = 1; i < int(dpr); ++i)
                    EXPECT_EQ(coverage(image, x + i, 0), first);
                // A blurred pixel becomes '?', which no expected string contains, so it fails the
                // comparison and shows where it lies.
                seen += first == Coverage::Full ? 'P' : first == Coverage::None ? '.' : '?';
            }
            EXPECT_EQ(seen, c.topEdge);
        }
    }
}

TEST(VQView, RadiusRoundsTheCorners)
{
    VQView view;
    view.resize(30, 30);
    view.setHasBorder(true);
    view.setBorderColor(Qt::black);
    view.setBorderWidth(2);
    const QImage square = render(view, 1);
    EXPECT_EQ(coverage(square, 0, 0), Coverage::Full);
    EXPECT_EQ(coverage(square, 29, 29), Coverage::Full);

    view.setBorderRadius(8);
    const QImage rounded = render(view, 1);
    EXPECT_EQ(coverage(rounded, 0, 0), Coverage::None);
    // Pixel (1, 1) has its centre at 1.5, about 9.2 from (8, 8), so it lies outside even a corner
    // arc of radius 8 drawn at the bounds.
    EXPECT_EQ(coverage(rounded, 1, 1), Coverage::None);
    EXPECT_EQ(coverage(rounded, 29, 29), Coverage::None);
    EXPECT_EQ(coverage(rounded, 15, 0), Coverage::Full); // the straight part of an edge
    EXPECT_EQ(coverage(rounded, 0, 15), Coverage::Full);
}

TEST(VQView, OddSizesAndValuesDrawSafely)
{
    VQView view;
    view.setHasBorder(true);
    view.setBorderColor(Qt::black);
    struct Case {
        QSize size;
        qreal width, radius, painted, gap;
    };
    // Taken literally, the dashes of 1e-9 would cut an outline of up to 32 points into some 16
    // thousand million pieces, so that case also shows that drawing ends in reasonable time.
    const std::vector<Case> cases = {
        {{1, 1}, 1, 0, 0, 0},
        {{2, 2}, 1, 0, 0, 0},
        {{0, 0}, 1, 0, 0, 0},
        {{10, 10}, -3, 0, 0, 0},
        {{10, 10}, qQNaN(), qQNaN(), qQNaN(), qQNaN()},
        {{10, 10}, qInf(), 1e9, 1e-9, 1e-9},
        {{10, 10}, 1, -5, -1, -1},
    };
    for (const Case& c : cases) {
        view.resize(c.size);
        view.setBorderWidth(c.width);
        view.setBorderRadius(c.radius);
        view.setBorderDashPainted(c.painted);
        view.setBorderDashNotPainted(c.gap);
        // An empty size would make a null image that cannot be painted on, so that case only
        // exercises the resize and the setters.
        if (!c.size.isEmpty())
            render(view, 2);
    }
    SUCCEED();
}

TEST(VQView, SettersDoNotScheduleARepaint)
{
    VQView view;
    view.resize(10, 10);
    view.show();
    int paints = 0;
    struct Counter : QObject {
        int* paints;
        // Returning false passes the event on, so the view behaves as it would without the filter.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    // Lets the events that show() caused run out before the filter goes in; otherwise the first
    // paint would be counted against the setters.
    QCoreApplication::processEvents();
    view.installEventFilter(&counter);
    view.setBackgroundColor(Qt::red);
    view.setHasBorder(true);
    view.setBorderWidth(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);
    // The counter-check: an explicit update() must be counted, or the zero above could merely mean
    // that the filter sees nothing.
    view.update();
    QCoreApplication::processEvents();
    EXPECT_GT(paints, 0);
}
