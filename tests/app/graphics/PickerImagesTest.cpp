#include "graphics/ZVNamedImages.h"
#include "graphics/ZVPickerImages.h"
#include "engine/ZVSelectionHandles.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QPainter>

#include <cstdlib>
#include <functional>

namespace {

// Pixel colour at a point given in the drawing's y-up coordinates of an image of `height` points.
QColor pixelAtYUp(const QImage& image, qreal x, qreal y, qreal height)
{
    const qreal s = image.devicePixelRatio();
    return image.pixelColor(int(x * s), int((height - y) * s));
}

bool isTransparent(const QColor& c)
{
    return c.alpha() == 0;
}

int countPixels(const QImage& image, const std::function<bool(const QColor&)>& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

int countPixelsIn(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& test)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.valid(x, y) && test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool isWhitish(const QColor& c)
{
    return c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

// White ink blended over red raises green; the grey of the "no colour" ring is never this red.
bool whiteOverRed(const QColor& c)
{
    return c.alpha() > 200 && c.red() > 200 && c.green() > 100;
}
bool whiteInk(const QColor& c)
{
    return c.alpha() > 50 && c.red() > 200 && c.green() > 200 && c.blue() > 200;
}
bool midGrey(const QColor& c)
{
    return c.alpha() > 60 && std::abs(c.red() - c.green()) < 10 && c.red() > 80 && c.red() < 180;
}

} // namespace

TEST(SelectionHandles, EightBlueDiscsWithWhiteRims)
{
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        ZVDrawSelectionHandlesForRect(painter, QRectF(20, 20, 80, 60), 8);
    }
    const QColor blue(58, 123, 226);
    const QPointF centres[] = {{20, 50}, {60, 80}, {60, 20}, {100, 50}, {20, 80}, {20, 20}, {100, 80}, {100, 20}};
    for (QPointF c : centres) {
        SCOPED_TRACE(testing::Message() << c.x() << "," << c.y());
        EXPECT_EQ(image.pixelColor(c.toPoint()), blue);
        // The rim: 1.75 * 8 = 14 across, so 7 from the centre, 2 wide.
        EXPECT_TRUE(isWhitish(image.pixelColor(c.toPoint() + QPoint(7, 0))));
        EXPECT_TRUE(isTransparent(image.pixelColor(c.toPoint() + QPoint(10, 0))));
    }
    EXPECT_TRUE(isTransparent(image.pixelColor(60, 50))); // nothing in the middle of the rectangle
}

TEST(PickerImages, ColorSwatches)
{
    const struct {
        const char* name;
        QColor color;
        bool selected;
        bool filled, checkMark, slash;
    } cases[] = {
        {"swatch-red", QColor(255, 0, 0), false, true, false, false},
        {"swatch-red-selected", QColor(255, 0, 0), true, true, true, false},
        // The clear colour shows a ring and a slash and never a check, whatever `selected` says.
        {"swatch-clear", QColor::fromRgbF(0, 0, 0, 0), false, false, false, true},
        {"swatch-clear-selected", QColor::fromRgbF(0, 0, 0, 0), true, false, false, true},
        {"swatch-invalid", QColor(), true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ZVCreateColorSwatchImage(c.name, c.color, c.selected, 2.0);
        EXPECT_EQ(image.size(), QSize(40, 40));
        EXPECT_EQ(image.devicePixelRatio(), 2.0);
        EXPECT_EQ(ZVNamedImages::imageNamed(c.name).representation(2.0), image);
        EXPECT_TRUE(isTransparent(pixelAtYUp(image, 0.2, 0.2, 20))); // the corner is outside the disc
        const QColor centre = pixelAtYUp(image, 12, 6, 20);
        EXPECT_EQ(c.filled ? centre : QColor(), c.filled ? c.color : QColor());
        EXPECT_EQ(isTransparent(centre), !c.filled);
        EXPECT_EQ(countPixels(image, whiteOverRed) > 0, c.checkMark);
        // The slash from (5, 3) to (16, 17) crosses the middle, (10.5, 10), i.e. pixel (21, 20).
        EXPECT_EQ(countPixelsIn(image, QRect(19, 18, 5, 5), midGrey) > 0, c.slash);
    }
}

TEST(PickerImages, CheckBadges)
{
    const QColor green(0, 160, 0);
    const QImage plain = ZVCreateCheckBadgeImage(green, false);
    const QImage checked = ZVCreateCheckBadgeImage(green, true);
    EXPECT_EQ(plain.size(), QSize(14, 14));
    const auto whiteOverGreen = [](const QColor& c) { return c.alpha() > 200 && c.red() > 100; };
    EXPECT_EQ(countPixels(plain, whiteOverGreen), 0);
    EXPECT_GT(countPixels(checked, whiteOverGreen), 5);
    EXPECT_EQ(countPixels(ZVCreateCheckBadgeImage(QColor::fromRgbF(0, 0, 0, 0), true),
                          [](const QColor& c) { return c.alpha() > 0; }),
              0);

    const QImage large = ZVCreateLargeCheckBadgeImage(QColor::fromRgbF(0, 0, 0, 0), true);
    EXPECT_EQ(large.size(), QSize(40, 40));
    EXPECT_GT(countPixels(large, whiteInk), 10); // the large badge draws its check over no colour

    const QImage ring = ZVCreateRingBadgeImage(Qt::blue, Qt::red, Qt::white, true);
    EXPECT_EQ(pixelAtYUp(ring, 20, 10, 40), QColor(Qt::blue));
    EXPECT_GT(pixelAtYUp(ring, 1.5, 20, 40).red(), 100); // the ring at the left edge
}

TEST(PickerImages, ArrowPathsPointTheRightWay)
{
    // Bar 2 thick along y = 7 from x = 0 to x = 50, heads 12 long and 12 wide.
    const struct {
        int type;
        bool leftHead, rightHead;
    } cases[] = {
        {ZVLineArrowTypeNone, false, false},
        {ZVLineArrowTypeBoth, true, true},
        {ZVLineArrowTypeEnd, false, true},
        {ZVLineArrowTypeStart, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const QPainterPath path = ZVCreateArrowPath(c.type, 50, 14, 0, 12, 12, 2);
        EXPECT_TRUE(path.contains(QPointF(25, 7)));   // the bar
        EXPECT_FALSE(path.contains(QPointF(25, 10))); // above the bar
        EXPECT_EQ(path.contains(QPointF(8, 10)), c.leftHead);
        EXPECT_EQ(path.contains(QPointF(42, 10)), c.rightHead);
        EXPECT_EQ(path.boundingRect().width(), 50);
    }
    EXPECT_TRUE(ZVCreateArrowPath(7, 50, 14, 0, 12, 12, 2).isEmpty());
    // The inset keeps the shape off both sides.
    const QRectF inset = ZVCreateArrowPath(ZVLineArrowTypeBoth, 50, 14, 5, 12, 12, 2).boundingRect();
    EXPECT_EQ(inset.left(), 5);
    EXPECT_EQ(inset.right(), 45);
}

TEST(PickerImages, LineAspectSamples)
{
    const auto dark = [](const QColor& c) { return c.alpha() > 150 && c.red() < 120; };
    // A solid 3-wide line covers x 0..50 at y 7; the dashed one leaves gaps every 20 points.
    const QImage solid = ZVCreateLineAspectSampleImage("aspect-solid", 0, 0, false, 3);
    EXPECT_EQ(solid.size(), QSize(70, 14));
    EXPECT_EQ(ZVNamedImages::imageNamed("aspect-solid").representation(solid.devicePixelRatio()), solid);
    const QImage dashed = ZVCreateLineAspectSampleImage("aspect-dashed", 1, 2, false, 3);
    EXPECT_TRUE(dark(pixelAtYUp(solid, 15, 7, 14)));
    EXPECT_TRUE(dark(pixelAtYUp(dashed, 5, 7, 14)));
    EXPECT_FALSE(dark(pixelAtYUp(dashed, 15, 7, 14))); // in the first gap (12..20)
    EXPECT_TRUE(dark(pixelAtYUp(dashed, 25, 7, 14)));

    // A one-point line at scale 1 is made crisp: exactly one fully covered row.
    const QImage hairline = ZVCreateLineAspectSampleImage("aspect-1", 0, 0, false, 1);
    int rows = 0;
    for (int y = 0; y < hairline.height(); ++y)
        rows += hairline.pixelColor(20, y).alpha() > 0 ? 1 : 0;
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(hairline.pixelColor(20, 7).alpha(), 255);

    // Arrow samples, also with an odd width, which draws instead of stopping the program.
    for (qreal width : {2.0, 3.0}) {
        const QImage arrow = ZVCreateLineAspectSampleImage("aspect-arrow", 0, ZVLineArrowTypeEnd, true, width);
        EXPECT_TRUE(dark(pixelAtYUp(arrow, 46, 7, 14)));
        EXPECT_TRUE(dark(pixelAtYUp(arrow, 41, 10, 14))); // the head is wider than the bar
        EXPECT_FALSE(dark(pixelAtYUp(arrow, 8, 11, 14)));
        EXPECT_GT(countPixelsIn(arrow, QRect(54, 0, 16, 14), dark), 3); // the check mark
    }
    // A zero or broken width draws no line but still gives the image.
    EXPECT_EQ(countPixels(ZVCreateLineAspectSampleImage("aspect-zero", 0, 0, false, 0), dark), 0);
}
