/*
 * Tests the blur by itself, then a shape drawn with its shadow, then the same call on a pixmap.
 * The blur is judged by the alpha it spreads, the shadow by comparing points just below and just
 * above the shape. Image painting gets the shadow, while a painter on a QPixmap gets the bare
 * shape.
 */
#include "graphics/ZVImageShadow.h"

#include "ZVImageTestSupport.h"

#include <QPixmap>

#include <gtest/gtest.h>

using namespace zvimagetest;

TEST(ZVImageShadow, BlurSpreadsCoverageEvenlyAndKeepsItsAmount)
{
    // A 3 x 3 black block in the middle; 8-bit rounding loses the faintest tails of the blur only.
    QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    for (int y = 9; y <= 11; ++y)
        for (int x = 9; x <= 11; ++x)
            dot.setPixelColor(x, y, QColor(0, 0, 0, 255));
    dot.setDevicePixelRatio(2);
    ZVBlurImage(dot, 2.0);
    EXPECT_EQ(dot.devicePixelRatio(), 2);
    int total = 0;
    for (int y = 0; y < dot.height(); ++y)
        for (int x = 0; x < dot.width(); ++x)
            total += dot.pixelColor(x, y).alpha();
    // The block holds 9 * 255 = 2295 of alpha, and integer division allows 91 either way, so the
    // sum must stay within 2204 to 2386.
    EXPECT_NEAR(total, 9 * 255, 9 * 255 / 25);
    EXPECT_LT(dot.pixelColor(10, 10).alpha(), 255);
    EXPECT_EQ(dot.pixelColor(8, 10).alpha(), dot.pixelColor(12, 10).alpha());
    EXPECT_EQ(dot.pixelColor(10, 8).alpha(), dot.pixelColor(10, 12).alpha());
    EXPECT_GT(dot.pixelColor(10, 10).alpha(), dot.pixelColor(12, 10).alpha());
    EXPECT_EQ(dot.pixelColor(0, 0).alpha(), 0);

    // A radius of zero or NaN must leave the pixels as they are.
    QImage untouched = dot;
    ZVBlurImage(untouched, 0);
    ZVBlurImage(untouched, qQNaN());
    EXPECT_EQ(untouched, dot);
}

TEST(ZVImageShadow, TheShadowFallsBelowTheShapeWhichStaysOnTop)
{
    // The drawing's y axis points up, so an offset of -2 moves the shadow down.
    const ZVImageShadow shadow{QPointF(0, -2), 2, QColor(0, 0, 0, 255)};
    const ZVDrawnImage image = ZVDrawnImage::draw(QSizeF(20, 20), [&](QPainter& p) {
        ZVDrawWithShadow(p, shadow, [](QPainter& layer) { layer.fillRect(QRectF(6, 8, 8, 4), Qt::white); });
    });
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage bitmap = image.representation(ratio);
        EXPECT_EQ(pixelAtPoint(bitmap, {10, 10}), QColor(Qt::white));
        // The shape spans y 8 to 12, so both probes lie 0.75 outside it. With equal distances,
        // only the offset can make the lower one darker.
        const QColor below = pixelAtPoint(bitmap, {10, 7.25});
        const QColor above = pixelAtPoint(bitmap, {10, 12.75});
        EXPECT_GT(below.alpha(), 128);
        EXPECT_LT(below.red(), 10);
        EXPECT_GT(below.alpha(), above.alpha());
        EXPECT_EQ(pixelAtPoint(bitmap, {0.5, 19.5}).alpha(), 0);
    }
}

TEST(ZVImageShadow, OtherDevicesGetTheShapeWithoutAShadow)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    ZVDrawWithShadow(painter, {QPointF(0, -1), 2, Qt::black},
                     [](QPainter& p) { p.fillRect(QRectF(2, 2, 4, 4), Qt::red); });
    painter.end();
    const QImage result = pixmap.toImage();
    // The square covers pixels 2 to 5 each way, so (3, 3) is inside it and (3, 7) is two rows
    // beyond its edge.
    EXPECT_EQ(result.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(result.pixelColor(3, 7).alpha(), 0);
}
