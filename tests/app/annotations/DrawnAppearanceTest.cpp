// A drawing in page space made into the one-page PDF an annotation's look is written from.
#include "annotations/ZVDrawnAppearance.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The colour the appearance's page, placed at `placed`, shows at a point of the annotation's page.
QColor colourAt(const PDFAnnotationAppearance& look, const QRectF& placed, QPointF pagePoint)
{
    const auto doc = PDFDocument::documentWithData(look.pdf);
    if (!doc || !doc->pageAtIndex(0))
        return {};
    const auto page = doc->pageAtIndex(0);
    const QImage image = page->imageForBox(kPDFDisplayBoxMediaBox, 4.0);
    const QPointF device = page->transformForBox(kPDFDisplayBoxMediaBox).map(pagePoint - placed.topLeft()) * 4.0;
    return image.pixelColor(device.toPoint());
}

} // namespace

TEST(DrawnAppearance, ThePageCoversTheRectangleInWholePointsFromItsTopLeftCornerAndTheLookStaysOnIt)
{
    const struct {
        QRectF rect;
        QRectF placed;
    } cases[] = {
        {{100, 200, 28, 28}, {100, 200, 28, 28}},
        {{120.25, 300.5, 34.5, 26.75}, {120.25, 300.25, 35, 27}}, // top stays at 327.25
        {{-10, -20, 0.5, 0.5}, {-10, -20.5, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.x());
        const auto look = ZVDrawnAppearance(c.rect, [&](QPainter& painter) {
            // Red in the lower-left corner, blue in the upper-right, two points square each.
            painter.fillRect(QRectF(c.rect.topLeft(), QSizeF(2, 2)), Qt::red);
            painter.fillRect(QRectF(c.rect.bottomRight() - QPointF(2, 2), QSizeF(2, 2)), Qt::blue);
        });
        ASSERT_TRUE(look);
        EXPECT_EQ(look->rect, c.rect) << "the look's place is the rectangle, not the page's rounding";
        const auto doc = PDFDocument::documentWithData(look->pdf);
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->pageCount(), 1);
        EXPECT_EQ(doc->pageAtIndex(0)->boundsForBox(kPDFDisplayBoxMediaBox).size(), c.placed.size());
        // Page space reaches the PDF page the right way up: y grows upwards on both.
        if (c.rect.width() < 4)
            continue;
        EXPECT_EQ(colourAt(*look, c.placed, c.rect.topLeft() + QPointF(1, 1)), QColor(Qt::red));
        EXPECT_EQ(colourAt(*look, c.placed, c.rect.bottomRight() - QPointF(1, 1)), QColor(Qt::blue));
        EXPECT_EQ(colourAt(*look, c.placed, c.rect.center()), QColor(Qt::white));
    }
}

TEST(DrawnAppearance, NothingForRectanglesWithNoAreaOrPastAnySensibleSize)
{
    const auto none = [](QPainter&) {};
    for (const QRectF& rect : {QRectF(0, 0, 0, 10), QRectF(0, 0, 10, -1), QRectF(qQNaN(), 0, 10, 10),
                               QRectF(0, 0, qInf(), 10), QRectF(0, 0, 1e7, 10)})
        EXPECT_FALSE(ZVDrawnAppearance(rect, none)) << rect.x() << " " << rect.width() << " " << rect.height();
}
