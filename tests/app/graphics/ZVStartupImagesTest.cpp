/*
 * Checks the pictures made at start-up and the operations that derive new pictures from a
 * ZVDrawnImage. The fixture registers the start-up set, and its tests look the images up by name
 * to check their size, density and coverage, that repeated registration leaves them alone, and
 * that some have hard edges. The remaining tests draw their own small shapes and probe the tinted
 * and badged copies pixel by pixel. Sizes and probe points are in points, with y going up from the
 * lower-left corner, and each is scaled by the density under test.
 */
#include "graphics/ZVNamedImages.h"
#include "graphics/ZVStartupImages.h"
#include "graphics/ZVTypeIconImages.h"

#include "ZVImageTestSupport.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace zvimagetest;

namespace {

// Registration repeats before each test, which relies on a second call leaving existing images
// alone, as one of the tests below checks.
class ZVStartupImagesTest : public testing::Test {
protected:
    void SetUp() override { ZVRegisterStartupImages(); }

    static QImage bitmap(const char* name, qreal ratio)
    {
        return ZVNamedImages::imageNamed(QString::fromLatin1(name)).representation(ratio);
    }
};

} // namespace

// Every image the program fetches by name is drawn at both screen densities, at its size in
// points: a picture missing, empty or of the wrong size shows as a hole or a misplaced cursor.
// What each picture looks like is for a person to judge, not for pixel probes to restate.
TEST_F(ZVStartupImagesTest, EveryNamedImageRendersAtBothDensities)
{
    const QSizeF note(21, 19), cursor(16, 16), noteCursor(24, 40), typeIcon(18, 18);
    const struct {
        const char* name;
        QSizeF size;
    } table[] = {
        {"TextNote", note},
        {"AnchoredNote", note},
        {"CircleNote", note},
        {"SquareNote", note},
        {"HighlightNote", note},
        {"UnderlineNote", note},
        {"StrikeOutNote", note},
        {"LineNote", note},
        {"InkNote", note},
        {"ResizeDiagonal45Cursor", cursor},
        {"ResizeDiagonal135Cursor", cursor},
        {"ZoomInCursor", cursor},
        {"ZoomOutCursor", cursor},
        {"CameraCursor", cursor},
        {"OpenHandBarCursor", cursor},
        {"ClosedHandBarCursor", cursor},
        {"TextNoteCursor", noteCursor},
        {"AnchoredNoteCursor", noteCursor},
        {"CircleNoteCursor", noteCursor},
        {"SquareNoteCursor", noteCursor},
        {"HighlightNoteCursor", noteCursor},
        {"UnderlineNoteCursor", noteCursor},
        {"StrikeOutNoteCursor", noteCursor},
        {"LineNoteCursor", noteCursor},
        {"InkNoteCursor", noteCursor},
        {"Ann_Highlight_18pt", typeIcon},
        {"Ann_Underline_18pt", typeIcon},
        {"Ann_StrikeOut_18pt", typeIcon},
        {"Ann_Ink_18pt", typeIcon},
        {"Ann_Line_18pt", typeIcon},
        {"Ann_Circle_18pt", typeIcon},
        {"Ann_Square_18pt", typeIcon},
        {"Ann_FreeText_18pt", typeIcon},
        {"Ann_Text_18pt", typeIcon},
        {"Ann_Stamp_18pt", typeIcon},
    };
    // This works as a checklist: each table row strikes its name off, so the table and the lists
    // of made images must match in both directions.
    QStringList made = ZVDrawnImage::noteImageNames() + ZVDrawnImage::cursorImageNames() + ZVTypeIconImageNames();
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // This also fails for a name that stands twice in the table but once in the lists, since
        // the first row has already removed it.
        EXPECT_TRUE(made.removeOne(QString::fromLatin1(row.name))) << "not among the images made at start-up";
        const ZVDrawnImage image = ZVNamedImages::imageNamed(QString::fromLatin1(row.name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), row.size);
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "x" << ratio);
            const QImage bitmap = image.representation(ratio);
            ASSERT_FALSE(bitmap.isNull());
            EXPECT_EQ(bitmap.devicePixelRatio(), ratio);
            // A 21 x 19 note icon must be 42 x 38 pixels at ratio 2, so a bitmap that only claims
            // the higher density is caught.
            EXPECT_EQ(bitmap.size(), (row.size * ratio).toSize());
            EXPECT_GT(coveredPixels(bitmap, 128), 0) << "nothing drawn";
        }
    }
    // Whatever is left has no row above. A new start-up image therefore needs a row with its size
    // before this passes.
    EXPECT_TRUE(made.isEmpty()) << "made but not in the table: " << made.join(", ").toStdString();
}

TEST_F(ZVStartupImagesTest, SecondRegistrationChangesNothing)
{
    // QImage's cacheKey stands for the stored data, not its look, so an image drawn again with
    // identical pixels still gets a different key and is noticed.
    QHash<QString, qint64> keys;
    for (const QString& name : ZVNamedImages::names())
        keys.insert(name, ZVNamedImages::imageNamed(name).representation(1).cacheKey());
    ZVRegisterStartupImages();
    ZVDrawnImage::makeImages();
    // The names are read afresh, so an image that only the second run added is caught as well: its
    // key is compared with the default 0.
    for (const QString& name : ZVNamedImages::names())
        EXPECT_EQ(ZVNamedImages::imageNamed(name).representation(1).cacheKey(), keys.value(name)) << name.toStdString();
}

// A cursor drawn off the pixel grid looks blurred on a screen of density 1.
TEST_F(ZVStartupImagesTest, HardEdgedPicturesHaveNoPartialPixels)
{
    for (const char* name : {"ResizeDiagonal45Cursor", "ResizeDiagonal135Cursor"}) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << name << " x" << ratio);
            const QImage rep = bitmap(name, ratio);
            // Counts pixels that are neither clear nor opaque, which is what antialiasing leaves
            // where an edge misses the pixel grid.
            int partial = 0;
            for (int y = 0; y < rep.height(); ++y)
                for (int x = 0; x < rep.width(); ++x)
                    if (const int a = rep.pixelColor(x, y).alpha(); a != 0 && a != 255)
                        ++partial;
            EXPECT_EQ(partial, 0);
        }
    }
}

TEST(ZVDrawnImage, TintingColoursWhatIsOpaqueAndKeepsTheRestClear)
{
    // A template: a black disc, antialiased at its rim.
    const ZVDrawnImage disc = ZVDrawnImage::draw(QSizeF(18, 18), [](QPainter& p) {
        // Without this the default pen would outline the disc and make it larger than the 12
        // points given below.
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
                // Tinting may change colour but not coverage, so alpha must match at every pixel,
                // including the half-covered ones at the rim.
                EXPECT_EQ(a.alpha(), before.pixelColor(x, y).alpha());
                // A fully clear pixel keeps no colour in a premultiplied image, so there is
                // nothing to compare.
                if (a.alpha() > 0) {
                    // QColor::rgb() leaves alpha out, so a faint rim pixel must still be pure red
                    // and not a mix with the black of the template.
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
    // Both copies are 27 x 19 points, but the menu badge centres the picture in the left 23,
    // keeping the rest for its triangle, while the add badge centres it over the whole 27 and
    // overlaps it with the plus.
    const ZVDrawnImage menu = square.copyWithMenuBadge();
    const ZVDrawnImage add = square.copyWithAddBadge();
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage m = menu.representation(ratio);
        EXPECT_EQ(m.size(), QSize(27, 19) * ratio);
        // At x (23 - 10) / 2 = 6.5, which a bitmap drawn unscaled may round to a whole pixel.
        EXPECT_EQ(pixelAtPoint(m, {7.25, 0.5}), QColor(Qt::blue));
        // At density 1 columns 7 and 16 must be blue and 5 and 17 clear, which fits a ten-wide
        // picture rounded from 6.5 to 7. At density 2 it starts at pixel 13 with no rounding, and
        // the same points still hold.
        EXPECT_EQ(pixelAtPoint(m, {16.25, 9.5}), QColor(Qt::blue));
        EXPECT_EQ(pixelAtPoint(m, {5.75, 0.5}).alpha(), 0);
        EXPECT_EQ(pixelAtPoint(m, {17.25, 0.5}).alpha(), 0);
        EXPECT_EQ(pixelAtPoint(m, {24.5, 9}), QColor(Qt::black)); // the triangle
        EXPECT_EQ(pixelAtPoint(m, {24.5, 12}).alpha(), 0);

        const QImage a = add.representation(ratio);
        EXPECT_EQ(a.size(), QSize(27, 19) * ratio);
        EXPECT_EQ(pixelAtPoint(a, {9.25, 0.5}), QColor(Qt::blue)); // at x (27 - 10) / 2 = 8.5
        // At density 1 this is column 7, clear of the picture whether 8.5 is rounded down to 8 or
        // up to 9.
        EXPECT_EQ(pixelAtPoint(a, {7.75, 0.5}).alpha(), 0);
        EXPECT_EQ(pixelAtPoint(a, {20, 5}), QColor(Qt::white)); // the plus's middle
        EXPECT_GT(pixelAtPoint(a, {24, 5}).alpha(), 0);         // its shadow beyond its arm
        // The picture stands on the bottom edge and ends at y = 10, so this point above it must
        // stay clear.
        EXPECT_EQ(pixelAtPoint(a, {8.25, 17}).alpha(), 0);
    }
}
