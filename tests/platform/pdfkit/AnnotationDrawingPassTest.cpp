// Drawing a page's annotations one by one under one drawing pass draws what drawing each alone
// draws, and the page is read afresh once the pass is over.
#include "AnnotationTestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<PDFAnnotationSquare> colouredSquare(int i)
{
    auto a = std::make_shared<PDFAnnotationSquare>(QRectF(10 + (i % 20) * 28, 10 + (i / 20) * 24, 24, 20));
    a->setColor(QColor::fromHsv((i * 37) % 360, 255, 200));
    return a;
}

QImage drawn(const PDFAnnotation& annotation)
{
    QImage image(612, 792, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    annotation.drawWithBox(kPDFDisplayBoxMediaBox, &painter);
    return image;
}

TEST(AnnotationDrawingPass, DrawsWhatEachAnnotationDrawsAloneAndLetsGoAfterwards)
{
    auto document = annottest::blankDocument(1);
    auto page = document->pageAtIndex(0);
    std::vector<std::shared_ptr<PDFAnnotationSquare>> squares;
    for (int i = 0; i < 300; ++i) {
        squares.push_back(colouredSquare(i));
        page->addAnnotation(squares.back());
    }
    std::vector<QImage> alone;
    for (int i : {0, 150, 299})
        alone.push_back(drawn(*squares[size_t(i)]));
    QImage blank(612, 792, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    {
        const PDFPage::AnnotationDrawingPass pass(*page);
        size_t k = 0;
        for (int i : {0, 150, 299}) {
            EXPECT_NE(alone[k], blank);
            EXPECT_EQ(drawn(*squares[size_t(i)]), alone[k]) << "annotation " << i;
            ++k;
        }
    }
    // Added after the pass: the page is read again and the new one is found.
    auto late = colouredSquare(301);
    page->addAnnotation(late);
    EXPECT_NE(drawn(*late), blank);
}

} // namespace
