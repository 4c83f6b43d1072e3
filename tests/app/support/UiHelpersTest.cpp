/*
 * Checks small helpers for pens and paths, key and mouse events, colours, bitmaps and paragraph
 * styles. Painting is tested by drawing into a QImage and reading single pixels, with loose limits
 * where blending or smoothing makes exact values fragile. The mouse test builds real widgets, so a
 * QApplication must exist before it runs. The pointing device type is kept outside the tests, so
 * the one that changes it also sets it back to 0.
 */
#include "support/ZVBitmapHelpers.h"
#include "support/ZVColorHelpers.h"
#include "support/ZVEventHelpers.h"
#include "support/ZVPathHelpers.h"
#include "support/ZVTextHelpers.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <limits>

using namespace YExtensions;

TEST(PathHelpers, DashPatternInPoints)
{
    // Both lists are in points, while QPen counts dashes in pen widths: 12 points at width 4 are 3
    // units there, so writing and reading must convert in opposite directions. An odd list is
    // doubled, {3} to {3, 3}, because a QPen pattern needs an even number of entries.
    const struct {
        const char* what;
        qreal penWidth;
        QList<qreal> set, get;
    } cases[] = {
        {"3 3", 1, {3, 3}, {3, 3}},
        {"in points whatever the width", 4, {12, 8}, {12, 8}},
        {"cosmetic pen", 0, {2, 5}, {2, 5}},
        {"odd count repeats", 2, {3}, {3, 3}},
        {"odd count of three", 1, {1, 2, 3}, {1, 2, 3, 1, 2, 3}},
        {"empty is solid", 1, {}, {}},
        {"all zero is solid", 1, {0, 0}, {}},
        {"negative is solid", 1, {3, -1}, {}},
        {"NaN is solid", 1, {3, std::numeric_limits<qreal>::quiet_NaN()}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPen pen(Qt::black, c.penWidth);
        setDashPattern(pen, {7, 7}); // a previous dash must not survive a solid setting
        setDashPattern(pen, c.set);
        EXPECT_EQ(dashPattern(pen), c.get);
        // A solid pen and an empty list must always go together, so callers can test either one.
        EXPECT_EQ(pen.style() == Qt::SolidLine, c.get.isEmpty());
        EXPECT_EQ(pen.dashOffset(), 0);
    }
}

TEST(PathHelpers, ElementsAndNonEmptyBounds)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(10, 20, 30, 40, 50, 60);
    path.lineTo(70, 0);
    // QPainterPath stores a cubic curve as three elements and would itself report 5 here; this
    // count takes the curve as one.
    EXPECT_EQ(elementCount(path), 3);
    EXPECT_EQ(associatedPointForElementAtIndex(path, 0), QPointF(0, 0));
    EXPECT_EQ(associatedPointForElementAtIndex(path, 1), QPointF(50, 60)); // end point, not a control point
    EXPECT_EQ(associatedPointForElementAtIndex(path, 2), QPointF(70, 0));
    // An index out of range gives a default point. It equals the (0, 0) of element 0, so the value
    // alone does not tell the two apart.
    EXPECT_EQ(associatedPointForElementAtIndex(path, 3), QPointF());
    EXPECT_EQ(associatedPointForElementAtIndex(path, -1), QPointF());

    // A box without width or height grows by 0.1 on every side: the stroke from (10, 10) to (50,
    // 10) turns from 40 by 0 into 40.2 by 0.2, starting at 9.9. A box that has an area stays as it
    // is.
    const struct {
        const char* what;
        QList<QPointF> points;
        QRectF bounds;
    } cases[] = {
        {"horizontal stroke", {{10, 10}, {50, 10}}, {9.9, 9.9, 40.2, 0.2}},
        {"vertical stroke", {{5, 0}, {5, 30}}, {4.9, -0.1, 0.2, 30.2}},
        {"a dot", {{3, 4}}, {2.9, 3.9, 0.2, 0.2}},
        {"an area", {{0, 0}, {10, 10}}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPainterPath p;
        p.moveTo(c.points.first());
        // For the dot this loop adds nothing and the path is a lone moveTo. Qt's isEmpty() is true
        // for such a path, so that test alone would lose the dot's bounds.
        for (qsizetype i = 1; i < c.points.size(); ++i)
            p.lineTo(c.points.at(i));
        const QRectF b = nonEmptyBounds(p);
        EXPECT_NEAR(b.x(), c.bounds.x(), 1e-9);
        EXPECT_NEAR(b.y(), c.bounds.y(), 1e-9);
        EXPECT_NEAR(b.width(), c.bounds.width(), 1e-9);
        EXPECT_NEAR(b.height(), c.bounds.height(), 1e-9);
    }
    EXPECT_EQ(nonEmptyBounds(QPainterPath()), QRectF());
}

TEST(PathHelpers, HalfRoundedRectangles)
{
    const QRectF r(0, 0, 100, 20);
    const QPainterPath left = bezierPathWithLeftRoundedRect(r, 5);
    const QPainterPath right = bezierPathWithRightRoundedRect(r, 5);
    EXPECT_EQ(left.boundingRect(), r);
    EXPECT_EQ(right.boundingRect(), r);
    // The rounded corners leave their very corner out; the square ones keep it.
    EXPECT_FALSE(left.contains(QPointF(0.5, 0.5)));
    // The corner's arc is centred at (5, 15); this point is about 6.4 away from it, beyond the
    // radius of 5.
    EXPECT_FALSE(left.contains(QPointF(0.5, 19.5)));
    EXPECT_TRUE(left.contains(QPointF(99.5, 0.5)));
    EXPECT_TRUE(left.contains(QPointF(99.5, 19.5)));
    EXPECT_FALSE(right.contains(QPointF(99.5, 0.5)));
    EXPECT_TRUE(right.contains(QPointF(0.5, 19.5)));
    EXPECT_TRUE(left.contains(QPointF(50, 10)));

    // A radius beyond half the height makes the rounded side a half circle.
    const QPainterPath pill = bezierPathWithLeftRoundedRect(r, 50);
    EXPECT_EQ(pill.boundingRect(), r);
    // With the radius limited to 10 the arc is centred at (10, 10): (2, 3) is about 10.6 away and
    // outside, while (1, 10) is 9 away and inside.
    EXPECT_FALSE(pill.contains(QPointF(2, 3)));
    EXPECT_TRUE(pill.contains(QPointF(1, 10)));
    // No radius: the plain rectangle.
    EXPECT_TRUE(bezierPathWithLeftRoundedRect(r, 0).contains(QPointF(0.5, 0.5)));
}

TEST(PathHelpers, PolygonIsTheClosedOutlineThroughItsPoints)
{
    // A notched square: the notch must stay out, and the outline must close back to its start.
    const QPainterPath notched = polygon({{0, 0}, {10, 0}, {10, 10}, {6, 10}, {5, 5}, {4, 10}, {0, 10}});
    EXPECT_EQ(notched.boundingRect(), QRectF(0, 0, 10, 10));
    EXPECT_TRUE(notched.contains(QPointF(2, 8)));
    // At y = 9 the notch spans x 4.2 to 5.8, so this point lies in the gap.
    EXPECT_FALSE(notched.contains(QPointF(5, 9)));
    // Seven points make one moveTo, six lines and a closing line. The ASSERT stops the test before
    // elementAt(7) could run past the end.
    ASSERT_EQ(notched.elementCount(), 8);
    EXPECT_TRUE(notched.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(notched.elementAt(7)), QPointF(0, 0));
    EXPECT_TRUE(polygon({}).isEmpty());
}

TEST(EventHelpers, ModifiersAndFirstCharacter)
{
    const QKeyEvent shiftCaps(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier | Qt::KeypadModifier, "A");
    EXPECT_EQ(standardModifierFlags(shiftCaps), Qt::ShiftModifier);

    // The event's text alone is not enough: Control+C carries "\x03" but must give 'c', arrows
    // carry no text, and Return and keypad Enter both carry "\r" yet must differ. A result of 0
    // means the key stands for no character handled here.
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        char16_t first;
    } cases[] = {
        {"letter", Qt::Key_A, Qt::NoModifier, "a", u'a'},
        {"shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", u'A'},
        {"control letter", Qt::Key_C, Qt::ControlModifier, "\x03", u'c'},
        {"digit", Qt::Key_5, Qt::NoModifier, "5", u'5'},
        {"accented", Qt::Key_Eacute, Qt::NoModifier, "é", u'é'},
        {"return", Qt::Key_Return, Qt::NoModifier, "\r", ZVCarriageReturnCharacter},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", ZVEnterCharacter},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", ZVBackspaceCharacter},
        {"delete", Qt::Key_Delete, Qt::NoModifier, "", ZVDeleteFunctionKey},
        {"left arrow", Qt::Key_Left, Qt::NoModifier, "", ZVLeftArrowFunctionKey},
        {"escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", ZVEscapeCharacter},
        {"shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", 0},
        {"function key", Qt::Key_F5, Qt::NoModifier, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(firstCharacter(event), c.first);
    }
}

TEST(EventHelpers, LocationInView)
{
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    QWidget child(&window);
    child.setGeometry(40, 30, 100, 100);
    window.show();
    // Taken after show(), since the window system may move the window; both positions in the event
    // come from this one global point and so agree.
    const QPointF global = child.mapToGlobal(QPointF(12.5, 7));
    const QMouseEvent press(QEvent::MouseButtonPress, window.mapFromGlobal(global), global, Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(locationInView(press, &child), QPointF(12.5, 7));
    // The child sits at (40, 30) in the window, which is added to (12.5, 7).
    EXPECT_EQ(locationInView(press, &window), QPointF(52.5, 37));

    setCurrentPointingDeviceType(3);
    EXPECT_EQ(currentPointingDeviceType(), 3);
    setCurrentPointingDeviceType(0);
}

TEST(ColorHelpers, PackingAndComparison)
{
    // Hue fills the top byte. Pure red has hue 0 with full saturation, brightness and alpha, hence
    // the three FF bytes.
    EXPECT_EQ(uint32HSBAValue(QColor(255, 0, 0)), 0x00FFFFFFu);
    // QColor reports hue -1 for a grey, which must not leak into the top byte.
    EXPECT_EQ(uint32HSBAValue(QColor(128, 128, 128)) >> 24, 0u); // greys have hue 0
    EXPECT_EQ(uint32HSBAValue(QColor()), 0u);
    EXPECT_EQ(colorCompare(QColor(255, 0, 0), QColor(0, 0, 255)), -1); // hue first
    EXPECT_EQ(colorCompare(QColor(0, 0, 255), QColor(255, 0, 0)), 1);
    EXPECT_EQ(colorCompare(QColor(10, 20, 30), QColor(10, 20, 30)), 0);

    // The tolerance applies to each component: 0.04 passes, 0.06 does not, and alpha is compared
    // too. Colours given as HSV and RGB can match, unlike with QColor's own ==, which also
    // compares the spec.
    EXPECT_TRUE(isEqual_(QColor::fromRgbF(0.5, 0.5, 0.5), QColor::fromRgbF(0.54, 0.46, 0.5)));
    EXPECT_FALSE(isEqual_(QColor::fromRgbF(0.5, 0.5, 0.5), QColor::fromRgbF(0.56, 0.5, 0.5)));
    EXPECT_FALSE(isEqual_(QColor::fromRgbF(0.5, 0.5, 0.5, 1), QColor::fromRgbF(0.5, 0.5, 0.5, 0.9)));
    EXPECT_TRUE(isEqual_(QColor::fromHsvF(0, 1, 1), QColor(Qt::red)));
    EXPECT_EQ(selectionHighlightInteriorColor().alphaF(), 0.8f);
}

TEST(ColorHelpers, SwatchLeavesThePainterAsItWas)
{
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawSwatchInRoundedRect(painter, QColor(0, 0, 255, 128), QRectF(0, 0, 20, 20));
    EXPECT_FALSE(painter.hasClipping());
    painter.fillRect(QRectF(20, 0, 20, 20), Qt::green); // outside the swatch, so not clipped away
    painter.end();
    EXPECT_EQ(image.pixelColor(30, 10), QColor(Qt::green));
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 64); // mostly outside the rounded corner
    // Translucent blue over the white and black halves of the ground.
    EXPECT_GT(image.pixelColor(5, 10).red(), 100);
    // At alpha 128 about half of the ground shows through: red is near 127 over white and 0 over
    // black, so the limits of 100 and 40 separate the halves clearly.
    EXPECT_LT(image.pixelColor(15, 17).red(), 40);
}

TEST(BitmapHelpers, ForegroundRectIgnoresBorderAndSpecks)
{
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixelColor(45, 5, Qt::black); // a lone speck
    for (int x = 0; x < 60; ++x)
        image.setPixelColor(x, 0, Qt::black); // inside the ignored border
    for (int y = 10; y < 20; ++y)
        for (int x = 12; x < 30; ++x)
            image.setPixelColor(x, y, QColor(200, 0, 0)); // the foreground
    // The block covers x 12 to 29 and y 10 to 19, so it is 18 by 10. Counting the speck would
    // stretch the result to x 45 and up to y 5.
    EXPECT_EQ(foregroundRect(image), QRect(12, 10, 18, 10));

    QImage blank(60, 40, QImage::Format_RGB32);
    blank.fill(Qt::gray);
    EXPECT_TRUE(foregroundRect(blank).isEmpty());
    // These pixels are uninitialised, so the empty answer has to come from the size alone.
    EXPECT_TRUE(foregroundRect(QImage(3, 3, QImage::Format_ARGB32)).isEmpty());
    EXPECT_TRUE(foregroundRect(QImage()).isEmpty());

    clear(image);
    EXPECT_EQ(image.pixelColor(20, 15), QColor(0, 0, 0, 0));
    QImage null;
    clear(null); // nothing to clear, no crash
}

TEST(TextHelpers, ParagraphStylesAndLineHeight)
{
    EXPECT_EQ(defaultClippingParagraphStyle().option.wrapMode(), QTextOption::NoWrap);
    // QTextOption has no elide mode, so the style carries it beside the option.
    EXPECT_EQ(defaultClippingParagraphStyle().elide, Qt::ElideNone);
    EXPECT_EQ(defaultTruncatingTailParagraphStyle().elide, Qt::ElideRight);
    QFont font;
    font.setPointSizeF(12);
    const qreal small = defaultViewLineHeight(font);
    font.setPointSizeF(24);
    // Doubling the font size should about double the line height; the factor 1.5 leaves room for
    // rounding and font metrics.
    EXPECT_GT(defaultViewLineHeight(font), small * 1.5);
}
