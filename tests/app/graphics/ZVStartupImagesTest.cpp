#include "graphics/ZVNamedImages.h"
#include "graphics/ZVStartupImages.h"
#include "graphics/ZVTypeIconImages.h"

#include "ZVImageTestSupport.h"

#include <QHash>

#include <gtest/gtest.h>

#include <vector>

using namespace zvimagetest;

namespace {

class ZVStartupImagesTest : public testing::Test {
protected:
    void SetUp() override { ZVRegisterStartupImages(); }

    static QImage bitmap(const char* name, qreal ratio)
    {
        return ZVNamedImages::imageNamed(QString::fromLatin1(name)).representation(ratio);
    }
};

} // namespace

TEST_F(ZVStartupImagesTest, EveryNamedImageExistsAtBothDensitiesWithItsSize)
{
    struct Expected {
        const char* name;
        QSizeF size;
    };
    const std::vector<Expected> table = {
        {"TextNote", {21, 19}}, {"AnchoredNote", {21, 19}}, {"CircleNote", {21, 19}}, {"SquareNote", {21, 19}},
        {"HighlightNote", {21, 19}}, {"UnderlineNote", {21, 19}}, {"StrikeOutNote", {21, 19}},
        {"LineNote", {21, 19}}, {"InkNote", {21, 19}},
        {"ResizeDiagonal45Cursor", {16, 16}}, {"ResizeDiagonal135Cursor", {16, 16}}, {"ZoomInCursor", {16, 16}},
        {"ZoomOutCursor", {16, 16}}, {"CameraCursor", {16, 16}}, {"OpenHandBarCursor", {16, 16}},
        {"ClosedHandBarCursor", {16, 16}},
        {"TextNoteCursor", {24, 40}}, {"AnchoredNoteCursor", {24, 40}}, {"CircleNoteCursor", {24, 40}},
        {"SquareNoteCursor", {24, 40}}, {"HighlightNoteCursor", {24, 40}}, {"UnderlineNoteCursor", {24, 40}},
        {"StrikeOutNoteCursor", {24, 40}}, {"LineNoteCursor", {24, 40}}, {"InkNoteCursor", {24, 40}},
    };
    QStringList listed = ZVDrawnImage::noteImageNames() + ZVDrawnImage::cursorImageNames();
    ASSERT_EQ(listed.size(), 25);
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        listed.removeOne(QString::fromLatin1(e.name));
        const ZVDrawnImage image = ZVNamedImages::imageNamed(QString::fromLatin1(e.name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), e.size);
        for (qreal ratio : {1.0, 2.0}) {
            const QImage rep = image.representation(ratio);
            EXPECT_EQ(rep.devicePixelRatio(), ratio);
            EXPECT_EQ(rep.size(), (e.size * ratio).toSize());
            // Something is painted, and the picture does not fill its whole square.
            const int covered = coveredPixels(rep, 16);
            EXPECT_GT(covered, rep.width() * rep.height() / 20);
            EXPECT_LT(covered, rep.width() * rep.height());
        }
    }
    EXPECT_TRUE(listed.isEmpty()) << "names made but not expected: " << listed.join(", ").toStdString();

    for (const QString& name : ZVTypeIconImageNames()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ZVNamedImages::imageNamed(name).size(), QSizeF(18, 18));
        EXPECT_GT(coveredPixels(ZVNamedImages::imageNamed(name).representation(2), 128), 40);
    }
    EXPECT_TRUE(ZVNamedImages::contains("Ann_Ink_18pt"));
    EXPECT_TRUE(ZVNamedImages::contains("Ann_Text_18pt"));
}

TEST_F(ZVStartupImagesTest, SecondRegistrationChangesNothing)
{
    QHash<QString, qint64> keys;
    for (const QString& name : ZVNamedImages::names())
        keys.insert(name, ZVNamedImages::imageNamed(name).representation(1).cacheKey());
    ZVRegisterStartupImages();
    ZVDrawnImage::makeImages();
    for (const QString& name : ZVNamedImages::names())
        EXPECT_EQ(ZVNamedImages::imageNamed(name).representation(1).cacheKey(), keys.value(name))
            << name.toStdString();
}

TEST_F(ZVStartupImagesTest, ShapesAndColoursSitWhereTheArtworkPutsThem)
{
    // Points are given with the origin at the lower left; each is checked at both densities.
    struct Probe {
        const char* image;
        QPointF point;
        QColor color; // an invalid colour means "clear"
        int tolerance;
    };
    const QColor darkRed = QColor::fromRgbF(0.768f, 0, 0);
    const QColor barRed = QColor::fromRgbF(0.766f, 0, 0);
    const QColor arrowRed = QColor::fromRgbF(0.706f, 0, 0);
    const std::vector<Probe> probes = {
        // The ellipse outline, 2 wide on (4, 5, 13, 10); its middle stays clear.
        {"CircleNote", {4.25, 10.25}, darkRed, 10},
        {"CircleNote", {10.25, 10.25}, QColor(), 8},
        // The rectangle outline runs through its corners; the ellipse's does not.
        {"SquareNote", {4.25, 5.25}, darkRed, 10},
        {"SquareNote", {10.25, 10.25}, QColor(), 8},
        // The red bars under and through the white letter.
        {"UnderlineNote", {18.25, 3.25}, barRed, 2},
        {"UnderlineNote", {10.25, 4.25}, barRed, 2},
        {"StrikeOutNote", {18.25, 7.25}, barRed, 2},
        {"StrikeOutNote", {2.25, 8.25}, barRed, 2},
        // The white letter: the left foot, and the counter showing the gradient through it.
        {"HighlightNote", {6.25, 5.75}, Qt::white, 8},
        {"HighlightNote", {3.25, 2.25}, QColor::fromRgbF(1, 0.92f, 0), 10},
        {"HighlightNote", {17.75, 17.75}, QColor::fromRgbF(1, 0.75f, 0), 10},
        {"LineNote", {8.25, 11.25}, arrowRed, 2},
        {"LineNote", {16.25, 11.25}, arrowRed, 2},
        // The pencil's lead and its middle band.
        {"TextNote", {5.75, 5.75}, Qt::black, 60},
        {"TextNote", {12.25, 12.25}, QColor::fromRgbF(1, 0.835f, 0), 30},
        // The bubble is white above and shaded below; the stem of the exclamation mark is cut out.
        {"AnchoredNote", {5.25, 14.25}, Qt::white, 4},
        {"AnchoredNote", {5.25, 9.75}, QColor::fromRgbF(0.77f, 0.77f, 0.77f), 12},
        // The resize glyph: black arrowheads and bar, a white outline, clear corners.
        {"ResizeDiagonal45Cursor", {4.25, 4.25}, Qt::black, 0},
        {"ResizeDiagonal45Cursor", {8.25, 8.25}, Qt::black, 0},
        {"ResizeDiagonal45Cursor", {2.25, 2.25}, Qt::white, 0},
        {"ResizeDiagonal45Cursor", {1.25, 1.25}, QColor(), 0},
        {"ResizeDiagonal45Cursor", {14.75, 1.25}, QColor(), 0},
        {"ResizeDiagonal135Cursor", {11.75, 4.25}, Qt::black, 0},
        {"ResizeDiagonal135Cursor", {1.25, 1.25}, QColor(), 0},
        {"ResizeDiagonal135Cursor", {1.25, 14.75}, QColor(), 0},
        // The magnifier: the plus's upright only in the zoom-in picture, white glass in both.
        {"ZoomInCursor", {6.5, 11.25}, Qt::black, 0},
        {"ZoomOutCursor", {6.5, 11.25}, Qt::white, 0},
        {"ZoomInCursor", {8.25, 9.5}, Qt::black, 0},
        {"ZoomOutCursor", {8.25, 9.5}, Qt::black, 0},
        {"ZoomInCursor", {12.5, 3.5}, Qt::black, 0},
        {"ZoomInCursor", {15.25, 1.25}, Qt::white, 2}, // the white rim beyond the black handle
        {"ZoomInCursor", {0.25, 0.25}, QColor(), 0},
        // The camera's glint sits on the upper-left half of the lens only.
        {"CameraCursor", {7.25, 8.75}, Qt::white, 40},
        {"CameraCursor", {8.75, 7.25}, Qt::black, 40},
    };
    for (const Probe& probe : probes) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << probe.image << " at (" << probe.point.x() << ", " << probe.point.y()
                                            << ") x" << ratio);
            const QColor actual = pixelAtPoint(bitmap(probe.image, ratio), probe.point);
            if (!probe.color.isValid()) {
                EXPECT_LE(actual.alpha(), probe.tolerance);
                continue;
            }
            EXPECT_GE(actual.alpha(), 255 - probe.tolerance);
            EXPECT_NEAR(actual.red(), probe.color.red(), probe.tolerance);
            EXPECT_NEAR(actual.green(), probe.color.green(), probe.tolerance);
            EXPECT_NEAR(actual.blue(), probe.color.blue(), probe.tolerance);
        }
    }
}

TEST_F(ZVStartupImagesTest, TheExclamationMarkIsCutOutOfTheBubble)
{
    for (qreal ratio : {1.0, 2.0}) {
        const QImage bubble = bitmap("AnchoredNote", ratio);
        // Inside the stem and the dot only the dark shadow shows, never the white of the bubble.
        for (const QPointF& hole : {QPointF(10, 12), QPointF(10, 8)}) {
            const QColor pixel = pixelAtPoint(bubble, hole);
            EXPECT_LT(pixel.red(), 60) << ratio;
            EXPECT_LT(pixel.alpha(), 255) << ratio;
        }
        EXPECT_EQ(pixelAtPoint(bubble, {10, 15}).rgb(), QColor(Qt::white).rgb());
        // The tail below the bubble is white too.
        EXPECT_GT(pixelAtPoint(bubble, {9.75, 5.25}).red(), 200);
        EXPECT_EQ(pixelAtPoint(bubble, {9.75, 5.25}).alpha(), 255);
    }
}

TEST_F(ZVStartupImagesTest, HardEdgedPicturesHaveNoPartialPixels)
{
    for (const char* name : {"ResizeDiagonal45Cursor", "ResizeDiagonal135Cursor"}) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << name << " x" << ratio);
            const QImage rep = bitmap(name, ratio);
            int partial = 0;
            for (int y = 0; y < rep.height(); ++y)
                for (int x = 0; x < rep.width(); ++x)
                    if (const int a = rep.pixelColor(x, y).alpha(); a != 0 && a != 255)
                        ++partial;
            EXPECT_EQ(partial, 0);
        }
    }
    // The 135-degree picture is the 45-degree one turned over left to right.
    for (qreal ratio : {1.0, 2.0}) {
        EXPECT_EQ(bitmap("ResizeDiagonal45Cursor", ratio).mirrored(true, false).convertToFormat(QImage::Format_ARGB32),
            bitmap("ResizeDiagonal135Cursor", ratio).convertToFormat(QImage::Format_ARGB32));
    }
}

TEST_F(ZVStartupImagesTest, ShadowsFallAroundTheShapes)
{
    // The circle's shadow is offset downwards: more of it below the outline than above.
    const QImage circle = bitmap("CircleNote", 2);
    const int below = pixelAtPoint(circle, {10.5, 3.6}).alpha();
    const int above = pixelAtPoint(circle, {10.5, 16.4}).alpha();
    EXPECT_GT(below, 0);
    EXPECT_GT(below, above);
    // The underline's letter casts a dark halo on the clear ground beside its feet.
    const QColor halo = pixelAtPoint(bitmap("UnderlineNote", 2), {5.0, 7.0});
    EXPECT_GT(halo.alpha(), 20);
    EXPECT_LT(halo.red(), 60);
}

TEST_F(ZVStartupImagesTest, NoteCursorsPutTheArrowOnTopAndTheIconBelow)
{
    for (const QString& note : ZVDrawnImage::noteImageNames()) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << note.toStdString() << " x" << ratio);
            const QImage cursor = ZVNamedImages::imageNamed(note + "Cursor").representation(ratio);
            const QImage icon = ZVNamedImages::imageNamed(note).representation(ratio);
            ASSERT_EQ(cursor.size(), QSize(24, 40) * ratio);
            // The icon, unchanged, at (3, 0): the bottom 19 points, 3 points in.
            const QImage lower = cursor.copy(int(3 * ratio), int(21 * ratio), icon.width(), icon.height());
            EXPECT_EQ(lower.convertToFormat(QImage::Format_ARGB32), icon.convertToFormat(QImage::Format_ARGB32));
            // The arrow at the upper left: its black body just below and right of the tip.
            const QColor body = pixelAtTopLeftPoint(cursor, {2.5, 5.5});
            EXPECT_EQ(body, QColor(Qt::black));
            EXPECT_EQ(pixelAtTopLeftPoint(cursor, {22.5, 1.5}).alpha(), 0);
        }
    }
}

TEST_F(ZVStartupImagesTest, HandBarCursorsShowTheBarBehindTheHand)
{
    struct Case {
        const char* name;
        const char* hand;
        qreal barTop; // from the top edge
    };
    const ZVDrawnImage open = ZVNamedImages::imageNamed("OpenHandBarCursor");
    ASSERT_FALSE(open.isNull());
    for (const Case& c : {Case{"OpenHandBarCursor", "open", 4}, Case{"ClosedHandBarCursor", "closed", 7}}) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " x" << ratio);
            const QImage cursor = bitmap(c.name, ratio);
            int barPixels = 0;
            for (int y = 0; y < cursor.height(); ++y) {
                const qreal top = y / ratio;
                const bool inBar = top >= c.barTop && top < c.barTop + 3;
                for (int x = 0; x < cursor.width(); ++x) {
                    const QColor pixel = cursor.pixelColor(x, y);
                    if (inBar) {
                        EXPECT_EQ(pixel.alpha(), 255) << x << "," << y;
                        barPixels += pixel == QColor(Qt::black);
                    }
                }
            }
            // The bar shows on both sides of the hand.
            EXPECT_EQ(cursor.pixelColor(0, int((c.barTop + 1) * ratio)), QColor(Qt::black));
            EXPECT_GT(barPixels, int(3 * ratio * 2 * ratio));
        }
    }
}

TEST(ZVDrawnImage, TintingColoursWhatIsOpaqueAndKeepsTheRestClear)
{
    // A template: a black disc, antialiased at its rim.
    const ZVDrawnImage disc = ZVDrawnImage::draw(QSizeF(18, 18), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(3, 3, 12, 12));
    });
    const ZVDrawnImage red = disc.imageTintedWithColor(QColor(Qt::red));
    ASSERT_EQ(red.representations().size(), 2);
    EXPECT_EQ(red.size(), disc.size());
    for (qreal ratio : {1.0, 2.0}) {
        const QImage before = disc.representation(ratio);
        const QImage after = red.representation(ratio);
        ASSERT_EQ(after.size(), before.size());
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const QColor a = after.pixelColor(x, y);
                EXPECT_EQ(a.alpha(), before.pixelColor(x, y).alpha());
                if (a.alpha() > 0) {
                    EXPECT_EQ(a.rgb(), QColor(Qt::red).rgb()) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(pixelAtPoint(after, {9, 9}), QColor(Qt::red));
        EXPECT_EQ(pixelAtPoint(after, {0.5, 0.5}).alpha(), 0);
    }
    // No colour: an untouched copy.
    const ZVDrawnImage plain = disc.imageTintedWithColor(std::nullopt);
    EXPECT_EQ(plain.representation(2), disc.representation(2));
    EXPECT_TRUE(ZVDrawnImage().imageTintedWithColor(QColor(Qt::red)).isNull());
}

TEST(ZVDrawnImage, BadgedCopiesPlaceThePictureAndTheBadge)
{
    const ZVDrawnImage square = solidImage(QSizeF(10, 10), Qt::blue);
    const ZVDrawnImage menu = square.copyWithMenuBadge();
    const ZVDrawnImage add = square.copyWithAddBadge();
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage m = menu.representation(ratio);
        EXPECT_EQ(m.size(), QSize(27, 19) * ratio);
        // At x (23 - 10) / 2 = 6.5, which a bitmap drawn unscaled may round to a whole pixel.
        EXPECT_EQ(pixelAtPoint(m, {7.25, 0.5}), QColor(Qt::blue));
        EXPECT_EQ(pixelAtPoint(m, {16.25, 9.5}), QColor(Qt::blue));
        EXPECT_EQ(pixelAtPoint(m, {5.75, 0.5}).alpha(), 0);
        EXPECT_EQ(pixelAtPoint(m, {17.25, 0.5}).alpha(), 0);
        EXPECT_EQ(pixelAtPoint(m, {24.5, 9}), QColor(Qt::black)); // the triangle
        EXPECT_EQ(pixelAtPoint(m, {24.5, 12}).alpha(), 0);

        const QImage a = add.representation(ratio);
        EXPECT_EQ(a.size(), QSize(27, 19) * ratio);
        EXPECT_EQ(pixelAtPoint(a, {9.25, 0.5}), QColor(Qt::blue)); // at x (27 - 10) / 2 = 8.5
        EXPECT_EQ(pixelAtPoint(a, {7.75, 0.5}).alpha(), 0);
        EXPECT_EQ(pixelAtPoint(a, {20, 5}), QColor(Qt::white));   // the plus's middle
        EXPECT_GT(pixelAtPoint(a, {24, 5}).alpha(), 0);             // its shadow beyond its arm
        EXPECT_EQ(pixelAtPoint(a, {8.25, 17}).alpha(), 0);
    }
}
