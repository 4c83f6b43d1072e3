/*
 * Checks how each annotation kind's properties turn into pixels when it is drawn outside the
 * page's own render. Most tests build an annotation, paint it on a PageCanvas with `draw` and
 * probe colours at points given in page coordinates; the rest check the values worked out
 * beforehand, such as stroke style, text alignment and adjusted bounds. The result of `draw`
 * matters as much as the ink: true for kinds it handles, even with nothing to show, false for
 * kinds left to their file appearance. The last two tests use real pages and `drawWithBox`, paint
 * over a page render and compare the box of changed pixels with where the annotation belongs.
 */
#include "annotations/ZVAnnotationKindDrawing.h"
#include "graphics/ZVNamedImages.h"
#include "annotations/ZVInkAnnotation.h"
#include "annotations/ZVInkGeometry.h"
#include "annotations/ZVInkSmoothing.h"
#include "support/ZVScreenMetrics.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "PageCanvas.h"
#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include <cmath>

using YExtensions::draw;
using YExtensions::drawWithBox;

namespace {

// Sums the differences of the three channels and ignores alpha. The default of 12 accepts rounding
// but not a blended edge: red against white is 255 + 255 = 510 apart, so a pixel only a tenth
// covered is already about 51 off.
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// Box of the pixels where two images of the same size differ clearly.
QRect differingPixels(const QImage& a, const QImage& b)
{
    // Starts as a null rectangle, which `|=` replaces with the first differing pixel, so images
    // without a clear difference give an empty box. The loops run over the size of `a` and read
    // `b` at the same places, hence the need for equal sizes.
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The wide tolerance keeps faint edge pixels out of the box: red over white counts
            // from about 18 % coverage (90 of 510).
            if (!near(a.pixelColor(x, y), b.pixelColor(x, y), 90))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

TEST(AnnotationKindDrawing, StrokeStyleFromTheBorder)
{
    PDFAnnotationSquare square(QRectF(0, 0, 10, 10));
    square.setColor(Qt::red);
    ZVStrokeStyle s = YExtensions::strokeStyle(square);
    EXPECT_EQ(s.color, QColor(Qt::red));
    EXPECT_EQ(s.lineWidth, 0); // no border
    EXPECT_TRUE(s.dashPattern.isEmpty());

    square.setBorder(PDFBorder(3, kPDFBorderStyleSolid, {2, 1}));
    s = YExtensions::strokeStyle(square);
    EXPECT_EQ(s.lineWidth, 3);
    EXPECT_TRUE(s.dashPattern.isEmpty()); // a pattern counts only on a dashed border

    square.setBorder(PDFBorder(3, kPDFBorderStyleDashed, {2, 1}));
    EXPECT_EQ(YExtensions::strokeStyle(square).dashPattern, (QList<qreal>{2, 1}));

    square.setBorder(PDFBorder(3, kPDFBorderStyleDashed));
    // Dashed without a pattern: PDF's default dash, 3 on and 3 off, as other readers draw it.
    EXPECT_EQ(YExtensions::strokeStyle(square).dashPattern, QList<qreal>{3});

    // The border of width 3 is still set here, so the 0 comes from the display flag alone and not
    // from a missing border as in the first check.
    square.setDisplaysBorder(false);
    EXPECT_EQ(YExtensions::strokeStyle(square).lineWidth, 0);
}

// Explicit alignments hold whatever the text, while the natural one follows the text's direction.
// AlignAbsolute belongs to the expected left and right values because Qt otherwise swaps the two
// sides in a right-to-left layout. A value outside the known ones, 17 here, falls back to left.
TEST(AnnotationKindDrawing, TextAlignmentValues)
{
    // Right-to-left text: natural alignment puts it at the right, and an explicit left must still
    // keep it at the left.
    const QString hebrew = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    const struct {
        int alignment;
        QString text;
        Qt::Alignment expected;
    } cases[] = {
        {NSTextAlignmentLeft, "abc", Qt::AlignLeft | Qt::AlignAbsolute},
        {NSTextAlignmentRight, "abc", Qt::AlignRight | Qt::AlignAbsolute},
        {NSTextAlignmentCenter, "abc", Qt::AlignHCenter},
        {NSTextAlignmentJustified, "abc", Qt::AlignJustify},
        {NSTextAlignmentNatural, "abc", Qt::AlignLeft | Qt::AlignAbsolute},
        {NSTextAlignmentNatural, hebrew, Qt::AlignRight | Qt::AlignAbsolute},
        {NSTextAlignmentLeft, hebrew, Qt::AlignLeft | Qt::AlignAbsolute},
        {17, "abc", Qt::AlignLeft | Qt::AlignAbsolute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.alignment << " " << c.text.toStdString());
        EXPECT_EQ(YExtensions::alignmentForTextAlignment(c.alignment, c.text), c.expected);
    }
}

// Each annotation has a colour and something that would show if only its size were not zero.
// `draw` must still return true: the kind is handled, there is just nothing to paint, and false
// would mean what it does for the kinds in the next test.
TEST(AnnotationKindDrawing, EmptyGeometryDrawsNothing)
{
    PDFAnnotationLine line(QRectF(10, 10, 50, 50));
    line.setColor(Qt::black);
    line.setBorder(PDFBorder(3, kPDFBorderStyleSolid));
    // The bounds are 50 by 50, but both ends coincide, so the line has no direction along which
    // the arrow could point.
    line.setStartPoint({20, 20});
    line.setEndPoint({20, 20});
    line.setEndLineStyle(kPDFLineStyleClosedArrow);

    PDFAnnotationCircle circle(QRectF(10, 10, 0, 40));
    circle.setColor(Qt::black);
    circle.setInteriorColor(Qt::red);
    circle.setBorder(PDFBorder(2, kPDFBorderStyleSolid));

    PDFAnnotationFreeText freeText(QRectF(10, 10, 40, 0));
    freeText.setColor(Qt::yellow);
    freeText.setContents("text");

    // The stroke is 30 wide and 30 high, so it would leave ink if it alone decided; the empty
    // bounds must suppress it.
    PDFAnnotationInk ink(QRectF(10, 10, 0, 0));
    ink.setColor(Qt::black);
    QPainterPath stroke(QPointF(0, 0));
    stroke.lineTo(30, 30);
    ink.setPaths({stroke});

    // A note's box reaches 2 beyond its bounds on each side, so without a check for empty bounds
    // this one would leave a 4 by 4 mark.
    PDFAnnotationText note(QRectF(10, 10, 0, 0));
    note.setColor(Qt::red);

    // The element type is spelled out because the pointers are of different classes and a plain
    // braced list could not deduce a common one.
    for (const PDFAnnotation* a : std::initializer_list<const PDFAnnotation*>{&line, &circle, &freeText, &ink, &note}) {
        SCOPED_TRACE(a->type().toStdString());
        PageCanvas canvas(80, 80, 2);
        EXPECT_TRUE(draw(*a, *canvas.painter()));
        EXPECT_TRUE(canvas.inkedPixels().isEmpty());
    }
}

// False tells the caller that nothing was painted, and the canvas must bear that out. The last
// annotation is a plain PDFAnnotation known only by its type string, so a kind without a class of
// its own takes the same way.
TEST(AnnotationKindDrawing, KindsDrawnFromTheirFileAppearanceAreLeftAlone)
{
    PDFAnnotationMarkup highlight(QRectF(10, 10, 40, 10));
    highlight.setColor(Qt::yellow);
    PDFAnnotationStamp stamp(QRectF(10, 10, 40, 20));
    stamp.setColor(Qt::red);
    PDFAnnotation other(QStringLiteral("Caret"), QRectF(10, 10, 40, 20));
    other.setColor(Qt::red);
    for (const PDFAnnotation* a : std::initializer_list<const PDFAnnotation*>{&highlight, &stamp, &other}) {
        PageCanvas canvas(80, 80, 2);
        EXPECT_FALSE(draw(*a, *canvas.painter()));
        EXPECT_TRUE(canvas.inkedPixels().isEmpty());
    }
}

TEST(AnnotationKindDrawing, LinePointsAreRelativeToTheBounds)
{
    PDFAnnotationLine line(QRectF(100, 200, 80, 10));
    line.setColor(Qt::blue);
    line.setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    // Added to the bounds' origin (100, 200), the ends become (100, 205) and (180, 205). Taken as
    // page coordinates they would lie outside the canvas below, which begins at (80, 180).
    line.setStartPoint({0, 5});
    line.setEndPoint({80, 5});
    line.setEndLineStyle(kPDFLineStyleClosedArrow);

    PageCanvas canvas(120, 60, 4, {80, 180});
    draw(line, *canvas.painter());
    EXPECT_TRUE(near(canvas.at({140, 205}), Qt::blue));
    // The base lies three line widths behind the tip: 180 - 3 * 2 = 174. The line itself covers y
    // from 204 to 206, so ink at 206.5 can only come from the arrow.
    EXPECT_TRUE(near(canvas.at({174, 206.5}), Qt::blue)); // the closed arrow's base at x = 174
    EXPECT_TRUE(near(canvas.at({140, 208}), Qt::white));

    // Dashed border: gaps along the line.
    line.setBorder(PDFBorder(2, kPDFBorderStyleDashed, {4, 4}));
    // Dashes count from the start point at x = 100: ink from 100 to 104, a gap from 104 to 108.
    // The probes at 102 and 106 are the middles of the two.
    PageCanvas dashed(120, 60, 4, {80, 180});
    draw(line, *dashed.painter());
    EXPECT_TRUE(dashed.inked({102, 205}));
    EXPECT_FALSE(dashed.inked({106, 205}));
}

TEST(AnnotationKindDrawing, ShapesByKind)
{
    PDFAnnotationSquare square(QRectF(20, 20, 60, 40));
    PDFAnnotationCircle circle(QRectF(20, 20, 60, 40));
    for (PDFAnnotationShape* shape : std::initializer_list<PDFAnnotationShape*>{&square, &circle}) {
        shape->setColor(Qt::red);
        shape->setInteriorColor(Qt::green);
        shape->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
        PageCanvas canvas(100, 80, 2);
        // Only a PDFAnnotationShape is passed, so square or circle has to be told from the object
        // itself. The border of 2 lies inside the bounds, which makes y = 21 the middle of its
        // lower edge.
        draw(*shape, *canvas.painter());
        EXPECT_TRUE(near(canvas.at({50, 40}), Qt::green));
        EXPECT_TRUE(near(canvas.at({50, 21}), Qt::red));
        // The bounds' corner: the square's border, the circle's outside.
        EXPECT_TRUE(near(canvas.at({21, 21}), shape == &square ? QColor(Qt::red) : QColor(Qt::white)));
    }
}

TEST(AnnotationKindDrawing, FreeTextBackgroundTextAndHiddenBorder)
{
    PDFAnnotationFreeText freeText(QRectF(10, 10, 200, 40));
    freeText.setColor(Qt::yellow);
    freeText.setFontColor(Qt::blue);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(14);
    freeText.setFont(font);
    freeText.setContents("Right");
    freeText.setAlignment(NSTextAlignmentRight);
    freeText.setBorder(PDFBorder(3, kPDFBorderStyleSolid));

    PageCanvas canvas(220, 60, 2);
    draw(freeText, *canvas.painter());
    EXPECT_TRUE(near(canvas.at({11, 30}), Qt::blue)); // the border, in the text's colour
    // Inside the border but left of the right-aligned text, so the plain background shows.
    EXPECT_TRUE(near(canvas.at({30, 30}), Qt::yellow));
    // The text sits at the right: inside the border, blue pixels right of x = 150 and none left
    // of x = 110.
    const QImage& image = canvas.image();
    int rightInk = 0, leftInk = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Image rows run down and page y runs up: at scale 2 the image has 120 rows, and row 28 is
        // at (120 - 28) / 2 = 46.
        const qreal pageY = (image.height() - y) / canvas.scale();
        // The border covers y from 10 to 13 and from 47 to 50 and has the text's blue, so rows
        // within a point of it are skipped, lest it be counted as text.
        for (int x = 0; x < image.width() && pageY > 14 && pageY < 46; ++x) {
            const QColor c = image.pixelColor(x, y);
            const qreal pageX = x / canvas.scale();
            // Counts only pixels that are mostly blue. An edge pixel half blue and half yellow is
            // about (128, 128, 128) and fails.
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100) {
                // Each comparison adds 0 or 1. The limits 14 and 207 leave out the border's left
                // and right edges, at 10 to 13 and 207 to 210.
                rightInk += pageX > 150 && pageX < 207;
                leftInk += pageX > 14 && pageX < 110;
            }
        }
    }
    EXPECT_GT(rightInk, 20);
    EXPECT_EQ(leftInk, 0);

    // While the border is hidden for display the box has none, but it keeps its border.
    freeText.setDisplaysBorder(false);
    PageCanvas hidden(220, 60, 2);
    draw(freeText, *hidden.painter());
    EXPECT_TRUE(near(hidden.at({11, 30}), Qt::yellow));
    ASSERT_TRUE(freeText.border());
}

TEST(AnnotationKindDrawing, FreeTextMadeByAClickGetsOneLine)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(12);
    // One line's height: the 12 points turned into screen pixels, plus 6. At 96 pixels per inch
    // that is 16 + 6 = 22, which would put the box's y at 300 - 11 = 289, centred on the click.
    const qreal h = 12 * ZVScreenPixelsPerInch() / 72 + 6;

    PDFAnnotationFreeText clicked(QRectF(200, 300, 0, 0));
    clicked.setFont(font);
    YExtensions::adjustBoundsIfNeeded(clicked);
    EXPECT_DOUBLE_EQ(clicked.bounds().x(), 195);
    EXPECT_DOUBLE_EQ(clicked.bounds().y(), 300 - h / 2);
    EXPECT_DOUBLE_EQ(clicked.bounds().width(), 100);
    EXPECT_DOUBLE_EQ(clicked.bounds().height(), h);

    // Bounds that already have a size stay exactly as dragged, even where 20 is less than one
    // line's height.
    PDFAnnotationFreeText dragged(QRectF(200, 300, 50, 20));
    dragged.setFont(font);
    YExtensions::adjustBoundsIfNeeded(dragged);
    EXPECT_EQ(dragged.bounds(), QRectF(200, 300, 50, 20));
}

TEST(AnnotationKindDrawing, InkStrokesAndNoteIcon)
{
    PDFAnnotationInk ink(QRectF(40, 40, 60, 30));
    ink.setColor(Qt::magenta);
    ink.setBorder(PDFBorder(3, kPDFBorderStyleSolid));
    QPainterPath stroke(QPointF(8, 8));
    stroke.lineTo(52, 22);
    ink.setPaths({stroke});
    PageCanvas canvas(120, 100, 2);
    draw(ink, *canvas.painter());
    EXPECT_TRUE(near(canvas.at({70, 55}), Qt::magenta)); // (40, 40) + (30, 15), the stroke's middle
    EXPECT_TRUE(near(canvas.at({70, 45}), Qt::white));

    QImage icon(18, 18, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::black);
    // The image registry is shared with whatever else runs in this program, so the entry is
    // remembered and put back right after drawing. The checks come after that, so a failing one
    // cannot leave the test's icon behind.
    const ZVDrawnImage registered = ZVNamedImages::imageNamed("Ann_Text_18pt");
    ZVNamedImages::registerImage("Ann_Text_18pt", QList<QImage>{icon});
    PDFAnnotationText note(QRectF(200, 300, 24, 24));
    note.setColor(Qt::red);
    PageCanvas noteCanvas(60, 60, 2, {180, 280});
    // A blue page tells the note's white box from the page, which on a white canvas would look the
    // same.
    noteCanvas.image().fill(Qt::blue);
    draw(note, *noteCanvas.painter());
    if (registered.isNull())
        ZVNamedImages::unregisterImage("Ann_Text_18pt");
    else
        ZVNamedImages::registerImage("Ann_Text_18pt", registered);
    // The icon was registered black, so red here shows that it takes the annotation's colour.
    // Centred in the bounds 200 to 224, its 18 points cover 203 to 221, which leaves (201, 301) to
    // the box.
    EXPECT_TRUE(near(noteCanvas.at({212, 312}), Qt::red));    // the icon, centred
    EXPECT_TRUE(near(noteCanvas.at({201, 301}), Qt::white));  // the box around it
    EXPECT_TRUE(near(noteCanvas.at({199, 312}), Qt::white));  // the box reaches 2 beyond the bounds
    EXPECT_TRUE(near(noteCanvas.at({197.5, 312}), Qt::blue)); // and no further: the page shows
    EXPECT_TRUE(near(noteCanvas.at({198.2, 312}), QColor(128, 128, 128)));
}

TEST(AnnotationKindDrawing, OtherKindsShowTheirFileAppearance)
{
    auto document = PDFDocument::documentWithFile(zvtest::fixturePath("rotated.pdf"));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(1);
    auto stamp = std::make_shared<PDFAnnotationStamp>(QRectF(100, 300, 150, 50));
    stamp->setColor(Qt::red);
    page->addAnnotation(stamp);
    // Hidden from page renders, as while an overlay shows it.
    stamp->setShouldDisplay(false);

    const qreal scale = 1.5;
    // Rendered with the stamp already hidden, so any later difference comes from `drawWithBox` and
    // not from the page.
    const QImage page1 = page->imageForBox(kPDFDisplayBoxMediaBox, scale, true);
    QImage drawn = page1.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The scope ends the painter before the image is read below.
        QPainter painter(&drawn);
        painter.scale(scale, scale);
        // Unlike `draw`, which paints nothing for a stamp, this paints its file appearance and
        // still returns false, so the result alone does not tell whether anything was shown.
        EXPECT_FALSE(drawWithBox(*stamp, kPDFDisplayBoxMediaBox, painter));
    }
    const QRect shown = differingPixels(page1.convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
    ASSERT_FALSE(shown.isEmpty());
    // The bounds go through the page's turn and box offset to points, then by 1.5 to pixels. The
    // margin of 2 pixels allows for softened edges.
    const QRectF expected =
        (page->transformForBox(kPDFDisplayBoxMediaBox) * QTransform::fromScale(scale, scale)).mapRect(stamp->bounds());
    EXPECT_TRUE(expected.adjusted(-2, -2, 2, 2).contains(QRectF(shown))) << ::testing::PrintToString(QRectF(shown));
}

// Where the overlay draws an annotation must be where the page shows its file appearance, on a
// turned page with an offset box too.
TEST(AnnotationKindDrawing, MatchesThePagesOwnAppearance)
{
    struct Case {
        const char* name;
        QString fixture;
        int pageIndex;
        std::function<std::shared_ptr<PDFAnnotation>(const QRectF& media)> make;
    };
    const auto square = [](const QRectF& media) {
        auto a = std::make_shared<PDFAnnotationSquare>(QRectF(media.x() + 100, media.y() + 150, 120, 60));
        a->setColor(Qt::red);
        a->setInteriorColor(Qt::yellow);
        a->setBorder(PDFBorder(4, kPDFBorderStyleSolid));
        return std::shared_ptr<PDFAnnotation>(a);
    };
    const auto circle = [](const QRectF& media) {
        auto a = std::make_shared<PDFAnnotationCircle>(QRectF(media.x() + 60, media.y() + 250, 90, 140));
        a->setColor(Qt::blue);
        a->setBorder(PDFBorder(3, kPDFBorderStyleSolid));
        return std::shared_ptr<PDFAnnotation>(a);
    };
    const auto ink = [](const QRectF& media) {
        QPainterPath path;
        for (int i = 0; i <= 24; ++i) {
            const qreal t = i / 24.0 * M_PI;
            YExtensions::addPoint({media.x() + 150 + 80 * std::cos(t), media.y() + 120 + 50 * std::sin(t)}, path);
        }
        // The path is in page coordinates, while an ink annotation keeps its strokes relative to
        // its bounds. The bounds therefore come from the same path, and `addPagePaths` takes the
        // page coordinates.
        auto a = std::make_shared<PDFAnnotationInk>(ZVInkBoundsForPaths({path}));
        a->setColor(Qt::darkGreen);
        a->setBorder(PDFBorder(3, kPDFBorderStyleSolid));
        YExtensions::addPagePaths(*a, {path});
        return std::shared_ptr<PDFAnnotation>(a);
    };
    const auto line = [](const QRectF& media) {
        auto a = std::make_shared<PDFAnnotationLine>(QRectF(media.x() + 50, media.y() + 300, 200, 100));
        a->setColor(Qt::black);
        a->setBorder(PDFBorder(3, kPDFBorderStyleSolid));
        a->setStartPoint({0, 0});
        a->setEndPoint({200, 100});
        return std::shared_ptr<PDFAnnotation>(a);
    };
    const Case cases[] = {
        {"square, upright page", "text.pdf", 0, square},       {"square, page turned 90", "rotated.pdf", 1, square},
        {"circle, page turned 270", "rotated.pdf", 3, circle}, {"ink, page turned 180", "rotated.pdf", 2, ink},
        {"line, offset crop box", "boxes.pdf", 0, line},       {"ink, offset crop box turned 90", "boxes.pdf", 1, ink},
    };
    const qreal scale = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = PDFDocument::documentWithFile(zvtest::fixturePath(c.fixture));
        ASSERT_TRUE(document);
        const auto page = document->pageAtIndex(c.pageIndex);
        ASSERT_TRUE(page);
        const PDFDisplayBox box = kPDFDisplayBoxCropBox;
        // The media box is moved to (0, 0) before it is handed over, so the makers' offsets count
        // from there: the square gets the bounds (100, 150, 120, 60) on whichever page it is put.
        const auto annotation = c.make(page->boundsForBox(kPDFDisplayBoxMediaBox)
                                           .translated(-page->boundsForBox(kPDFDisplayBoxMediaBox).topLeft()));
        // Must be taken before the annotation is added: it is the common ground from which both
        // looks are measured.
        const QImage without = page->imageForBox(box, scale, true);
        page->addAnnotation(annotation);
        const QImage with = page->imageForBox(box, scale, true);
        ASSERT_FALSE(with.isNull());
        ASSERT_EQ(with.size(), without.size());
        const QRect fileLook = differingPixels(without, with);
        // Two empty boxes would agree, so the page must really show the annotation before the
        // comparison means anything.
        ASSERT_FALSE(fileLook.isEmpty());

        QImage drawn = without.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&drawn);
            painter.scale(scale, scale);
            EXPECT_TRUE(drawWithBox(*annotation, box, painter));
        }
        const QRect overlayLook = differingPixels(without.convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
        // Edges may differ by 2 pixels, about 1.3 points at this scale, since the two ways of
        // drawing need not soften edges alike. Only place and extent are compared, not colours.
        EXPECT_NEAR(overlayLook.left(), fileLook.left(), 2);
        EXPECT_NEAR(overlayLook.right(), fileLook.right(), 2);
        EXPECT_NEAR(overlayLook.top(), fileLook.top(), 2);
        EXPECT_NEAR(overlayLook.bottom(), fileLook.bottom(), 2);
    }
}
