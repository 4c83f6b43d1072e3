#include "VQColor.h"
#include "VQImage.h"
#include "VQString.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <vector>

TEST(VQColorRGBA, ComponentsOnTheirScales)
{
    struct Case {
        qreal r, g, b, a;
        float redF, greenF, blueF, alphaF;
    };
    const std::vector<Case> cases = {
        {255, 128, 0, 0.5, 1.0f, 0.50196f, 0.0f, 0.5f},
        {0, 0, 0, 1, 0, 0, 0, 1},
        {51, 102, 204, 0, 0.2f, 0.4f, 0.8f, 0}, // alpha is not divided by 255
    };
    for (const Case& c : cases) {
        const QColor color = vq_colorRGBA(c.r, c.g, c.b, c.a);
        EXPECT_TRUE(color.isValid());
        EXPECT_NEAR(color.redF(), c.redF, 1e-4);
        EXPECT_NEAR(color.greenF(), c.greenF, 1e-4);
        EXPECT_NEAR(color.blueF(), c.blueF, 1e-4);
        EXPECT_NEAR(color.alphaF(), c.alphaF, 1e-4);
    }
}

TEST(VQImageTintedWith, TakesTheColourKeepsTheCoverage)
{
    QImage icon(3, 1, QImage::Format_ARGB32);
    icon.setPixelColor(0, 0, QColor(255, 0, 0, 255));
    icon.setPixelColor(1, 0, QColor(0, 255, 0, 128));
    icon.setPixelColor(2, 0, QColor(0, 0, 0, 0));
    icon.setDevicePixelRatio(2);
    const QImage original = icon.copy();

    const QImage tinted = vq_imageTintedWith(icon, QColor(0, 0, 255));
    EXPECT_EQ(icon, original);
    EXPECT_EQ(tinted.size(), icon.size());
    EXPECT_EQ(tinted.devicePixelRatio(), 2.0);

    const QColor opaque = tinted.pixelColor(0, 0);
    EXPECT_EQ(opaque, QColor(0, 0, 255, 255));
    const QColor half = tinted.pixelColor(1, 0);
    EXPECT_NEAR(half.alpha(), 128, 1);
    EXPECT_EQ(half.red(), 0);
    EXPECT_EQ(half.green(), 0);
    EXPECT_NEAR(half.blue(), 255, 2);
    EXPECT_EQ(tinted.pixelColor(2, 0).alpha(), 0);
}

TEST(VQImageTintedWith, ImagesWithoutAlphaAndNullImages)
{
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    const QImage tinted = vq_imageTintedWith(opaque, Qt::red);
    EXPECT_EQ(tinted.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_TRUE(vq_imageTintedWith(QImage(), Qt::red).isNull());

    QPixmap pixmap = QPixmap::fromImage(opaque);
    pixmap.setDevicePixelRatio(2);
    const QPixmap tintedPixmap = vq_imageTintedWith(pixmap, Qt::green);
    EXPECT_EQ(tintedPixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(tintedPixmap.toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(vq_imageTintedWith(QPixmap(), Qt::red).isNull());
}

TEST(Plain, KeepsOnlyCharactersUpToD7FF)
{
    struct Case {
        const char* what;
        QString text;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"emoji between letters", QString::fromUtf8("A\xF0\x9F\x98\x80" "B"), "AB"},
        {"letters stay", QString::fromUtf8("Zelvado \xC3\xA9t\xC3\xA9 \xED\x9F\xBF"), QString::fromUtf8("Zelvado \xC3\xA9t\xC3\xA9 \xED\x9F\xBF")},
        {"private use and replacement character", QString::fromUtf16(u"x\uE000y\uFFFDz"), "xyz"},
        {"lone surrogates", QString(QChar(0xD800)) + "a" + QChar(0xDFFF), "a"},
        {"boundary", QString(QChar(0xD7FF)) + QChar(0xF900), QString(QChar(0xD7FF))},
        {"nul stays", QString(QChar(0)) + "a", QString(QChar(0)) + "a"},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(plain(c.text), c.expected);
    }
}
