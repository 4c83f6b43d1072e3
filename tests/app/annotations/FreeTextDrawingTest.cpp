/*
 * Checks the rectangle arithmetic for free text, then draws text on small canvases and measures
 * the pixels that received ink. Most drawing tests take a look from style, pass it to textExtent
 * and compare the resulting page rectangle, in which y grows upwards. The expected edges follow
 * from a text area lying 2 points, plus any border width, inside the bounds. Glyph shapes depend
 * on the system font, so text is compared within tolerances, while the background and border test
 * reads exact colours.
 */
#include "annotations/ZVFreeTextDrawing.h"

#include "PageCanvas.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

namespace {

// Uses the system's general font, so no particular family has to be installed. Background and
// border keep their defaults unless a test sets them.
ZVFreeTextStyle style(Qt::Alignment alignment, qreal pointSize = 12)
{
    ZVFreeTextStyle s;
    s.font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    s.font.setPointSizeF(pointSize);
    s.fontColor = Qt::black;
    s.alignment = alignment;
    return s;
}

// The page rectangle covered by the text (inked pixels) of a box drawn on its own canvas.
QRectF textExtent(const QRectF& bounds, const QString& text, const ZVFreeTextStyle& s, qreal scale = 2,
                  int dotsPerMeter = 0)
{
    // The canvas reaches 10 points past the right and top of the box, and the callers' offsets
    // leave room on the other two sides. Text that spills out therefore shows up as ink instead of
    // being cut off by the canvas edge.
    PageCanvas canvas(bounds.x() + bounds.width() + 10, bounds.y() + bounds.height() + 10, scale);
    // This changes only the density the image claims, not its pixel count, so any difference in
    // the drawn size comes from the font handling.
    if (dotsPerMeter > 0) {
        canvas.image().setDotsPerMeterX(dotsPerMeter);
        canvas.image().setDotsPerMeterY(dotsPerMeter);
    }
    ZVDrawFreeText(*canvas.painter(), bounds, text, s);
    const QRect pixels = canvas.inkedPixels();
    // Without ink the result is an empty rectangle, which callers can test before they compare
    // edges.
    return pixels.isEmpty() ? QRectF() : canvas.toPage(pixels);
}

} // namespace

TEST(FreeTextDrawing, AdjustedBoundsForClicksAndSmallDrags)
{
    // A side under 5 points makes the drag count as a click, and exactly 5 is kept as drawn. The
    // new box is centred on the y where the drag began and not on its middle: for the 4-point drag
    // the height is 12 * 72 / 72 + 6 = 18, so y is 300 - 9 = 291.
    const struct {
        const char* name;
        QRectF bounds;
        qreal pointSize, ppi;
        QRectF expected;
    } cases[] = {
        // h = 12 * 110 / 72 + 6 = 24.3333, centred on the click, 5 points to its left.
        {"click", {200, 300, 0, 0}, 12, 110, {195, 300 - 12.16667, 100, 24.33333}},
        {"drag under 5 high", {200, 300, 50, 4}, 12, 72, {195, 291, 100, 18}},
        {"drag under 5 wide", {200, 300, 4, 50}, 24, 144, {195, 300 - 27, 100, 54}},
        {"drag large enough", {200, 300, 50, 20}, 12, 110, {200, 300, 50, 20}},
        {"exactly 5 by 5", {10, 10, 5, 5}, 12, 110, {10, 10, 5, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zvtest::expectRect(ZVFreeTextAdjustedBounds(c.bounds, c.pointSize, c.ppi), c.expected, 1e-4);
    }
}

TEST(FreeTextDrawing, TextRectKeepsPaddingAndBorder)
{
    // The inset on each side is 2 points plus the border width. A border of 3 gives 5, so x goes
    // from 10 to 15 and the width from 100 to 90. A negative width counts as 0.
    zvtest::expectRect(ZVFreeTextTextRect({10, 20, 100, 50}, 0), {12, 22, 96, 46}, 1e-4);
    zvtest::expectRect(ZVFreeTextTextRect({10, 20, 100, 50}, 3), {15, 25, 90, 40}, 1e-4);
    zvtest::expectRect(ZVFreeTextTextRect({10, 20, 100, 50}, -1), {12, 22, 96, 46}, 1e-4);
}

TEST(FreeTextDrawing, AlignmentPlacesTheTextInTheBox)
{
    const QRectF bounds(20, 20, 300, 40);
    // AlignAbsolute keeps left and right literal, as Qt otherwise mirrors them for right-to-left
    // text.
    const QRectF left = textExtent(bounds, "Hello", style(Qt::AlignLeft | Qt::AlignAbsolute));
    const QRectF right = textExtent(bounds, "Hello", style(Qt::AlignRight | Qt::AlignAbsolute));
    const QRectF centre = textExtent(bounds, "Hello", style(Qt::AlignHCenter));
    ASSERT_FALSE(left.isEmpty());

    // The box spans x 20 to 320, so with the padding the text area runs from 22 to 318 and its
    // centre is at 170.
    EXPECT_NEAR(left.x(), 22, 2);
    EXPECT_NEAR(right.x() + right.width(), 318, 2);
    EXPECT_NEAR(centre.x() + centre.width() / 2, 170, 2);
    EXPECT_NEAR(left.width(), right.width(), 1);
    // The first line starts at the top of the box (y grows upwards: near maxY = 60), its capitals
    // reaching about as near it as the padding, as other readers draw them.
    for (const QRectF& r : {left, right, centre}) {
        // The top of the ink must lie between 46 and 59, that is below the box top at 60 but no
        // further down than the padding of 2 plus the 12-point font size.
        EXPECT_LT(r.y() + r.height(), 60 - 1);
        EXPECT_GT(r.y() + r.height(), 60 - 2 - 12);
    }
}

TEST(FreeTextDrawing, JustifiedLinesReachBothEdges)
{
    // Long enough to wrap several times. The last line of a justified paragraph is not stretched,
    // so the full lines before it have to reach the right edge, at 10 + 160 - 2 = 168.
    const QString text = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";
    const QRectF bounds(10, 10, 160, 200);
    const QRectF left = textExtent(bounds, text, style(Qt::AlignLeft | Qt::AlignAbsolute));
    const QRectF justified = textExtent(bounds, text, style(Qt::AlignJustify));
    EXPECT_NEAR(justified.x(), 12, 2);
    EXPECT_NEAR(justified.x() + justified.width(), 168, 1.5);
    // The left-aligned copy is the control: its ragged edge stops more than a point short, so the
    // justified result is due to stretching.
    EXPECT_LT(left.x() + left.width(), justified.x() + justified.width() - 1);
}

TEST(FreeTextDrawing, TextIsUprightOnThePage)
{
    // A "T": its bar is at the top of the glyph as the page shows it (the larger y).
    PageCanvas canvas(100, 100, 4);
    ZVDrawFreeText(*canvas.painter(), {10, 10, 80, 80}, "T", style(Qt::AlignLeft | Qt::AlignAbsolute, 40));
    const QRect glyph = canvas.inkedPixels();
    ASSERT_FALSE(glyph.isEmpty());
    // Counts the dark pixels in one image row. QRect::right() is the last column inside the
    // rectangle, hence the inclusive loop.
    auto rowWidth = [&](int y) {
        int n = 0;
        for (int x = glyph.left(); x <= glyph.right(); ++x)
            n += canvas.image().pixelColor(x, y).lightness() < 128;
        return n;
    };
    // Image rows grow downwards: the bar is in the first rows.
    EXPECT_GT(rowWidth(glyph.top() + 2), 3 * rowWidth(glyph.bottom() - 2));
}

TEST(FreeTextDrawing, FontSizeIsInPagePointsOnAnyDevice)
{
    const QRectF bounds(10, 10, 200, 60);
    // 3780 dots per metre is about 96 per inch and 11811 about 300. The third drawing keeps the
    // first density but doubles the pixels per page point.
    const QRectF at96 = textExtent(bounds, "Ag", style(Qt::AlignLeft, 24), 2, 3780);
    const QRectF at300 = textExtent(bounds, "Ag", style(Qt::AlignLeft, 24), 2, 11811);
    const QRectF zoomed = textExtent(bounds, "Ag", style(Qt::AlignLeft, 24), 4, 3780);
    ASSERT_FALSE(at96.isEmpty());
    EXPECT_NEAR(at96.height(), at300.height(), 0.5);
    EXPECT_NEAR(at96.width(), at300.width(), 0.5);
    // At scale 2 a pixel is half a page point, so the measured height can shift slightly between
    // scales; the tolerance allows for it.
    EXPECT_NEAR(at96.height(), zoomed.height(), 0.75);
    // "Ag" spans roughly ascender to descender of a 24-point font.
    EXPECT_GT(at96.height(), 24 * 0.7);
    EXPECT_LT(at96.height(), 24 * 1.1);
}

TEST(FreeTextDrawing, WrapsLineBreaksAndClipsToTheBox)
{
    const QRectF bounds(10, 10, 120, 300);
    const QRectF oneLine = textExtent(bounds, "word", style(Qt::AlignLeft));
    const QRectF twoLines = textExtent(bounds, "word\nword", style(Qt::AlignLeft));
    const QRectF wrapped = textExtent(bounds, "word word word word word word word word", style(Qt::AlignLeft));
    const QRectF longWord = textExtent(bounds, QString(60, QLatin1Char('W')), style(Qt::AlignLeft));
    EXPECT_GT(twoLines.height(), oneLine.height() + 8);
    EXPECT_GT(wrapped.height(), 2 * oneLine.height());
    // The right limit of the text area is 10 + 120 - 2 = 128, with half a point allowed for
    // blended edges.
    EXPECT_LE(wrapped.x() + wrapped.width(), 128 + 0.5);
    // A word wider than the box breaks inside itself rather than running out of it.
    EXPECT_GT(longWord.height(), 2 * oneLine.height());
    EXPECT_LE(longWord.x() + longWord.width(), 128 + 0.5);

    // Much more text than fits stays inside the bounds.
    const QRectF small(20, 20, 60, 20);
    // Lines run downwards, so the excess would leave through the bottom at y 20; the right edge is
    // at 20 + 60 = 80.
    const QRectF overflowing = textExtent(small, QString("lorem ipsum ").repeated(30), style(Qt::AlignLeft));
    EXPECT_GE(overflowing.y(), 20 - 0.5);
    EXPECT_LE(overflowing.x() + overflowing.width(), 80 + 0.5);
}

TEST(FreeTextDrawing, BackgroundAndBorder)
{
    ZVFreeTextStyle s = style(Qt::AlignLeft);
    s.background = Qt::yellow;
    s.border = {Qt::red, 4, {}};
    PageCanvas canvas(100, 100, 2);
    // Empty text still draws the box, so the samples below see only background and border.
    ZVDrawFreeText(*canvas.painter(), {10, 10, 80, 60}, QString(), s);
    EXPECT_EQ(canvas.at({50, 40}), QColor(Qt::yellow));
    // The border lies wholly inside the bounds. On the left its 4 points cover x 10 to 14, so 13.5
    // is red, 14.5 is yellow and 9.5 is bare page. At the top, y 69.5 is red and 70.5 is outside.
    EXPECT_EQ(canvas.at({11, 40}), QColor(Qt::red));
    EXPECT_EQ(canvas.at({13.5, 40}), QColor(Qt::red));
    EXPECT_EQ(canvas.at({14.5, 40}), QColor(Qt::yellow));
    EXPECT_EQ(canvas.at({9.5, 40}), QColor(Qt::white));
    EXPECT_EQ(canvas.at({50, 69.5}), QColor(Qt::red));
    EXPECT_EQ(canvas.at({50, 70.5}), QColor(Qt::white));

    // A transparent background leaves the page showing; empty bounds draw nothing.
    PageCanvas clear(100, 100, 2);
    ZVFreeTextStyle t = style(Qt::AlignLeft);
    t.background = QColor::fromRgbF(1, 1, 1, 0);
    // Blue makes the check meaningful: the background is white with zero alpha, which would look
    // the same as a white page even if it were painted opaque.
    clear.image().fill(Qt::blue);
    ZVDrawFreeText(*clear.painter(), {10, 10, 80, 60}, QString(), t);
    EXPECT_EQ(clear.at({50, 40}), QColor(Qt::blue));
    s.border = {Qt::red, 4, {}};
    // The style still has its yellow fill and red border, so painting anything for the zero-width
    // box could colour the sample just right of x 10. A negative height must be ignored as well.
    ZVDrawFreeText(*clear.painter(), {10, 10, 0, 60}, "text", s);
    ZVDrawFreeText(*clear.painter(), {10, 10, 60, -3}, "text", s);
    EXPECT_EQ(clear.at({10.5, 40}), QColor(Qt::blue));
}
