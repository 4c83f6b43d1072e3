/*
 * Exercises the registry of named images through its static functions: storing, looking up,
 * replacing, refusing and removing. Pictures go in as drawn images, as lists of bitmaps or as
 * icons, and come back as one ZVDrawnImage that picks a bitmap by screen density. The registry is
 * shared state, so the tests use names starting with Test_ and unregister what they managed to
 * store.
 */
#include "graphics/ZVNamedImages.h"

#include "ZVImageTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace zvimagetest;

TEST(ZVNamedImages, RegistersLooksUpReplacesAndForgets)
{
    const QString name = QStringLiteral("Test_Registry_Red");
    EXPECT_TRUE(ZVNamedImages::imageNamed(name).isNull()) << "a name never registered answers a null image";
    EXPECT_FALSE(ZVNamedImages::contains(name));

    ASSERT_TRUE(ZVNamedImages::registerImage(name, solidImage(QSizeF(10, 6), Qt::red)));
    const ZVDrawnImage red = ZVNamedImages::imageNamed(name);
    ASSERT_FALSE(red.isNull());
    EXPECT_EQ(red.size(), QSizeF(10, 6));
    EXPECT_TRUE(ZVNamedImages::names().contains(name));

    // A second registration under the name replaces the first.
    ASSERT_TRUE(ZVNamedImages::registerImage(name, solidImage(QSizeF(4, 4), Qt::blue)));
    // The two pictures differ in both size and colour, so a leftover of the 10 x 6 red one would
    // show here or on the next line.
    EXPECT_EQ(ZVNamedImages::imageNamed(name).size(), QSizeF(4, 4));
    EXPECT_EQ(ZVNamedImages::imageNamed(name).representation(1).pixelColor(1, 1), QColor(Qt::blue));

    ZVNamedImages::unregisterImage(name);
    EXPECT_TRUE(ZVNamedImages::imageNamed(name).isNull());
    EXPECT_FALSE(ZVNamedImages::contains(name));
}

TEST(ZVNamedImages, RefusesEmptyNamesAndNullImages)
{
    // A refused registration answers false and stores nothing, so there is nothing to unregister
    // at the end.
    EXPECT_FALSE(ZVNamedImages::registerImage(QString(), solidImage(QSizeF(2, 2), Qt::red)));
    EXPECT_FALSE(ZVNamedImages::registerImage(QStringLiteral("Test_Null"), ZVDrawnImage()));
    EXPECT_FALSE(ZVNamedImages::registerImage(QStringLiteral("Test_Null"), QList<QImage>{}));
    EXPECT_FALSE(ZVNamedImages::contains(QStringLiteral("Test_Null")));
    EXPECT_FALSE(ZVNamedImages::contains(QString()));
}

TEST(ZVNamedImages, KeepsBitmapsMadeElsewhereByDensity)
{
    QImage normal(12, 8, QImage::Format_ARGB32_Premultiplied);
    normal.fill(Qt::green);
    QImage dense(24, 16, QImage::Format_ARGB32_Premultiplied);
    dense.fill(Qt::magenta);
    dense.setDevicePixelRatio(2);
    QImage mismatched(30, 30, QImage::Format_ARGB32_Premultiplied); // neither 12 x 8 nor 24 x 16
    // At ratio 3 these 30 pixels are 10 x 10 points, whereas the dense bitmap's 24 x 16 at ratio 2
    // is the same 12 x 8 points as the normal one.
    mismatched.setDevicePixelRatio(3);

    const QString name = QStringLiteral("Test_Bitmaps");
    // The densest comes first and the plain one last, so the lookups below pass only if bitmaps
    // are chosen by density and not by their place in the list.
    ASSERT_TRUE(ZVNamedImages::registerImage(name, {dense, mismatched, normal}));
    const ZVDrawnImage image = ZVNamedImages::imageNamed(name);
    EXPECT_EQ(image.size(), QSizeF(12, 8));
    ASSERT_EQ(image.representations().size(), 2) << "the bitmap of the wrong size is dropped";

    // A screen gets the least dense bitmap that is dense enough, else the densest there is.
    EXPECT_EQ(image.representation(1).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(image.representation(1.5).pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_EQ(image.representation(3).pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_EQ(image.pixmap(2).deviceIndependentSize(), QSizeF(12, 8));
    EXPECT_FALSE(image.icon().isNull());
    ZVNamedImages::unregisterImage(name);
}

TEST(ZVNamedImages, TakesIconsAtBothDensities)
{
    QIcon icon;
    QPixmap normal(16, 16);
    normal.fill(Qt::yellow);
    QPixmap dense(32, 32);
    dense.fill(Qt::cyan);
    icon.addPixmap(normal);
    icon.addPixmap(dense);

    const QString name = QStringLiteral("Test_Icon");
    // The size is in points: the 16-pixel pixmap serves density 1 and the 32-pixel one density 2.
    // Their different colours show that the dense one is really used, not the small one enlarged.
    ASSERT_TRUE(ZVNamedImages::registerImage(name, icon, QSize(16, 16)));
    const ZVDrawnImage image = ZVNamedImages::imageNamed(name);
    EXPECT_EQ(image.size(), QSizeF(16, 16));
    ASSERT_EQ(image.representations().size(), 2);
    EXPECT_EQ(image.representation(1).size(), QSize(16, 16));
    EXPECT_EQ(image.representation(2).size(), QSize(32, 32));
    EXPECT_EQ(image.representation(2).pixelColor(5, 5), QColor(Qt::cyan));
    // A null icon has no bitmap to offer and is refused like a null image.
    EXPECT_FALSE(ZVNamedImages::registerImage(QStringLiteral("Test_NoIcon"), QIcon(), QSize(16, 16)));
    ZVNamedImages::unregisterImage(name);
}
