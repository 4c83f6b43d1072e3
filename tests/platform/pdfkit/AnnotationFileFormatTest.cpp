// What the written annotation dictionaries hold, read with a second implementation (qpdf).
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace annottest;

namespace {

// A missing entry reads as an empty list, so a size check also catches a key that was not written.
std::vector<double> numbers(const QJsonValue& v)
{
    std::vector<double> out;
    for (const QJsonValue& e : v.toArray())
        out.push_back(e.toDouble());
    return out;
}

// Compares the sizes first, so that the loop cannot index past the end. A wrong size ends this
// helper but not the calling test; the label tells which entry was at fault.
void expectNumbers(const QJsonValue& v, std::vector<double> want, const char* what)
{
    const auto got = numbers(v);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 2e-3) << what << " [" << i << "]";
}

class AnnotationFileFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = pdftest::tempDir();
        path = dir->filePath(QStringLiteral("format.pdf"));
    }
    // Writes the document and reads its objects back with qpdf.
    QpdfObjects written(const std::shared_ptr<PDFDocument>& doc)
    {
        // Problems with writing or with the file's structure are recorded and the test goes on, so
        // callers check valid() before reading the objects.
        EXPECT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
        EXPECT_EQ(pdftest::qpdfProblems(path), QString());
        return QpdfObjects(path);
    }
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

TEST_F(AnnotationFileFormat, ShapesWriteColoursBorderDashAuthorDateAndFlags)
{
    auto doc = blankDocument();
    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 200, 120, 80));
    square->setColor(QColor(255, 0, 0));
    square->setInteriorColor(QColor(0, 0, 255));
    square->setBorder(PDFBorder(3, kPDFBorderStyleDashed, {4, 2}));
    square->setContents(QStringLiteral("Größe"));
    square->setUserName(QStringLiteral("Ada"));
    // A fixed UTC time, so that the written date does not depend on the time zone of the machine.
    square->setModificationDate(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    square->setShouldPrint(false);
    doc->pageAtIndex(0)->addAnnotation(square);
    auto circle = std::make_shared<PDFAnnotationCircle>(QRectF(10, 10, 50, 50));
    // A fully transparent colour stands for no colour, which the file expresses as an empty /C
    // array.
    circle->setColor(QColor(Qt::transparent));
    doc->pageAtIndex(0)->addAnnotation(circle);

    const QpdfObjects pdf = written(doc);
    ASSERT_TRUE(pdf.valid());
    const auto squares = pdf.annotations(0, QStringLiteral("/Square"));
    ASSERT_EQ(squares.size(), 1u);
    const QJsonObject s = squares.front();
    // The file holds two corners instead of an origin and a size: 100 + 120 = 220 and 200 + 80 =
    // 280.
    expectNumbers(s.value("/Rect"), {100, 200, 220, 280}, "Rect");
    expectNumbers(s.value("/C"), {1, 0, 0}, "C");
    expectNumbers(s.value("/IC"), {0, 0, 1}, "IC");
    const QJsonObject bs = pdf.resolve(s.value("/BS")).toObject();
    EXPECT_EQ(bs.value("/S").toString(), QStringLiteral("/D"));
    EXPECT_DOUBLE_EQ(bs.value("/W").toDouble(), 3);
    expectNumbers(bs.value("/D"), {4, 2}, "BS/D");
    // The u: prefix is how qpdf's JSON marks a text string; it is not part of the file.
    EXPECT_EQ(s.value("/Contents").toString(), QStringLiteral("u:Größe"));
    EXPECT_EQ(s.value("/T").toString(), QStringLiteral("u:Ada"));
    // Compares the date up to the seconds and leaves open how the time zone after it is written.
    EXPECT_TRUE(s.value("/M").toString().startsWith(QStringLiteral("u:D:20240506070809")))
        << s.value("/M").toString().toStdString();
    // The print flag has the value 4. Switching printing off leaves no flag set here, while the
    // circle below, which was not changed, has the 4.
    EXPECT_EQ(s.value("/F").toInt(), 0); // not printed
    const QJsonObject ap = pdf.resolve(s.value("/AP")).toObject();
    const QByteArray stream = pdf.streamData(ap.value("/N"));
    // The dash has to be set before the path is stroked, so it opens the stream.
    EXPECT_TRUE(stream.startsWith("[4 2] 0 d")) << stream.left(80).toStdString();
    EXPECT_TRUE(stream.contains(" re")) << "the appearance draws the rectangle";

    const auto circles = pdf.annotations(0, QStringLiteral("/Circle"));
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_TRUE(circles.front().value("/C").toArray().isEmpty()); // the clear colour
    EXPECT_FALSE(circles.front().contains("/IC"));
    EXPECT_EQ(circles.front().value("/F").toInt(), 4); // printed
}

TEST_F(AnnotationFileFormat, GeometryIsWrittenInUserSpaceInFileOrder)
{
    // An offset MediaBox: page space (0, 0) is user space (100, 200).
    auto doc = pdftest::openFixture(QStringLiteral("boxes.pdf"));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    auto line = std::make_shared<PDFAnnotationLine>(QRectF(50, 50, 200, 100));
    line->setStartPoint(QPointF(20, 20));
    // Relative to the line's bounds. The file adds the bounds' origin and the box offset: 20 + 50
    // + 100 = 170 and 20 + 50 + 200 = 270, while the end point becomes 180 + 50 + 100 = 330 and 80
    // + 50 + 200 = 330.
    line->setEndPoint(QPointF(180, 80));
    line->setStartLineStyle(kPDFLineStyleOpenArrow);
    line->setEndLineStyle(kPDFLineStyleClosedArrow);
    line->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    page->addAnnotation(line);
    auto ink = std::make_shared<PDFAnnotationInk>(QRectF(300, 300, 100, 100));
    QPainterPath stroke;
    stroke.moveTo(10, 10);
    stroke.lineTo(90, 50);
    ink->addBezierPath(stroke);
    QPainterPath second;
    second.moveTo(20, 80);
    second.lineTo(30, 85);
    second.lineTo(40, 80);
    ink->addBezierPath(second);
    page->addAnnotation(ink);
    auto highlight = std::make_shared<PDFAnnotationMarkup>(QRectF(100, 400, 200, 20), kPDFMarkupTypeHighlight);
    // Corners relative to the highlight's bounds: (0, 20) is written as 0 + 100 + 100 = 200 and 20
    // + 400 + 200 = 620.
    highlight->setQuadrilateralPoints({{0, 20}, {200, 20}, {0, 0}, {200, 0}});
    page->addAnnotation(highlight);

    const QpdfObjects pdf = written(doc);
    ASSERT_TRUE(pdf.valid());
    const auto lines = pdf.annotations(0, QStringLiteral("/Line"));
    ASSERT_EQ(lines.size(), 1u);
    expectNumbers(lines.front().value("/L"), {170, 270, 330, 330}, "L");
    const QJsonArray le = lines.front().value("/LE").toArray();
    ASSERT_EQ(le.size(), 2);
    // The start's ending comes first, in step with the order of the points in /L.
    EXPECT_EQ(le.at(0).toString(), QStringLiteral("/OpenArrow"));
    EXPECT_EQ(le.at(1).toString(), QStringLiteral("/ClosedArrow"));
    const auto rect = numbers(lines.front().value("/Rect"));
    ASSERT_EQ(rect.size(), 4u);
    // The bounds in user space run from (150, 250) to (350, 350). The rectangle may be larger, to
    // take in the arrowheads, but must not cut into them.
    EXPECT_LE(rect[0], 150);
    EXPECT_LE(rect[1], 250);
    EXPECT_GE(rect[2], 350);
    EXPECT_GE(rect[3], 350);

    const auto inks = pdf.annotations(0, QStringLiteral("/Ink"));
    ASSERT_EQ(inks.size(), 1u);
    const QJsonArray list = inks.front().value("/InkList").toArray();
    ASSERT_EQ(list.size(), 2);
    // Each path stays a stroke of its own, in the order added. The first begins at 10 + 300 + 100
    // = 410 and 10 + 300 + 200 = 510.
    expectNumbers(list.at(0), {410, 510, 490, 550}, "InkList[0]");
    expectNumbers(list.at(1), {420, 580, 430, 585, 440, 580}, "InkList[1]");

    const auto highlights = pdf.annotations(0, QStringLiteral("/Highlight"));
    ASSERT_EQ(highlights.size(), 1u);
    // Upper-left, upper-right, lower-left, lower-right.
    expectNumbers(highlights.front().value("/QuadPoints"), {200, 620, 400, 620, 200, 600, 400, 600}, "QuadPoints");
}

TEST_F(AnnotationFileFormat, TextKindsWriteFontAlignmentIconsAndNames)
{
    auto doc = blankDocument();
    auto page = doc->pageAtIndex(0);
    struct FontCase {
        QString family;
        const char* resource;
        int alignment;
        int q;
    };
    // The default appearance names one of a few standard fonts: a serif face maps to /TiRo, a
    // fixed-width one to /Cour, and the sans-serif and the unknown face to /Helv. /Q has values
    // just for left, centre and right, so justified text is written as left, 0.
    const FontCase fonts[] = {
        {QStringLiteral("DejaVu Serif"), "/TiRo", NSTextAlignmentCenter, 1},
        {QStringLiteral("Liberation Mono"), "/Cour", NSTextAlignmentRight, 2},
        {QStringLiteral("Noto Sans"), "/Helv", NSTextAlignmentLeft, 0},
        {QStringLiteral("Some Unknown Face"), "/Helv", NSTextAlignmentJustified, 0},
    };
    // Added in table order, which lets the check below pair the i-th annotation read back with
    // fonts[i].
    for (const FontCase& f : fonts) {
        auto text = std::make_shared<PDFAnnotationFreeText>(QRectF(72, 72, 200, 40));
        QFont font(f.family);
        font.setPointSizeF(14);
        text->setFont(font);
        text->setFontColor(QColor(0, 0, 255));
        text->setAlignment(f.alignment);
        text->setContents(f.family);
        page->addAnnotation(text);
    }
    auto note = std::make_shared<PDFAnnotationText>(QRectF(300, 300, 24, 24));
    note->setIconType(kPDFTextAnnotationIconKey);
    note->setIsOpen(true);
    page->addAnnotation(note);
    auto stamp = std::make_shared<PDFAnnotationStamp>(QRectF(300, 500, 150, 50));
    stamp->setName(QStringLiteral("Approved"));
    page->addAnnotation(stamp);

    const QpdfObjects pdf = written(doc);
    ASSERT_TRUE(pdf.valid());
    const auto texts = pdf.annotations(0, QStringLiteral("/FreeText"));
    // The sizes must agree before the loop uses the same index for both lists.
    ASSERT_EQ(texts.size(), std::size(fonts));
    for (size_t i = 0; i < texts.size(); ++i) {
        // Holds the font resource with its size and the text colour as drawing operators, for
        // example "/TiRo 14 Tf" together with "0 0 1 rg" for blue.
        const QString da = texts[i].value("/DA").toString();
        EXPECT_TRUE(da.contains(QStringLiteral("%1 14 Tf").arg(QLatin1String(fonts[i].resource)))) << da.toStdString();
        EXPECT_TRUE(da.contains(QStringLiteral("0 0 1 rg"))) << da.toStdString();
        EXPECT_EQ(texts[i].value("/Q").toInt(), fonts[i].q);
        // The real family name is kept in the style string, since the standard font in /DA no
        // longer tells which face was chosen.
        EXPECT_TRUE(texts[i].value("/DS").toString().contains(fonts[i].family))
            << texts[i].value("/DS").toString().toStdString();
        const QByteArray ap = pdf.streamData(pdf.resolve(texts[i].value("/AP")).toObject().value("/N"));
        // The contents are the family name itself, so the stream either holds it as plain text or
        // at least has an operator that shows text, as when the glyphs are encoded differently.
        EXPECT_TRUE(ap.contains(fonts[i].family.toLatin1()) || ap.contains("Tj")) << "the text is drawn";
    }
    const auto notes = pdf.annotations(0, QStringLiteral("/Text"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes.front().value("/Name").toString(), QStringLiteral("/Key"));
    EXPECT_TRUE(notes.front().value("/Open").toBool());
    // Notes and stamps without a look of their own are written with exactly their bounds: 300 + 24
    // = 324 here, and 300 + 150 = 450 by 500 + 50 = 550 for the stamp.
    expectNumbers(notes.front().value("/Rect"), {300, 300, 324, 324}, "note Rect");
    const auto stamps = pdf.annotations(0, QStringLiteral("/Stamp"));
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps.front().value("/Name").toString(), QStringLiteral("/Approved"));
    expectNumbers(stamps.front().value("/Rect"), {300, 500, 450, 550}, "stamp Rect");
}

} // namespace
