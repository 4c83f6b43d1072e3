/*
 * Checks that each cursor picture reaches Qt as a bitmap cursor with the right size and hot spot,
 * and that the accessors keep handing out one object per cursor. The fixture registers the
 * start-up images first, because the cursors are looked up among the named images. The tests then
 * go from picture to QCursor to single pixels, and one of them removes a picture to see how a
 * cursor recovers once it is drawn again. The last test needs no registration, since it reads the
 * system base images directly. Hot spots are measured in points from the upper-left corner
 * throughout.
 */
#include "graphics/ZVCursors.h"
#include "graphics/ZVNamedImages.h"
#include "graphics/ZVSystemCursorImages.h"
#include "graphics/ZVStartupImages.h"

#include "ZVImageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zvimagetest;

namespace {

// Registration runs before every test, not once for the group, so a test that removes an image
// does not leave the next one without it.
class ZVCursorsTest : public testing::Test {
protected:
    void SetUp() override { ZVRegisterStartupImages(); }
};

} // namespace

TEST_F(ZVCursorsTest, EachCursorHasItsPictureAndHotSpotAtBothDensities)
{
    const QPoint arrowTip = ZVSystemCursorImages::arrow().hotSpot;
    struct Case {
        const char* image;
        QPoint hotSpot;
        QSize size;
    };
    // Sizes are in points. The hand and note rows read their hot spots from the system images, so
    // they follow a change there, while the other rows fix theirs as numbers.
    const std::vector<Case> cases = {
        {"ZoomInCursor", {6, 6}, {16, 16}},
        {"ZoomOutCursor", {6, 6}, {16, 16}},
        {"ResizeDiagonal45Cursor", {8, 8}, {16, 16}},
        {"ResizeDiagonal135Cursor", {8, 8}, {16, 16}},
        {"CameraCursor", {8, 8}, {16, 16}},
        {"OpenHandBarCursor", ZVSystemCursorImages::openHand().hotSpot, {16, 16}},
        {"ClosedHandBarCursor", ZVSystemCursorImages::closedHand().hotSpot, {16, 16}},
        {"TextNoteCursor", arrowTip, {24, 40}},
        {"AnchoredNoteCursor", arrowTip, {24, 40}},
        {"CircleNoteCursor", arrowTip, {24, 40}},
        {"SquareNoteCursor", arrowTip, {24, 40}},
        {"HighlightNoteCursor", arrowTip, {24, 40}},
        {"UnderlineNoteCursor", arrowTip, {24, 40}},
        {"StrikeOutNoteCursor", arrowTip, {24, 40}},
        {"LineNoteCursor", arrowTip, {24, 40}},
        {"InkNoteCursor", arrowTip, {24, 40}},
    };
    // A row added or removed above needs this count changed too, so a cursor cannot drop out of
    // the table unnoticed.
    ASSERT_EQ(cases.size(), 16u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const ZVCursorImage picture = ZVCursors::cursorImage(QString::fromLatin1(c.image));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.hotSpot, c.hotSpot);
        for (qreal ratio : {1.0, 2.0}) {
            const QCursor cursor = picture.cursor(ratio);
            EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
            EXPECT_EQ(cursor.pixmap().devicePixelRatio(), ratio);
            // The pixmap size is in device pixels: a 24 x 40 note cursor must give 48 x 80 at
            // ratio 2.
            EXPECT_EQ(cursor.pixmap().size(), c.size * ratio);
            // Hot spots are kept in points, so the same point of the picture is hit at any density.
            EXPECT_EQ(cursor.hotSpot(), c.hotSpot);
        }
    }
    // TextNote is a registered image, so the refusal here concerns its kind and not a missing
    // name.
    EXPECT_TRUE(ZVCursors::cursorImage(QStringLiteral("TextNote")).isNull()) << "an icon is not a cursor";
    EXPECT_TRUE(ZVCursors::cursorImage(QStringLiteral("NoSuchNoteCursor")).isNull());
}

TEST_F(ZVCursorsTest, HotSpotsPointAtTheMeaningfulPixel)
{
    // The arrow's tip, the magnifier's glass and the crossing of the resize glyph.
    const QImage arrow = ZVSystemCursorImages::arrow().image.representation(2);
    const QPoint tip = ZVSystemCursorImages::arrow().hotSpot;
    // At ratio 2 the offsets become pixels by rounding down: (0.25, 1.25) is 0 across and 2 down
    // from the tip, black body, while (-0.75, 0.75) is 2 left and 1 down, white outline.
    EXPECT_EQ(pixelAtTopLeftPoint(arrow, QPointF(tip) + QPointF(0.25, 1.25)), QColor(Qt::black));
    EXPECT_EQ(pixelAtTopLeftPoint(arrow, QPointF(tip) + QPointF(-0.75, 0.75)), QColor(Qt::white));

    const QImage zoom = ZVNamedImages::imageNamed("ZoomInCursor").representation(2);
    EXPECT_EQ(pixelAtTopLeftPoint(zoom, {6.5, 6.25}), QColor(Qt::black)); // the plus's crossing

    const QImage resize = ZVNamedImages::imageNamed("ResizeDiagonal45Cursor").representation(1);
    EXPECT_EQ(pixelAtTopLeftPoint(resize, {8, 7.5}), QColor(Qt::black));
}

TEST_F(ZVCursorsTest, TheSameCursorObjectIsAnsweredEveryTime)
{
    // The camera cursor is left out on purpose: the test below needs to be the first to ask for
    // it.
    const std::vector<std::function<const QCursor&()>> requests = {
        ZVCursors::zoomInCursor,           ZVCursors::zoomOutCursor,
        ZVCursors::resizeDiagonal45Cursor, ZVCursors::resizeDiagonal135Cursor,
        ZVCursors::openHandBarCursor,      ZVCursors::closedHandBarCursor,
        ZVCursors::textNoteCursor,         ZVCursors::anchoredNoteCursor,
        ZVCursors::circleNoteCursor,       ZVCursors::squareNoteCursor,
        ZVCursors::highlightNoteCursor,    ZVCursors::underlineNoteCursor,
        ZVCursors::strikeOutNoteCursor,    ZVCursors::lineNoteCursor,
        ZVCursors::inkNoteCursor};
    std::vector<const QCursor*> seen;
    for (const auto& request : requests) {
        const QCursor& first = request();
        // Addresses are compared, not values, so an accessor that built an equal cursor on each
        // call would fail.
        EXPECT_EQ(&first, &request());
        EXPECT_EQ(first.shape(), Qt::BitmapCursor);
        // Checking against the earlier ones only is enough, as every pair is then compared once.
        for (const QCursor* other : seen)
            EXPECT_NE(other, &first) << "two cursors share one object";
        seen.push_back(&first);
    }
    EXPECT_EQ(ZVCursors::zoomInCursor().hotSpot(), QPoint(6, 6));
    EXPECT_EQ(ZVCursors::resizeDiagonal135Cursor().hotSpot(), QPoint(8, 8));
}

TEST_F(ZVCursorsTest, ACursorAskedForBeforeItsPictureExistsIsMadeOnceThePictureIsDrawn)
{
    // Only this test asks for the camera cursor, so nothing has kept it yet.
    const QString name = QStringLiteral("CameraCursor");
    // SetUp has just registered this picture, so it must be taken away again to create the "too
    // early" case.
    ZVNamedImages::unregisterImage(name);
    // With no picture the accessor falls back to the plain arrow. That fallback must not be kept,
    // or the request after drawing would still answer an arrow.
    const QCursor& early = ZVCursors::cameraCursor();
    EXPECT_EQ(early.shape(), Qt::ArrowCursor);

    ZVDrawnImage::makeCursorImages(); // draws only what is missing
    ASSERT_TRUE(ZVNamedImages::contains(name));
    const QCursor& made = ZVCursors::cameraCursor();
    EXPECT_EQ(made.shape(), Qt::BitmapCursor);
    EXPECT_EQ(made.hotSpot(), QPoint(8, 8));
    // Once built from a real picture, the cursor is kept and the same object comes back.
    EXPECT_EQ(&made, &ZVCursors::cameraCursor());
}

TEST(ZVSystemCursorImages, BasesAreCrispAtBothDensities)
{
    struct Case {
        const char* name;
        const ZVCursorImage& picture;
        // Pictures marked true may hold only fully clear or fully opaque pixels. The arrow is
        // exempt from that check.
        bool hardEdged;
    };
    const std::vector<Case> cases = {
        {"arrow", ZVSystemCursorImages::arrow(), false},
        {"I-beam", ZVSystemCursorImages::iBeam(), true},
        {"crosshair", ZVSystemCursorImages::crosshair(), true},
        {"open hand", ZVSystemCursorImages::openHand(), true},
        {"closed hand", ZVSystemCursorImages::closedHand(), true},
    };
    for (const Case& c : cases) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " x" << ratio);
            const QImage image = c.picture.image.representation(ratio);
            ASSERT_EQ(image.size(), (c.picture.image.size() * ratio).toSize());
            const QPoint hot = c.picture.hotSpot;
            // Adding half a point tests the middle of the hot spot's cell, because
            // QRectF::contains accepts the edges. In a 16-point-wide picture x = 15 gives 15.5 and
            // passes, while 16 gives 16.5 and fails.
            EXPECT_TRUE(QRectF(QPointF(0, 0), c.picture.image.size()).contains(QPointF(hot) + QPointF(0.5, 0.5)));
            EXPECT_GT(coveredPixels(image, 128), 0);
            if (c.hardEdged) {
                int partial = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (const int a = image.pixelColor(x, y).alpha(); a != 0 && a != 255)
                            ++partial;
                EXPECT_EQ(partial, 0);
            }
        }
    }
    // The I-beam's tick crosses the stem at the hot spot.
    const QImage beam = ZVSystemCursorImages::iBeam().image.representation(2);
    const QPoint hot = ZVSystemCursorImages::iBeam().hotSpot;
    // At ratio 2 both probes fall on the same pixel row, one pixel left and three pixels right of
    // the hot spot, so the black there has to run across the stem.
    EXPECT_EQ(pixelAtTopLeftPoint(beam, QPointF(hot) + QPointF(-0.5, 0.5)), QColor(Qt::black));
    EXPECT_EQ(pixelAtTopLeftPoint(beam, QPointF(hot) + QPointF(1.5, 0.5)), QColor(Qt::black));
}
