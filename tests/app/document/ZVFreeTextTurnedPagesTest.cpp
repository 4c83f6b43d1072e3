// The program's text box reads upright on a page turned by /Rotate, as on an upright page: in the
// file, where its look is the program's own drawing, and on the screen, where the overlay draws
// a box whose border it hides. Its words used to run along the unturned page, sideways or upside
// down for the user.
#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationKindDrawing.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "TestSupport.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Where two pictures of one size differ.
QRect differing(const QImage& a, const QImage& b)
{
    QRect box;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (distance(a.pixel(x, y), b.pixel(x, y)) > 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pixels of two pictures of a box that are far apart in colour, over their common size.
int unlike(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            count += distance(a.pixel(x, y), b.pixel(x, y)) > 200 ? 1 : 0;
    return count;
}

// A text box of the program's class whose shown size is 170 x 46 points, black words in a
// black frame, on page `index` of a fresh turned.pdf.
std::shared_ptr<ZVAnnotationFreeText> addBox(PDFDocument& document, int index)
{
    const auto page = document.pageAtIndex(index);
    const QSizeF shown(170, 46);
    auto box = std::make_shared<ZVAnnotationFreeText>(
        QRectF(QPointF(300, 150), page->rotation() % 180 ? shown.transposed() : shown));
    box->setContents(QStringLiteral("Upright words"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(18);
    box->setFont(font);
    box->setFontColor(Qt::black);
    box->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    page->addAnnotation(box);
    return box;
}

// The box of page `index` cut out of the page: `picture` draws the page with the box or, given
// no box, without it.
QImage boxAlone(int index, const std::function<QImage(PDFDocument&, const PDFAnnotation*)>& picture)
{
    const auto plain = PDFDocument::documentWithFile(zvtest::fixturePath("turned.pdf"));
    const auto marked = PDFDocument::documentWithFile(zvtest::fixturePath("turned.pdf"));
    if (!plain || !marked)
        return {};
    const auto box = addBox(*marked, index);
    const QImage blank = picture(*plain, nullptr);
    const QImage drawn = picture(*marked, box.get());
    if (blank.isNull() || blank.size() != drawn.size())
        return {};
    return drawn.copy(differing(blank, drawn));
}

// Each turned page's box against the upright page's: the same size and the same picture, the
// frame and the words reading left to right.
void expectUprightOnEveryTurn(const std::function<QImage(int index)>& boxOnPage)
{
    const QImage upright = boxOnPage(0);
    ASSERT_FALSE(upright.isNull());
    for (const int index : {1, 2, 3}) { // turned by 90, 180 and 270
        SCOPED_TRACE(90 * index);
        const QImage turned = boxOnPage(index);
        ASSERT_FALSE(turned.isNull());
        ASSERT_NEAR(turned.width(), upright.width(), 2);
        ASSERT_NEAR(turned.height(), upright.height(), 2);
        EXPECT_LE(unlike(turned, upright), upright.width() * upright.height() / 50)
            << "pixels unlike the upright page's box";
    }
}

} // namespace

TEST(ZVFreeTextOnTurnedPages, TheFileShowsTheWordsUprightInPopplerAndMuPDF)
{
    QTemporaryDir dir;
    for (const QString& tool : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
        SCOPED_TRACE(tool.toStdString());
        int run = 0;
        expectUprightOnEveryTurn([&](int index) {
            return boxAlone(index, [&](PDFDocument& document, const PDFAnnotation* box) {
                const QString stem = dir.filePath(QStringLiteral("page-%1").arg(++run));
                if (!document.writeToFile(stem + ".pdf"))
                    return QImage();
                const QString page = QString::number(index + 1);
                const int status =
                    tool == QLatin1String("pdftoppm")
                        ? zvtest::runTool(
                            tool, {"-r", "72", "-f", page, "-l", page, "-singlefile", "-png", stem + ".pdf", stem})
                        : zvtest::runTool(tool, {"draw", "-q", "-r", "72", "-o", stem + ".png", stem + ".pdf", page});
                Q_UNUSED(box);
                return status == 0 ? QImage(stem + ".png").convertToFormat(QImage::Format_RGB32) : QImage();
            });
        });
    }
}

TEST(ZVFreeTextOnTurnedPages, TheOverlaysOwnDrawingShowsTheWordsUpright)
{
    // The overlay draws the box itself where it hides the border the file has.
    expectUprightOnEveryTurn([](int index) {
        return boxAlone(index, [index](PDFDocument& document, const PDFAnnotation* box) {
            const auto page = document.pageAtIndex(index);
            QImage image(page->displaySize(kPDFDisplayBoxCropBox).toSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            if (box) {
                const_cast<PDFAnnotation*>(box)->setDisplaysBorder(false);
                QPainter painter(&image);
                YExtensions::drawWithBox(*box, kPDFDisplayBoxCropBox, painter);
            }
            return image;
        });
    });
}
