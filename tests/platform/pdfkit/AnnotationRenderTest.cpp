// What page renders show of annotations: added, edited, hidden for an overlay, removed.
#include "AnnotationTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFPage.h"

#include <QPainter>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace annottest;

// Readable colours in failure messages (found by argument-dependent lookup: QColor is global).
void PrintTo(const QColor& c, std::ostream* os)
{
    *os << c.name(QColor::HexArgb).toStdString();
}

namespace {

// The colour of the page image at a point in page space (rendered at 1 pixel per point).
QColor pixelAt(const std::shared_ptr<PDFPage>& page, QPointF point, bool withAnnotations = true)
{
    const QImage image = page->imageForBox(kPDFDisplayBoxMediaBox, 1.0, withAnnotations);
    const QPointF device = page->transformForBox(kPDFDisplayBoxMediaBox).map(point);
    return image.pixelColor(device.toPoint());
}

// The page as a view renders it under its overlays: annotations set not to display left out.
QColor viewPixelAt(const std::shared_ptr<PDFPage>& page, QPointF point)
{
    const auto list = page->displayListForView();
    if (!list)
        return {};
    PDFRenderRequest request;
    request.box = kPDFDisplayBoxMediaBox;
    const QImage image = list->render(request);
    const QPointF device = page->transformForBox(kPDFDisplayBoxMediaBox).map(point);
    return image.pixelColor(device.toPoint());
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

MATCHER_P(IsColour, colour, "")
{
    return near(arg, colour);
}

class AnnotationRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = blankDocument();
        page = doc->pageAtIndex(0);
        box = std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 200, 100));
        box->setColor(Qt::black);
        box->setInteriorColor(QColor(255, 0, 0));
        box->setBorder(PDFBorder(4, kPDFBorderStyleSolid));
    }
    std::shared_ptr<PDFDocument> doc;
    std::shared_ptr<PDFPage> page;
    std::shared_ptr<PDFAnnotationSquare> box;
    const QPointF inside{200, 150};
    const QPointF outside{400, 400};
};

TEST_F(AnnotationRender, AddedAnnotationsAreDrawnAndEditsShowAtOnce)
{
    EXPECT_THAT(pixelAt(page, inside), IsColour(QColor(Qt::white)));
    page->addAnnotation(box);
    EXPECT_THAT(pixelAt(page, inside), IsColour(QColor(255, 0, 0)));
    EXPECT_THAT(pixelAt(page, outside), IsColour(QColor(Qt::white)));
    EXPECT_THAT(pixelAt(page, inside, false), IsColour(QColor(Qt::white))) << "renders without annotations";

    box->setInteriorColor(QColor(0, 0, 255));
    EXPECT_THAT(pixelAt(page, inside), IsColour(QColor(0, 0, 255)));
    box->setBounds(QRectF(350, 350, 100, 100));
    EXPECT_THAT(pixelAt(page, inside), IsColour(QColor(Qt::white)));
    EXPECT_THAT(pixelAt(page, outside), IsColour(QColor(0, 0, 255)));
}

// Hidden from display is hidden from what a view renders under its overlays; printing, copying
// and thumbnails still show the annotation.
TEST_F(AnnotationRender, HiddenAnnotationsAreLeftOutOfViewRendersOnly)
{
    page->addAnnotation(box);
    box->setShouldDisplay(false);
    EXPECT_THAT(viewPixelAt(page, inside), IsColour(QColor(Qt::white)));
    EXPECT_THAT(viewPixelAt(page, QPointF(200, 100)), IsColour(QColor(Qt::white))) << "border too";
    EXPECT_THAT(pixelAt(page, inside), IsColour(QColor(255, 0, 0))) << "other renders show it";
    // Edits while hidden are kept, and show when it is displayed again.
    box->setInteriorColor(QColor(0, 160, 0));
    EXPECT_THAT(viewPixelAt(page, inside), IsColour(QColor(Qt::white)));
    EXPECT_THAT(pixelAt(page, inside), IsColour(QColor(0, 160, 0)));
    box->setShouldDisplay(true);
    EXPECT_THAT(viewPixelAt(page, inside), IsColour(QColor(0, 160, 0)));
}

// Annotations are drawn over the page's contents, and editing one leaves the recorded contents
// as they are: a dense page is not interpreted again for every step of a drag.
TEST(AnnotationRenderOverContents, AnnotationsDrawOverContentsAndEditsKeepTheContentsRecorded)
{
    const QByteArray contents = "0 0 0 rg 50 50 200 200 re f";
    const auto document = PDFDocument::documentWithData(zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(contents.size()) + " >>\nstream\n" + contents + "\nendstream",
    }));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    const auto recordedContents = page->displayList(false);
    ASSERT_TRUE(recordedContents);

    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(150, 150, 100, 100));
    square->setColor(QColor(255, 0, 0));
    square->setInteriorColor(QColor(255, 0, 0));
    page->addAnnotation(square);
    EXPECT_THAT(viewPixelAt(page, QPointF(200, 200)), IsColour(QColor(255, 0, 0))) << "over the contents";
    EXPECT_THAT(viewPixelAt(page, QPointF(100, 100)), IsColour(QColor(Qt::black)));
    EXPECT_THAT(pixelAt(page, QPointF(200, 200)), IsColour(QColor(255, 0, 0)));

    square->setBounds(QRectF(300, 300, 50, 50));
    EXPECT_THAT(viewPixelAt(page, QPointF(200, 200)), IsColour(QColor(Qt::black)));
    EXPECT_THAT(viewPixelAt(page, QPointF(320, 320)), IsColour(QColor(255, 0, 0)));
    EXPECT_EQ(page->displayList(false), recordedContents) << "the contents were not recorded again";

    // A change of the page itself records them anew.
    page->setRotation(90);
    EXPECT_NE(page->displayList(false), recordedContents);
}

TEST_F(AnnotationRender, RemovedAnnotationsVanishAndComeBackWhenAddedAgain)
{
    page->addAnnotation(box);
    page->removeAnnotation(box);
    EXPECT_TRUE(page->annotations().empty());
    EXPECT_EQ(box->page(), nullptr);
    EXPECT_THAT(pixelAt(page, inside), IsColour(QColor(Qt::white)));
    // Changed while on no page, then put back: the same object with the change.
    box->setInteriorColor(QColor(255, 255, 0));
    page->addAnnotation(box);
    ASSERT_EQ(page->annotations().size(), 1u);
    EXPECT_EQ(page->annotations().front(), box);
    EXPECT_THAT(pixelAt(page, inside), IsColour(QColor(255, 255, 0)));
}

TEST_F(AnnotationRender, DashedBordersAreDrawnDashed)
{
    box->setInteriorColor(QColor());
    box->setBorder(PDFBorder(4, kPDFBorderStyleDashed, {10, 10}));
    page->addAnnotation(box);
    // Along the top edge, ink and gaps alternate every 10 points.
    const QImage image = page->imageForBox(kPDFDisplayBoxMediaBox, 1.0);
    const QTransform t = page->transformForBox(kPDFDisplayBoxMediaBox);
    int runs = 0;
    bool inked = false;
    for (int x = 110; x < 290; ++x) {
        const QPoint p = t.map(QPointF(x, 198)).toPoint();
        const bool dark = image.pixelColor(p).lightness() < 128;
        if (dark != inked)
            ++runs;
        inked = dark;
    }
    EXPECT_GE(runs, 12) << "a solid edge has no gaps";
}

// An overlay draws hidden annotations itself: the drawing lands where page renders put it, in
// every rotation.
TEST_F(AnnotationRender, DrawingOneAnnotationMatchesThePageRender)
{
    page->addAnnotation(box);
    for (int rotation : {0, 90, 180}) {
        page->setRotation(rotation);
        box->setShouldDisplay(true);
        const qreal scale = 2;
        const QImage reference = page->imageForBox(kPDFDisplayBoxMediaBox, scale);
        box->setShouldDisplay(false);
        QImage drawn(reference.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            painter.scale(scale, scale);
            box->drawWithBox(kPDFDisplayBoxMediaBox, &painter);
        }
        const QTransform t = page->transformForBox(kPDFDisplayBoxMediaBox) * QTransform::fromScale(scale, scale);
        for (QPointF p : {inside, outside, QPointF(101, 150), QPointF(299, 199)}) {
            const QPoint d = t.map(p).toPoint();
            EXPECT_THAT(drawn.pixelColor(d), IsColour(reference.pixelColor(d)))
                << "rotation " << rotation << " at " << p.x() << "," << p.y();
        }
        EXPECT_THAT(viewPixelAt(page, inside), IsColour(QColor(Qt::white))) << "the view's page render leaves it out";
    }
}

} // namespace
