#include "VQBezierPath.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

QPointF shiftOf(qreal width, qreal height, qreal dpr)
{
    QPainterPath path;
    path.addRect(10, 20, 30, 40);
    vq_align(path, width, height, dpr);
    return path.boundingRect().topLeft() - QPointF(10, 20);
}

QImage blank(int size, qreal dpr)
{
    QImage image(QSize(size, size) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// Alpha of each device row at column x (or each column at row y when `rows` is false).
std::vector<int> alphas(const QImage& image, int fixed, bool rows, int from, int to)
{
    std::vector<int> result;
    for (int i = from; i <= to; ++i)
        result.push_back(qAlpha(rows ? image.pixel(fixed, i) : image.pixel(i, fixed)));
    return result;
}

} // namespace

TEST(VQAlign, MovesOddPixelCountsOnly)
{
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    struct Case {
        const char* what;
        qreal width, height, dpr;
        QPointF shift;
    };
    const std::vector<Case> cases = {
        {"one-point line at scale 1", 1, 1, 1, {-0.5, -0.5}},
        {"horizontal line: height only", 0, 1, 1, {0, -0.5}},
        {"vertical line: width only", 1, 0, 1, {-0.5, 0}},
        {"even count stays", 2, 2, 1, {0, 0}},
        {"three pixels", 3, 0, 1, {-0.5, 0}},
        {"one device pixel at scale 2", 0.5, 0.5, 2, {-0.75, -0.75}},
        {"one point at scale 2 is two pixels", 1, 1, 2, {0, 0}},
        {"three pixels at scale 2", 1.5, 0, 2, {-0.75, 0}},
        {"count truncated toward zero", 0.9, 1.9, 1, {0, -0.5}},
        {"negative odd count is not moved", -1, -3, 1, {0, 0}},
        {"non-finite sizes", inf, nan, 1, {0, 0}},
        {"beyond 64-bit counts", 1e300, -1e300, 1, {0, 0}},
        {"unusable ratio", 1, 1, 0, {0, 0}},
        {"negative ratio", 1, 1, -2, {0, 0}},
        {"non-finite ratio", 1, 1, nan, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPointF shift = shiftOf(c.width, c.height, c.dpr);
        EXPECT_DOUBLE_EQ(shift.x(), c.shift.x());
        EXPECT_DOUBLE_EQ(shift.y(), c.shift.y());
    }
}

TEST(VQAlign, MovesThePathItselfEachTime)
{
    VQBezierPath path;
    path.path.moveTo(0, 5);
    path.path.lineTo(10, 5);
    QImage image = blank(20, 1);
    QPainter painter(&image);
    vq_align(path, 1, 1, &painter);
    vq_align(path, 1, 1, &painter);
    EXPECT_EQ(path.path.elementAt(0), QPointF(-1, 4));

    VQBezierPath unpainted(QPainterPath(QPointF(0, 0)));
    vq_align(unpainted, 1, 1, nullptr); // no painter: one point is one pixel
    EXPECT_EQ(unpainted.path.currentPosition(), QPointF(-0.5, -0.5));
}

TEST(VQStroke, LinesLandOnWholeDevicePixels)
{
    // A line along y = 5 from x = 2 to x = 18. Unaligned, a one-pixel line straddles two rows.
    // Moved by half a pixel less a point: y 4.5 at scale 1 (row 4), 4.25 at scale 2 (row 8).
    for (auto [dpr, alignedRow] : {std::pair{1.0, 4}, std::pair{2.0, 8}}) {
        SCOPED_TRACE(dpr);
        const qreal onePixel = 1.0 / dpr;
        QImage plainImage = blank(20, dpr);
        {
            QPainter painter(&plainImage);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::black, onePixel, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(2, 5), QPointF(18, 5));
        }
        const int row = int(5 * dpr);
        for (int alpha : alphas(plainImage, 10, true, row - 1, row))
            EXPECT_NEAR(alpha, 128, 2); // half on each of two rows

        QImage aligned = blank(20, dpr);
        VQBezierPath line;
        line.path.moveTo(2, 5);
        line.path.lineTo(18, 5);
        line.lineWidth = onePixel;
        {
            QPainter painter(&aligned);
            painter.setPen(Qt::black);
            vq_strokeHoriLine(painter, line);
        }
        EXPECT_EQ(alphas(aligned, 10, true, alignedRow - 1, alignedRow + 1), (std::vector<int>{0, 255, 0}));
        // Not moved along the line: butt ends at exactly x = 2 and 18.
        EXPECT_EQ(alphas(aligned, alignedRow, false, int(2 * dpr) - 1, int(2 * dpr)), (std::vector<int>{0, 255}));
        EXPECT_EQ(alphas(aligned, alignedRow, false, int(18 * dpr) - 1, int(18 * dpr)), (std::vector<int>{255, 0}));
    }
}

TEST(VQStroke, EachFormCorrectsItsAxes)
{
    struct Case {
        const char* what;
        void (*stroke)(QPainter&, VQBezierPath&);
        QPointF shift;
    };
    const std::vector<Case> cases = {
        {"both", vq_stroke, {-0.5, -0.5}},
        {"horizontal line", vq_strokeHoriLine, {0, -0.5}},
        {"vertical line", vq_strokeVertLine, {-0.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image = blank(20, 1);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 7)); // the paint comes from the pen; its width does not
        VQBezierPath path(QPainterPath(QPointF(5, 5)), 1);
        path.path.lineTo(15, 15);
        c.stroke(painter, path);
        EXPECT_EQ(path.path.elementAt(0), QPointF(5, 5) + c.shift);
        EXPECT_EQ(painter.pen().widthF(), 7); // the painter's state is left as it was
        painter.end();
        EXPECT_EQ(image.pixelColor(10, 10).red(), 255);
        EXPECT_EQ(qAlpha(image.pixel(12, 8)), 0);
    }
}

TEST(VQBezierPath, PenConvertsDashesToPenWidths)
{
    struct Case {
        const char* what;
        qreal lineWidth;
        QList<qreal> dash;
        Qt::PenStyle style;
        QList<qreal> penPattern;
    };
    const std::vector<Case> cases = {
        {"solid", 2, {}, Qt::SolidLine, {}},
        {"4 on 2 off at width 2", 2, {4, 2}, Qt::CustomDashLine, {2, 1}},
        {"2 on 2 off at half a point", 0.5, {2, 2}, Qt::CustomDashLine, {4, 4}},
        {"odd pattern repeats", 2, {3}, Qt::CustomDashLine, {1.5, 1.5}},
        {"hairline keeps its lengths", 0, {2, 1}, Qt::CustomDashLine, {2, 1}},
        {"no gap is solid", 1, {3, 0}, Qt::SolidLine, {}},
        {"negative lengths are solid", 1, {3, -1}, Qt::SolidLine, {}},
        {"non-finite lengths are solid", 1, {qQNaN(), 1}, Qt::SolidLine, {}},
        {"only gaps paint nothing", 1, {0, 2}, Qt::NoPen, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VQBezierPath path(QPainterPath(), c.lineWidth);
        path.setDashPattern(c.dash);
        const QPen pen = path.pen(Qt::blue);
        EXPECT_EQ(pen.style(), c.style);
        if (c.style == Qt::CustomDashLine) {
            EXPECT_EQ(pen.dashPattern(), c.penPattern);
        }
        if (c.style != Qt::NoPen) {
            EXPECT_EQ(pen.widthF(), c.lineWidth);
            EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
            EXPECT_EQ(pen.color(), QColor(Qt::blue));
        }
    }
}
