// A text box on a turned page reads upright in other readers, as the program shows it: the file
// turns its look against the page (/Rotate on the annotation and a turned /Matrix on its
// appearance), as other programs write one.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QImage render(const QString& pdf, int pageIndex, const QString& stem)
{
    const QString page = QString::number(pageIndex + 1);
    if (zvtest::runTool("pdftoppm", {"-r", "72", "-f", page, "-l", page, "-singlefile", "-png", pdf, stem}) != 0)
        return {};
    return QImage(stem + ".png").convertToFormat(QImage::Format_RGB32);
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Where two pictures of one size differ.
QRect differing(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (distance(a.pixel(x, y), b.pixel(x, y)) > 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// turned.pdf with a text box whose shown size is 170 x 46 points on page `pageIndex`, saved;
// answers the box as Poppler draws it, cut out of the page.
QImage boxAsDrawn(const QString& folder, int pageIndex, int* rotateKey)
{
    const auto document = pdftest::openFixture("turned.pdf");
    if (!document)
        return {};
    const auto page = document->pageAtIndex(pageIndex);
    const QSizeF shown(170, 46);
    const QSizeF size = page->rotation() % 180 ? shown.transposed() : shown;
    auto box = std::make_shared<PDFAnnotationFreeText>(QRectF(QPointF(300, 150), size));
    box->setContents(QStringLiteral("Upright words"));
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(18);
    box->setFont(font);
    box->setFontColor(Qt::black);
    page->addAnnotation(box);
    const QString saved = folder + "/saved.pdf";
    if (!document->writeToFile(saved))
        return {};
    const annottest::QpdfObjects file(saved);
    const auto found = file.annotations(pageIndex, "/FreeText");
    *rotateKey = found.size() == 1 ? found[0].value("/Rotate").toInt(0) : -1;
    const QImage blank = render(zvtest::fixturePath("turned.pdf"), pageIndex, folder + "/blank");
    const QImage drawn = render(saved, pageIndex, folder + "/drawn");
    if (blank.isNull() || blank.size() != drawn.size())
        return {};
    return drawn.copy(differing(blank, drawn));
}

} // namespace

TEST(FreeTextOnTurnedPages, PopplerDrawsTheBoxUprightAsOnAnUprightPage)
{
    const auto dir = pdftest::tempDir();
    int rotateKey = -1;
    const QImage upright = boxAsDrawn(dir->path(), 0, &rotateKey);
    ASSERT_FALSE(upright.isNull());
    EXPECT_EQ(rotateKey, 0);
    EXPECT_NEAR(upright.width(), 170, 2);
    EXPECT_NEAR(upright.height(), 46, 2);

    for (const int pageIndex : {1, 2, 3}) { // turned by 90, 180 and 270
        SCOPED_TRACE(pageIndex);
        const QImage turned = boxAsDrawn(dir->path(), pageIndex, &rotateKey);
        ASSERT_FALSE(turned.isNull());
        EXPECT_EQ(rotateKey, 90 * pageIndex) << "the annotation carries the page's turn";
        ASSERT_NEAR(turned.width(), upright.width(), 1);
        ASSERT_NEAR(turned.height(), upright.height(), 1);
        // The same picture: the frame and the words reading left to right.
        int unlike = 0;
        const int w = std::min(turned.width(), upright.width()), h = std::min(turned.height(), upright.height());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                unlike += distance(turned.pixel(x, y), upright.pixel(x, y)) > 200 ? 1 : 0;
        EXPECT_LE(unlike, w * h / 50) << "pixels unlike the upright page's box";
    }
}

// Turning the page turns the box's look with it, so it still reads upright; a box another
// program drew keeps its look.
TEST(FreeTextOnTurnedPages, TurningThePageTurnsTheBoxesOwnLookOnly)
{
    const auto dir = pdftest::tempDir();
    const auto document = pdftest::openFixture("notes.pdf"); // holds another program's text box
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    auto box = std::make_shared<PDFAnnotationFreeText>(QRectF(300, 150, 170, 46));
    box->setContents(QStringLiteral("Ours"));
    page->addAnnotation(box);
    const QString first = dir->filePath("first.pdf");
    ASSERT_TRUE(document->writeToFile(first));

    for (const int turn : {90, 270, 0}) {
        SCOPED_TRACE(turn);
        page->setRotation(turn);
        const QString saved = dir->filePath(QStringLiteral("turned-%1.pdf").arg(turn));
        ASSERT_TRUE(document->writeToFile(saved));
        const annottest::QpdfObjects file(saved);
        for (const QJsonObject& a : file.annotations(0, "/FreeText")) {
            const bool ours = file.resolve(a.value("/Contents")).toString().endsWith(QStringLiteral("Ours"));
            EXPECT_EQ(a.value("/Rotate").toInt(0), ours ? turn : 0) << (ours ? "ours" : "the other program's");
        }
        EXPECT_EQ(file.annotations(0, "/FreeText").size(), 2u);
    }
}

// A box another program turned on an upright page (turned-text-boxes.pdf: /Rotate 90 and 270, a
// border array of no width) keeps its turn and its border when its words change, and MuPDF lays
// the new words out along the box's own text, as the box was drawn before.
TEST(FreeTextOnTurnedPages, AnotherProgramsTurnedBoxKeepsItsTurnAndBorderWhenItsWordsChange)
{
    const auto document = pdftest::openFixture("turned-text-boxes.pdf");
    ASSERT_TRUE(document);
    const auto boxes = document->pageAtIndex(0)->annotations();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& annotation : boxes) {
        auto* box = dynamic_cast<PDFAnnotationFreeText*>(annotation.get());
        ASSERT_TRUE(box);
        box->setContents(QStringLiteral("Turned words"));
    }
    const auto folder = pdftest::tempDir();
    const QString path = folder->filePath("edited.pdf");
    ASSERT_TRUE(document->writeToFile(path));

    const annottest::QpdfObjects pdf(path);
    const auto written = pdf.annotations(0, QStringLiteral("/FreeText"));
    ASSERT_EQ(written.size(), 2u);
    const int turns[] = {90, 270};
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(turns[i]);
        EXPECT_EQ(written[i].value("/Rotate").toInt(), turns[i]);
        const QJsonArray border = pdf.resolve(written[i].value("/Border")).toArray();
        ASSERT_EQ(border.size(), 3);
        EXPECT_EQ(border[2].toDouble(), 0);
        EXPECT_FALSE(written[i].contains("/BS"));
    }
    const auto reread = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(reread);
    const auto read = reread->pageAtIndex(0)->annotations();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(dynamic_cast<PDFAnnotationFreeText&>(*read[0]).textRotation(), 90);
    EXPECT_EQ(dynamic_cast<PDFAnnotationFreeText&>(*read[1]).textRotation(), 270);

    // MuPDF reads the words turned as each box is: upwards in the first, downwards in the second.
    const QString xml = path + ".xml";
    ASSERT_EQ(zvtest::runTool("mutool", {"draw", "-q", "-F", "stext", "-o", xml, path, "1"}), 0);
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("dir=\"0 -1\""))) << "a line read upwards";
    EXPECT_TRUE(text.contains(QStringLiteral("dir=\"0 1\""))) << "a line read downwards";
}

// Some programs turn a box only by its appearance's /Matrix and write no /Rotate (page 2 of
// turned-text-boxes.pdf): the box keeps that turn when its words change, written as its /Rotate.
TEST(FreeTextOnTurnedPages, ABoxTurnedByItsLookAloneKeepsThatTurn)
{
    const auto document = pdftest::openFixture("turned-text-boxes.pdf");
    ASSERT_TRUE(document);
    const auto boxes = document->pageAtIndex(1)->annotations();
    ASSERT_EQ(boxes.size(), 1u);
    auto* box = dynamic_cast<PDFAnnotationFreeText*>(boxes[0].get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textRotation(), 90);
    box->setContents(QStringLiteral("Turned words"));
    const auto folder = pdftest::tempDir();
    const QString path = folder->filePath("edited.pdf");
    ASSERT_TRUE(document->writeToFile(path));

    const annottest::QpdfObjects pdf(path);
    const auto written = pdf.annotations(1, QStringLiteral("/FreeText"));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].value("/Rotate").toInt(), 90);
    const QString xml = path + ".xml";
    ASSERT_EQ(zvtest::runTool("mutool", {"draw", "-q", "-F", "stext", "-o", xml, path, "2"}), 0);
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("dir=\"0 -1\""))) << "the words read upwards";
}
