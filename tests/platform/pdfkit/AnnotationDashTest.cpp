// Dashed borders reach other readers dashed: the file holds the pattern and the appearance draws
// it, also where the border was made dashed without a pattern of its own.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QImage>
#include <QJsonArray>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>

using namespace annottest;

namespace {

// One row for each annotation kind. The subtype is spelled with its slash, as the qpdf output has
// names, and make builds a new annotation on each call so that no two documents share one.
struct DashCase {
    const char* name;
    const char* subtype;
    std::function<std::shared_ptr<PDFAnnotation>()> make;
};

// Each shape spans roughly (100, 300) to (300, 500) in page space, drawn 3 points wide in black.
const DashCase kCases[] = {
    {"square", "/Square", [] { return std::make_shared<PDFAnnotationSquare>(QRectF(100, 300, 200, 200)); }},
    {"circle", "/Circle", [] { return std::make_shared<PDFAnnotationCircle>(QRectF(100, 300, 200, 200)); }},
    {"line", "/Line",
     [] {
         // The end points are relative to the origin of the bounds, so (0, 0) to (200, 200) is the
         // diagonal from (100, 300) to (300, 500) on the page.
         auto line = std::make_shared<PDFAnnotationLine>(QRectF(100, 300, 200, 200));
         line->setStartPoint(QPointF(0, 0));
         line->setEndPoint(QPointF(200, 200));
         return line;
     }},
    {"ink", "/Ink",
     [] {
         // The path is relative to the bounds as well: its first point (10, 10) lands on (110,
         // 310).
         auto ink = std::make_shared<PDFAnnotationInk>(QRectF(100, 300, 200, 200));
         QPainterPath path;
         path.moveTo(10, 10);
         path.lineTo(190, 10);
         path.lineTo(190, 190);
         ink->setPaths({path});
         return ink;
     }},
};

// Dark pixels of the page as poppler draws it at one pixel per point.
int darkPixels(const QString& pdf, const QString& stem)
{
    // 72 dots per inch is one pixel per point, and -singlefile makes the output name the stem plus
    // .png, without a page number. A failed run gives -1, a count no image can have, which the
    // callers' lower limits reject.
    if (zvtest::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"),
                                                     QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem})
        != 0)
        return -1;
    const QImage image = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

class AnnotationDash : public ::testing::TestWithParam<DashCase> {
protected:
    // Saves a page holding the case's shape with the border and answers the saved file's path.
    QString saved(const PDFBorder& border, const QString& name)
    {
        // Each call starts from a blank document, so two files saved by one test differ in the
        // border alone. The name keeps them apart in the shared folder.
        auto doc = blankDocument();
        auto annotation = GetParam().make();
        annotation->setColor(Qt::black);
        annotation->setBorder(border);
        doc->pageAtIndex(0)->addAnnotation(annotation);
        const QString path = dir->filePath(name + QStringLiteral(".pdf"));
        EXPECT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
        EXPECT_EQ(pdftest::qpdfProblems(path), QString());
        return path;
    }
    std::unique_ptr<QTemporaryDir> dir = pdftest::tempDir();
};

TEST_P(AnnotationDash, DashedWithoutPatternIsWrittenAndDrawnWithTheDefaultDash)
{
    const QString solid = saved(PDFBorder(3, kPDFBorderStyleSolid), QStringLiteral("solid"));
    const QString dashed = saved(PDFBorder(3, kPDFBorderStyleDashed), QStringLiteral("dashed"));

    const QpdfObjects objects(dashed);
    ASSERT_TRUE(objects.valid());
    const auto annotations = objects.annotations(0, QString::fromLatin1(GetParam().subtype));
    ASSERT_EQ(annotations.size(), 1u);
    // The border style may be written in place or as a reference; resolve() copes with both.
    const QJsonObject bs = objects.resolve(annotations[0].value(QStringLiteral("/BS"))).toObject();
    EXPECT_EQ(bs.value(QStringLiteral("/S")).toString(), QStringLiteral("/D"));
    const QJsonArray dash = objects.resolve(bs.value(QStringLiteral("/D"))).toArray();
    ASSERT_EQ(dash.size(), 1) << "a dashed border names its dash";
    // The default dash is 3 points in its own right and does not follow the width: the pattern
    // test at the end gets 3 for a border 1 point wide too.
    EXPECT_NEAR(dash[0].toDouble(), 3.0, 1e-3);
    const QJsonObject ap = objects.resolve(annotations[0].value(QStringLiteral("/AP"))).toObject();
    // The pattern set in the appearance stream: one number means 3 points on and 3 off, starting
    // at phase 0.
    EXPECT_TRUE(objects.streamData(ap.value(QStringLiteral("/N"))).contains("[3] 0 d"));

    // Poppler draws the dashes: about half the ink of the solid stroke.
    const int solidInk = darkPixels(solid, dir->filePath(QStringLiteral("solid")));
    const int dashedInk = darkPixels(dashed, dir->filePath(QStringLiteral("dashed")));
    // Makes sure there is enough ink for the ratios to mean something. The shortest shape, the
    // diagonal line, is about 283 points long and 3 wide, or roughly 849 pixels.
    ASSERT_GT(solidInk, 300);
    // The dashes should halve the ink; a quarter to three quarters leaves room for corners and
    // blended edges. For 849 solid pixels that allows between 212 and 636.
    EXPECT_LT(dashedInk, solidInk * 3 / 4) << "solid " << solidInk << ", dashed " << dashedInk;
    EXPECT_GT(dashedInk, solidInk / 4) << "solid " << solidInk << ", dashed " << dashedInk;
}

// Width 2 with a pattern of 6 and 2: both numbers must reach the file, in order, and not be
// replaced by the default dash.
TEST_P(AnnotationDash, OwnPatternIsKept)
{
    const QpdfObjects objects(saved(PDFBorder(2, kPDFBorderStyleDashed, {6, 2}), QStringLiteral("own")));
    const auto annotations = objects.annotations(0, QString::fromLatin1(GetParam().subtype));
    ASSERT_EQ(annotations.size(), 1u);
    const QJsonObject bs = objects.resolve(annotations[0].value(QStringLiteral("/BS"))).toObject();
    const QJsonArray dash = objects.resolve(bs.value(QStringLiteral("/D"))).toArray();
    ASSERT_EQ(dash.size(), 2);
    EXPECT_NEAR(dash[0].toDouble(), 6.0, 1e-3);
    EXPECT_NEAR(dash[1].toDouble(), 2.0, 1e-3);
}

// Runs both tests for each row. The row's name becomes the end of the test's name, so it has to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, AnnotationDash, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DashCase>& info) { return std::string(info.param.name); });

TEST(BorderDash, DrawnPatternOfEachStyle)
{
    EXPECT_EQ(PDFBorder(1, kPDFBorderStyleDashed).drawnDashPattern(), QList<qreal>{3.0});
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(PDFBorder(1, kPDFBorderStyleDashed, {4, 1}).drawnDashPattern(), (QList<qreal>{4.0, 1.0}));
    // A pattern counts for the dashed style; a solid border ignores the one it carries.
    EXPECT_TRUE(PDFBorder(1, kPDFBorderStyleSolid, {4, 1}).drawnDashPattern().isEmpty());
    EXPECT_TRUE(PDFBorder(1, kPDFBorderStyleSolid).drawnDashPattern().isEmpty());
}

} // namespace
