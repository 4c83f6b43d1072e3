/*
 * Checks how a tool mode or a resize handle becomes a cursor. A mode leads to a recipe (a base
 * cursor and an overlap) and to an annotation type; the type's icon, tinted grey, is joined to the
 * base by cursorWith(), and the finished QCursor is kept for later requests. Where no picture can
 * be made, the platform arrow stands in. Pictures are sampled at one and two pixels per point.
 * Named images and the icon provider are shared state, which the fixture sets up before a test and
 * resets after it.
 */
#include "pdfview/ZVToolCursors.h"

#include "graphics/ZVCursors.h"
#include "graphics/ZVNamedImages.h"
#include "graphics/ZVSystemCursorImages.h"
#include "graphics/ZVStartupImages.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class ZVToolCursorsTest : public testing::Test {
protected:
    void SetUp() override { ZVRegisterStartupImages(); }
    // The provider outlives the test that sets it, and one test's provider holds a reference to a
    // local counter; left in place, it would be called after that counter is gone.
    void TearDown() override { ZVToolCursors::setIconProvider(nullptr); }
};

ZVDrawnImage solid(const QSizeF& size, const QColor& color)
{
    return ZVDrawnImage::draw(size, [&](QPainter& p) { p.fillRect(QRectF(QPointF(0, 0), size), color); });
}

// A pixel by its position in points from the upper-left corner.
QColor at(const QImage& image, qreal x, qreal y)
{
    const qreal ratio = image.devicePixelRatio();
    // Rounding down picks the pixel that covers the point: in a picture 34 points wide, x = 33.5
    // is pixel 33 at ratio 1 and pixel 67 at ratio 2, the last column both times.
    return image.pixelColor(int(std::floor(x * ratio)), int(std::floor(y * ratio)));
}

} // namespace

TEST_F(ZVToolCursorsTest, ModesThatMakeNoAnnotationShowThePlatformArrow)
{
    // 100 and 200 lie just outside the range of annotation tools; 101 and 199, checked below, lie
    // just inside it.
    for (int mode : {0, 1, 2, 3, 5, 100, 200, 4, -1, 250}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(ZVToolCursors::isAnnToolMode(mode));
        EXPECT_EQ(ZVToolCursors::recipeForToolMode(mode).base, ZVToolCursors::Base::Arrow);
        EXPECT_EQ(ZVToolCursors::cursorForToolMode(mode).shape(), Qt::ArrowCursor);
        EXPECT_TRUE(ZVToolCursors::cursorImageForToolMode(mode).isNull());
    }
    EXPECT_TRUE(ZVToolCursors::isAnnToolMode(101));
    EXPECT_TRUE(ZVToolCursors::isAnnToolMode(199));
}

TEST_F(ZVToolCursorsTest, EachAnnotationToolHasItsBaseAndOverlap)
{
    using Base = ZVToolCursors::Base;
    struct Row {
        int mode;
        Base base;
        qreal overlap;
        const char* type;
    };
    const std::vector<Row> table =
        {
            {101, Base::IBeam, 0, "Highlight"},  {102, Base::IBeam, 0, "Underline"},
            {103, Base::IBeam, 0, "StrikeOut"},  {110, Base::Crosshair, 8, "Circle"},
            {111, Base::Crosshair, 8, "Square"}, {112, Base::Crosshair, 8, "Line"},
            {120, Base::Crosshair, 8, "Ink"},    {104, Base::IconAlone, 0, "FreeText"},
            {105, Base::IconAlone, 0, "Text"},   {121, Base::IconAlone, 0, "Stamp"},
            {150, Base::IconAlone, 0, nullptr}, // an annotation tool with no type: no icon, so the arrow
        };
    for (const Row& row : table) {
        SCOPED_TRACE(row.mode);
        const ZVToolCursors::Recipe recipe = ZVToolCursors::recipeForToolMode(row.mode);
        EXPECT_EQ(recipe.base, row.base);
        EXPECT_EQ(recipe.overlap, row.overlap);
        const std::optional<QString> type = ZVToolCursors::annTypeForToolMode(row.mode);
        EXPECT_EQ(type.has_value(), row.type != nullptr);
        if (row.type) {
            EXPECT_EQ(*type, QString::fromLatin1(row.type));
        }
    }
    // The recipe for 150 still says IconAlone; the change to the arrow happens only when the
    // cursor is made and there is no icon to show.
    EXPECT_EQ(ZVToolCursors::cursorForToolMode(150).shape(), Qt::ArrowCursor);
}

TEST_F(ZVToolCursorsTest, CompositionPutsTheBaseTopLeftAndTheIconBottomRight)
{
    struct Case {
        QSizeF base;
        qreal overlap;
        QSizeF expected;
    };
    // Along each side the size is the base plus the 18-point icon less the overlap: 24 + 18 - 8 =
    // 34 for the first case, 12 + 18 = 30 by 18 + 18 = 36 for the second.
    for (const Case& c : {Case{{24, 24}, 8, {34, 34}}, Case{{12, 18}, 0, {30, 36}}}) {
        SCOPED_TRACE(testing::Message() << c.base.width() << " x " << c.base.height() << " overlap " << c.overlap);
        // Unequal coordinates, so a hot spot with x and y swapped would show. The base stays at
        // the upper left, so its hot spot needs no shift.
        const ZVCursorImage base{solid(c.base, Qt::red), QPoint(5, 7)};
        const ZVCursorImage made = ZVToolCursors::cursorWith(base, solid({18, 18}, Qt::blue), c.overlap);
        ASSERT_FALSE(made.isNull());
        EXPECT_EQ(made.image.size(), c.expected);
        EXPECT_EQ(made.hotSpot, QPoint(5, 7));
        const qreal w = c.expected.width(), h = c.expected.height();
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(ratio);
            const QImage image = made.image.representation(ratio);
            ASSERT_EQ(image.size(), (c.expected * ratio).toSize());
            EXPECT_EQ(at(image, 0.5, 0.5), QColor(Qt::red));
            // The last point of the base that the icon leaves free: with overlap 8 the icon starts
            // at (16, 16), so (23.5, 15.5) is just above it.
            EXPECT_EQ(at(image, c.base.width() - 0.5, c.base.height() - c.overlap - 0.5), QColor(Qt::red));
            EXPECT_EQ(at(image, w - 0.5, h - 0.5), QColor(Qt::blue));
            EXPECT_EQ(at(image, w - 17.5, h - 17.5), QColor(Qt::blue)); // the icon's corner
            EXPECT_EQ(at(image, w - 18.5, h - 0.5).alpha(), 0);         // left of the icon, below the base
            EXPECT_EQ(at(image, w - 0.5, 0.5).alpha(), 0);              // right of the base, above the icon
            if (c.overlap > 0) {
                // Where the two overlap the icon lies on top.
                EXPECT_EQ(at(image, c.base.width() - 0.5, c.base.height() - 0.5), QColor(Qt::blue));
            }
        }
    }
    EXPECT_TRUE(ZVToolCursors::cursorWith({}, solid({18, 18}, Qt::blue), 0).isNull());
    EXPECT_TRUE(ZVToolCursors::cursorWith({solid({12, 18}, Qt::red), {}}, {}, 0).isNull());
}

TEST_F(ZVToolCursorsTest, DrawingToolsShowTheCrosshairAndAGreyIcon)
{
    const ZVCursorImage cross = ZVSystemCursorImages::crosshair();
    const ZVCursorImage ink = ZVToolCursors::cursorImageForToolMode(120);
    ASSERT_FALSE(ink.isNull());
    EXPECT_EQ(ink.hotSpot, cross.hotSpot);
    EXPECT_EQ(ink.image.size(), cross.image.size() + QSizeF(18, 18) - QSizeF(8, 8));
    const QImage icon = ZVNamedImages::imageNamed("Ann_Ink_18pt").representation(2);
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = ink.image.representation(ratio);
        // The crosshair keeps its place at the upper left: its arms run through the hot spot.
        EXPECT_EQ(at(image, cross.hotSpot.x() + 0.5, cross.hotSpot.y() - 4.5), QColor(Qt::black));
        EXPECT_EQ(at(image, cross.hotSpot.x() - 4.5, cross.hotSpot.y() + 0.5), QColor(Qt::black));
        EXPECT_EQ(at(image, cross.hotSpot.x() - 4.5, cross.hotSpot.y() - 4.5).alpha(), 0);
        // Every opaque pixel of the icon area that lies clear of the crosshair is the tint grey.
        int grey = 0;
        const QSizeF size = ink.image.size();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const qreal px = x / ratio, py = y / ratio;
                // Leaves out what is not in the 18-point square at the lower right, and also the
                // crosshair's whole rectangle, since black arms may reach into the overlap.
                if (px < size.width() - 18 || py < size.height() - 18
                    || (px < cross.image.size().width() && py < cross.image.size().height()))
                    continue;
                const QColor pixel = image.pixelColor(x, y);
                // Pixels at the icon's smoothed edges are partly transparent, and their colour can
                // be off by rounding, so only opaque ones are compared.
                if (pixel.alpha() == 255) {
                    EXPECT_EQ(pixel.rgb(), QColor::fromRgbF(0.65f, 0.65f, 0.65f).rgb());
                    ++grey;
                }
            }
        }
        // Without a least count the loop would pass on an empty icon. The count grows with the
        // square of the ratio: more than 10 pixels at ratio 1, more than 40 at ratio 2.
        EXPECT_GT(grey, int(10 * ratio * ratio));
    }
    EXPECT_FALSE(icon.isNull());
}

TEST_F(ZVToolCursorsTest, MarkupToolsShowTheIBeamBesideTheIcon)
{
    const ZVCursorImage beam = ZVSystemCursorImages::iBeam();
    const ZVCursorImage highlight = ZVToolCursors::cursorImageForToolMode(101);
    ASSERT_FALSE(highlight.isNull());
    EXPECT_EQ(highlight.hotSpot, beam.hotSpot);
    EXPECT_EQ(highlight.image.size(), beam.image.size() + QSizeF(18, 18));
    const QImage image = highlight.image.representation(2);
    const QImage beamImage = beam.image.representation(2);
    // With no overlap the icon cannot touch the beam's rectangle, so that part must match the
    // plain beam pixel for pixel. Both are brought to one format because QImage compares unequal
    // when the formats differ.
    EXPECT_EQ(image.copy(beamImage.rect()).convertToFormat(QImage::Format_ARGB32),
              beamImage.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(ZVToolCursorsTest, FreeTextAndNoteToolsShowTheTintedIconAlone)
{
    for (const auto& [mode, name] : {std::pair{104, "Ann_FreeText_18pt"}, std::pair{105, "Ann_Text_18pt"}}) {
        SCOPED_TRACE(mode);
        const ZVCursorImage picture = ZVToolCursors::cursorImageForToolMode(mode);
        ASSERT_FALSE(picture.isNull());
        // With no base cursor to take a hot spot from, the icon alone uses the arrow's.
        EXPECT_EQ(picture.hotSpot, ZVSystemCursorImages::arrow().hotSpot);
        const ZVDrawnImage expected =
            ZVNamedImages::imageNamed(QString::fromLatin1(name)).imageTintedWithColor(ZVToolCursors::iconTint());
        EXPECT_EQ(picture.image.size(), QSizeF(18, 18));
        for (qreal ratio : {1.0, 2.0})
            EXPECT_EQ(picture.image.representation(ratio), expected.representation(ratio));
        const QCursor& cursor = ZVToolCursors::cursorForToolMode(mode);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), ZVSystemCursorImages::arrow().hotSpot);
    }
}

TEST_F(ZVToolCursorsTest, EachToolsCursorIsComposedOnceAndKept)
{
    const QCursor& first = ZVToolCursors::cursorForToolMode(120);
    EXPECT_EQ(first.shape(), Qt::BitmapCursor);
    // Comparing addresses, not looks, shows that the second request returns the stored object and
    // not an equal new one.
    EXPECT_EQ(&first, &ZVToolCursors::cursorForToolMode(120));
    EXPECT_EQ(first.hotSpot(), ZVSystemCursorImages::crosshair().hotSpot);
    EXPECT_NE(&first, &ZVToolCursors::cursorForToolMode(110));
}

TEST_F(ZVToolCursorsTest, AToolWithoutItsIconGetsTheArrowUntilTheIconCanBeFound)
{
    // Only this test asks for the stamp tool's cursor, so nothing has been kept for it.
    int asked = 0;
    // Finds nothing on its first two calls and the stamp icon from the third. The arrow given
    // meanwhile must not be kept as the tool's cursor, or the third request would never reach the
    // provider; the fourth must not reach it, so the count stays at 3.
    ZVToolCursors::setIconProvider([&](int mode) {
        ++asked;
        return mode == 121 && asked > 2 ? ZVNamedImages::imageNamed("Ann_Stamp_18pt") : ZVDrawnImage();
    });
    EXPECT_EQ(ZVToolCursors::cursorForToolMode(121).shape(), Qt::ArrowCursor);
    EXPECT_EQ(ZVToolCursors::cursorForToolMode(121).shape(), Qt::ArrowCursor);
    EXPECT_EQ(asked, 2) << "a missing icon is looked for again on every request";

    const QCursor& found = ZVToolCursors::cursorForToolMode(121);
    EXPECT_EQ(found.shape(), Qt::BitmapCursor);
    EXPECT_EQ(&found, &ZVToolCursors::cursorForToolMode(121));
    EXPECT_EQ(asked, 3) << "once made, the cursor is kept";
}

TEST_F(ZVToolCursorsTest, TheDefaultIconIsTheTypesNamedImage)
{
    // Asks for the image and not the cursor, because a cursor already kept for the mode would hide
    // that the icon is gone.
    ZVNamedImages::unregisterImage("Ann_Square_18pt");
    EXPECT_TRUE(ZVToolCursors::cursorImageForToolMode(111).isNull());
    ZVRegisterStartupImages(); // puts back what is missing
    EXPECT_FALSE(ZVToolCursors::cursorImageForToolMode(111).isNull());
}

TEST_F(ZVToolCursorsTest, ResizeHandlesChooseTheirCursorByThePagesTurn)
{
    const QCursor& d45 = ZVCursors::resizeDiagonal45Cursor();
    const QCursor& d135 = ZVCursors::resizeDiagonal135Cursor();
    // The checks below tell the two diagonal cursors apart by pixmap key alone, so equal keys
    // would make them meaningless.
    ASSERT_NE(d45.pixmap().cacheKey(), d135.pixmap().cacheKey());
    enum Expect { None, Hor, Ver, D45, D135 };
    struct Row {
        int handle;
        Expect upright, turned;
    };
    // The handles behave as sums: 1 and 4 lie on the horizontal axis, 2 and 8 on the vertical, and
    // one of each makes a corner, as 3 = 1 + 2 or 9 = 1 + 8. Both from one axis (5 = 1 + 4), all
    // four (15), none, or a number out of range gives no cursor.
    const std::vector<Row> table = {
        {1, Hor, Ver},    {4, Hor, Ver},    {2, Ver, Hor},    {8, Ver, Hor},   {3, D45, D135},
        {12, D45, D135},  {6, D135, D45},   {9, D135, D45},   {0, None, None}, {5, None, None},
        {15, None, None}, {16, None, None}, {-1, None, None},
    };
    // A failed ASSERT leaves only this lambda, before the empty optional is read, and the loops go
    // on to the next row.
    auto check = [&](const std::optional<QCursor>& cursor, Expect expect) {
        switch (expect) {
        case None:
            EXPECT_FALSE(cursor.has_value());
            return;
        case Hor:
            ASSERT_TRUE(cursor.has_value());
            EXPECT_EQ(cursor->shape(), Qt::SizeHorCursor);
            return;
        case Ver:
            ASSERT_TRUE(cursor.has_value());
            EXPECT_EQ(cursor->shape(), Qt::SizeVerCursor);
            return;
        case D45:
        case D135:
            ASSERT_TRUE(cursor.has_value());
            EXPECT_EQ(cursor->shape(), Qt::BitmapCursor);
            EXPECT_EQ(cursor->pixmap().cacheKey(), (expect == D45 ? d45 : d135).pixmap().cacheKey());
            EXPECT_EQ(cursor->hotSpot(), QPoint(8, 8));
            return;
        }
    };
    for (const Row& row : table) {
        // Half and full turns leave an axis where it was, so they share the upright column.
        // Quarter turns swap horizontal with vertical and one diagonal with the other; -90 has to
        // act as 270 does.
        for (int rotation : {0, 180, -180, 360}) {
            SCOPED_TRACE(testing::Message() << "handle " << row.handle << " rotation " << rotation);
            check(ZVToolCursors::cursorForResizeHandle(row.handle, rotation), row.upright);
        }
        for (int rotation : {90, 270, -90}) {
            SCOPED_TRACE(testing::Message() << "handle " << row.handle << " rotation " << rotation);
            check(ZVToolCursors::cursorForResizeHandle(row.handle, rotation), row.turned);
        }
    }
}
