// A line restyled after it was drawn is written with a /Rect that holds its appearance: readers fit
// the appearance into /Rect, and one cut down to the line's end points drew the line shorter (the
// arrowhead a few points short of its end, a dashed line's start late), once anything of the line
// that its look does not show (its date, as every recorded change sets it) was written after it.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"

#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace annottest;

namespace {

struct Restyle {
    const char* name;
    std::function<void(PDFAnnotationLine&)> change;
};

const std::vector<Restyle>& restyles()
{
    static const std::vector<Restyle> all{
        {"recoloured", [](PDFAnnotationLine& line) { line.setColor(QColor(255, 0, 0)); }},
        {"wider", [](PDFAnnotationLine& line) { line.setBorder(PDFBorder(3, kPDFBorderStyleSolid)); }},
        {"dashed",
         [](PDFAnnotationLine& line) {
             line.setBorder(PDFBorder(2, kPDFBorderStyleDashed, {6, 3}));
         }},
    };
    return all;
}

// A colour, not the black or grey of the page's words.
bool coloured(QRgb c)
{
    return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 80;
}

// Where a reader draws coloured pixels on the first page of a 792-point-high file, in user space
// (y up: x, y is the lower-left corner), at 4 pixels a point.
QRectF colouredArea(const QString& tool, const QString& pdf)
{
    const QString stem = pdf + QStringLiteral(".") + tool;
    const int status =
        tool == QLatin1String("pdftoppm")
            ? zvtest::runTool(tool, {"-r", "288", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, stem})
            : zvtest::runTool(tool, {"draw", "-q", "-r", "288", "-o", stem + ".png", pdf, "1"});
    if (status != 0)
        return {};
    const QImage image = QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (coloured(image.pixel(x, y)))
                found |= QRect(x, y, 1, 1);
    if (found.isEmpty())
        return {};
    return QRectF(found.left() / 4.0, 792 - (found.bottom() + 1) / 4.0, found.width() / 4.0, found.height() / 4.0);
}

std::vector<double> numbers(const QJsonValue& v)
{
    std::vector<double> out;
    for (const QJsonValue& e : v.toArray())
        out.push_back(e.toDouble());
    return out;
}

// The file's one line: its /Rect is the size of its appearance's box, so readers draw the
// appearance as it was made, not squeezed into a smaller /Rect.
void expectRectOfItsAppearance(const QString& path)
{
    const QpdfObjects pdf(path);
    ASSERT_TRUE(pdf.valid());
    const auto lines = pdf.annotations(0, QStringLiteral("/Line"));
    ASSERT_EQ(lines.size(), 1u);
    const auto rect = numbers(lines[0].value(QStringLiteral("/Rect")));
    const QJsonObject look = pdf.resolve(pdf.resolve(lines[0].value(QStringLiteral("/AP"))).toObject().value("/N"))
                                 .toObject()
                                 .value(QStringLiteral("dict"))
                                 .toObject();
    ASSERT_FALSE(look.contains(QStringLiteral("/Matrix")) && numbers(look.value("/Matrix"))[0] != 1);
    const auto box = numbers(look.value(QStringLiteral("/BBox")));
    ASSERT_EQ(rect.size(), 4u);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(rect[2] - rect[0], box[2] - box[0], 0.01) << "width of /Rect and of the appearance";
    EXPECT_NEAR(rect[3] - rect[1], box[3] - box[1], 0.01) << "height of /Rect and of the appearance";
}

} // namespace

// The program's line: 2 points wide, blue, from (100, 400) to (300, 400) with an open arrow at its
// end; restyled once it was on the page, then dated.
TEST(LineRect, ARestyledLineIsDrawnToItsEndsByPopplerAndMuPDF)
{
    for (const Restyle& restyle : restyles()) {
        SCOPED_TRACE(restyle.name);
        const auto dir = pdftest::tempDir();
        const QString path = dir->filePath(QStringLiteral("line.pdf"));
        auto doc = blankDocument();
        auto line = std::make_shared<PDFAnnotationLine>(QRectF(100, 396, 200, 8));
        line->setStartPoint(QPointF(0, 4));
        line->setEndPoint(QPointF(200, 4));
        line->setEndLineStyle(kPDFLineStyleOpenArrow);
        line->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
        line->setColor(QColor(0, 0, 255));
        doc->pageAtIndex(0)->addAnnotation(line);
        restyle.change(*line);
        line->setModificationDate(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();

        expectRectOfItsAppearance(path);
        for (const QString& tool : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
            SCOPED_TRACE(tool.toStdString());
            const QRectF drawn = colouredArea(tool, path);
            ASSERT_FALSE(drawn.isEmpty());
            EXPECT_NEAR(drawn.left(), 100, 1.0) << "the line starts at its start point";
            EXPECT_GE(drawn.right(), 299.5) << "the arrowhead's tip reaches the end point";
            EXPECT_LE(drawn.right(), 304);
            EXPECT_GE(drawn.height(), 5) << "the arrowhead is not flattened";
        }
    }
}

// Another program's line without an appearance (bare-line.pdf): blue, 2 points wide, from (120, 520)
// to (280, 580) with an open arrow at its end, in a /Rect of its end points alone; recoloured.
TEST(LineRect, AnotherProgramsLineWithoutALookIsDrawnToItsEndsWhenRecoloured)
{
    for (const Restyle& restyle : restyles()) {
        SCOPED_TRACE(restyle.name);
        const auto dir = pdftest::tempDir();
        const QString path = dir->filePath(QStringLiteral("line.pdf"));
        auto doc = pdftest::openFixture(QStringLiteral("bare-line.pdf"));
        ASSERT_TRUE(doc);
        const auto annotations = doc->pageAtIndex(0)->annotations();
        ASSERT_EQ(annotations.size(), 1u);
        auto* line = dynamic_cast<PDFAnnotationLine*>(annotations[0].get());
        ASSERT_TRUE(line);
        restyle.change(*line);
        line->setModificationDate(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();

        expectRectOfItsAppearance(path);
        for (const QString& tool : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
            SCOPED_TRACE(tool.toStdString());
            const QRectF drawn = colouredArea(tool, path);
            ASSERT_FALSE(drawn.isEmpty());
            EXPECT_NEAR(drawn.left(), 120, 1.5) << "the line starts at its start point";
            EXPECT_NEAR(drawn.y(), 520, 1.5);
            EXPECT_GE(drawn.right(), 279.5) << "the arrowhead's tip reaches the end point";
            EXPECT_GE(drawn.y() + drawn.height(), 579.5);
        }
    }
}
