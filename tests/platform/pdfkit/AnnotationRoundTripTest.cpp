// Every kind with every property: made in memory, saved, reopened through the layer.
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

#include <gtest/gtest.h>

#include <functional>

using namespace annottest;

namespace {

// Fixed, in UTC and in whole seconds, which is as fine as a PDF date goes.
const QDateTime kDate(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);

// Fills in the properties that every kind shares, so that the common keys in roundTrip have
// something other than defaults to compare.
void common(PDFAnnotation* a, const QString& contents)
{
    a->setContents(contents);
    a->setUserName(QStringLiteral("Ada Lovelace"));
    a->setModificationDate(kDate);
}

// One annotation to send through a file. make is a function because each case runs twice, on an
// upright and on a rotated page, and each run needs an object of its own. It also means that no
// annotation or font is built while the tests are being registered.
struct Case {
    const char* name;
    std::function<std::shared_ptr<PDFAnnotation>()> make;
    QStringList keys; // compared through valueForKeyPath besides the common ones
};

// Joins the points with straight segments. The first point must be a move: a path that began with
// lineTo would start at (0, 0) and gain a segment nobody asked for.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    bool first = true;
    for (QPointF pt : points) {
        first ? p.moveTo(pt) : p.lineTo(pt);
        first = false;
    }
    return p;
}

// The table behind both parameterised tests. A new kind needs a unique name, a make function, and
// the keys for properties beyond the common ones; a property not named in either list is not
// compared.
std::vector<Case> cases()
{
    return {
        {"SquareDashedWithFill",
         [] {
             auto a = std::make_shared<PDFAnnotationSquare>(QRectF(100, 200, 120, 80));
             a->setColor(QColor(255, 0, 0));
             a->setInteriorColor(QColor(0, 128, 255));
             a->setBorder(PDFBorder(3, kPDFBorderStyleDashed, {4, 2}));
             // The one case that turns printing off; the others compare shouldPrint at its
             // default.
             a->setShouldPrint(false);
             common(a.get(), QStringLiteral("A square"));
             return a;
         },
         {"interiorColor", "shouldPrint"}},
        {"CircleSolidUnfilled",
         [] {
             // No interior colour is set, yet interiorColor is among the keys: a circle without a
             // fill must not come back with one.
             auto a = std::make_shared<PDFAnnotationCircle>(QRectF(300, 400, 50, 90));
             a->setColor(QColor(0, 160, 0));
             a->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
             // The check mark lies outside Latin-1, so text squeezed into one byte per character
             // would not survive.
             common(a.get(), QStringLiteral("Ünïcödé ✓ circle"));
             return a;
         },
         {"interiorColor", "shouldPrint"}},
        {"LineWithEndings",
         [] {
             auto a = std::make_shared<PDFAnnotationLine>(QRectF(50, 500, 200, 100));
             a->setStartPoint(QPointF(20, 20));
             a->setEndPoint(QPointF(180, 80));
             a->setStartLineStyle(kPDFLineStyleOpenArrow);
             a->setEndLineStyle(kPDFLineStyleDiamond);
             a->setColor(QColor(0, 0, 255));
             a->setBorder(PDFBorder(2, kPDFBorderStyleDashed, {3, 3}));
             // A null text. sameValue tells a missing value from an empty string, so the reopened
             // line has to report its contents in the same form as the original.
             common(a.get(), QString());
             return a;
         },
         {"startPoint", "endPoint", "startLineStyle", "endLineStyle"}},
        {"LineClosedArrowAndCircle",
         [] {
             auto a = std::make_shared<PDFAnnotationLine>(QRectF(50, 300, 200, 100));
             // Runs from upper right to lower left, against the direction of the line before, so
             // swapped end points or endings would show up.
             a->setStartPoint(QPointF(180, 80));
             a->setEndPoint(QPointF(20, 20));
             a->setStartLineStyle(kPDFLineStyleCircle);
             a->setEndLineStyle(kPDFLineStyleClosedArrow);
             a->setColor(QColor(20, 20, 20));
             a->setBorder(PDFBorder(1, kPDFBorderStyleSolid));
             common(a.get(), QStringLiteral("line"));
             return a;
         },
         {"startPoint", "endPoint", "startLineStyle", "endLineStyle"}},
        {"InkTwoStrokes",
         [] {
             auto a = std::make_shared<PDFAnnotationInk>(QRectF(60, 60, 200, 100));
             // The points are relative to the origin of the bounds. They stay 12 points clear of
             // every edge, x from 12 to 188 of 200 and y from 12 to 88 of 100, which leaves room
             // for the ink's width of 3.
             a->addBezierPath(polyline({{12, 12}, {40, 80}, {90, 30}}));
             a->addBezierPath(polyline({{100, 20}, {188, 88}}));
             a->setColor(QColor(128, 0, 128));
             a->setBorder(PDFBorder(3, kPDFBorderStyleSolid));
             common(a.get(), QStringLiteral("ink"));
             return a;
         },
         {"paths"}},
        {"FreeTextSerifCentred",
         [] {
             auto a = std::make_shared<PDFAnnotationFreeText>(QRectF(72, 600, 200, 60));
             // Only family and point size are compared for fonts, so these two are what the file
             // has to carry.
             QFont font(QStringLiteral("DejaVu Serif"));
             font.setPointSizeF(14);
             a->setFont(font);
             a->setFontColor(QColor(0, 0, 200));
             a->setAlignment(NSTextAlignmentCenter);
             a->setColor(QColor(255, 255, 200));
             common(a.get(), QStringLiteral("Free text in a serif face"));
             return a;
         },
         {"font", "fontColor", "alignment"}},
        {"FreeTextMonoRightClear",
         [] {
             auto a = std::make_shared<PDFAnnotationFreeText>(QRectF(300, 650, 150, 40));
             QFont font(QStringLiteral("Courier"));
             font.setPointSizeF(10);
             a->setFont(font);
             a->setFontColor(QColor(200, 0, 0));
             a->setAlignment(NSTextAlignmentRight);
             // Alpha is part of the colour comparison, so a clear background that came back opaque
             // would fail.
             a->setColor(QColor(Qt::transparent));
             a->setBorder(PDFBorder(1, kPDFBorderStyleSolid));
             common(a.get(), QStringLiteral("right"));
             return a;
         },
         {"font", "fontColor", "alignment"}},
        {"NoteHelpOpen",
         [] {
             auto a = std::make_shared<PDFAnnotationText>(QRectF(500, 700, 24, 24));
             a->setIconType(kPDFTextAnnotationIconHelp);
             a->setIsOpen(true);
             a->setColor(QColor(255, 220, 0));
             common(a.get(), QStringLiteral("A note"));
             return a;
         },
         {"iconType", "isOpen"}},
        {"NoteCommentClosed",
         [] {
             // isOpen is left at its default here and still compared, as the counterpart to the
             // open note above.
             auto a = std::make_shared<PDFAnnotationText>(QRectF(20, 20, 30, 30));
             a->setIconType(kPDFTextAnnotationIconComment);
             a->setColor(QColor(0, 200, 255));
             common(a.get(), QStringLiteral("Another"));
             return a;
         },
         {"iconType", "isOpen"}},
        {"StampApproved",
         [] {
             auto a = std::make_shared<PDFAnnotationStamp>(QRectF(350, 100, 150, 50));
             a->setName(QStringLiteral("Approved"));
             a->setColor(QColor(0, 128, 0));
             common(a.get(), QStringLiteral("stamp"));
             return a;
         },
         {"name"}},
    };
}

// Found by googletest through argument-dependent lookup; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class AnnotationRoundTrip : public ::testing::TestWithParam<Case> {};

// Sends one case through a file on a page with the given rotation and compares every key. The
// ASSERT macros return from this function only, which works because nothing in the callers follows
// it.
void roundTrip(const Case& c, int rotation)
{
    auto dir = pdftest::tempDir();
    auto doc = blankDocument();
    doc->pageAtIndex(0)->setRotation(rotation);
    auto original = c.make();
    doc->pageAtIndex(0)->addAnnotation(original);
    const QString path = dir->filePath(QStringLiteral("out.pdf"));
    auto reopened = saveAndReopen(doc, path);
    ASSERT_TRUE(reopened) << doc->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());

    const auto& annotations = reopened->pageAtIndex(0)->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    const auto& back = annotations.front();
    EXPECT_EQ(back->type(), original->type());
    // Stricter than type(): the reader must build the same C++ class, not merely an object that
    // reports the same subtype.
    EXPECT_EQ(typeid(*back), typeid(*original));
    EXPECT_EQ(back->page(), reopened->pageAtIndex(0));
    // Compared for every case; the case's own keys are added below.
    QStringList keys = {"bounds", "contents", "color", "border", "modificationDate", "userName", "shouldPrint"};
    keys += c.keys;
    for (const QString& key : keys) {
        // Both sides are read after the save, so should saving adjust a value of the original in
        // memory, the adjusted value is the one expected.
        const QVariant want = original->valueForKeyPath(key);
        const QVariant got = back->valueForKeyPath(key);
        EXPECT_TRUE(sameValue(want, got)) << key.toStdString() << ": wrote " << describe(want).toStdString()
                                          << ", read " << describe(got).toStdString();
    }
    EXPECT_TRUE(back->hasAppearanceStream());
}

TEST_P(AnnotationRoundTrip, EveryPropertySurvivesSaveAndReopen)
{
    roundTrip(GetParam(), 0);
}

// Page rotation changes how the page is shown, never where annotations are in page space.
TEST_P(AnnotationRoundTrip, EveryPropertySurvivesOnARotatedPage)
{
    // The expected bounds and points are the same as at rotation 0.
    roundTrip(GetParam(), 90);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, AnnotationRoundTrip, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Markup rectangles grow to hold the rounded ends MuPDF draws; the quadrilaterals stay where
// they were on the page.
TEST(AnnotationRoundTripMarkup, QuadrilateralsKeepTheirPlaceOnThePage)
{
    auto dir = pdftest::tempDir();
    auto doc = blankDocument();
    const QRectF bounds(100, 600, 300, 40);
    // Two lines of text: UL, UR, LL, LR each, relative to the bounds origin.
    const QList<QPointF> quads = {{0, 40}, {300, 40}, {0, 22}, {300, 22}, {0, 18}, {180, 18}, {0, 0}, {180, 0}};
    // The order matters: the reopened annotations are matched to these by index, so page order has
    // to survive as well.
    const PDFMarkupType types[] = {kPDFMarkupTypeHighlight, kPDFMarkupTypeUnderline, kPDFMarkupTypeStrikeOut};
    for (PDFMarkupType t : types) {
        auto a = std::make_shared<PDFAnnotationMarkup>(bounds, t);
        a->setQuadrilateralPoints(quads);
        a->setColor(QColor(255, 255, 0, 128));
        a->setContents(QStringLiteral("marked %1").arg(int(t)));
        doc->pageAtIndex(0)->addAnnotation(a);
    }
    auto reopened = saveAndReopen(doc, dir->filePath(QStringLiteral("m.pdf")));
    ASSERT_TRUE(reopened);
    const auto& back = reopened->pageAtIndex(0)->annotations();
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        auto* m = dynamic_cast<PDFAnnotationMarkup*>(back[i].get());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->markupType(), types[i]);
        EXPECT_EQ(m->contents(), QStringLiteral("marked %1").arg(int(types[i])));
        EXPECT_TRUE(sameValue(m->color(), QColor(255, 255, 0, 128))) << describe(m->color()).toStdString();
        // Containment and not equality, since the rectangle may have grown.
        EXPECT_TRUE(m->bounds().contains(bounds)) << describe(m->bounds()).toStdString();
        const auto points = m->quadrilateralPoints();
        ASSERT_EQ(points.size(), quads.size());
        // Points are relative to bounds that may have moved, so both sides are brought to page
        // space first. The first point is (0, 40) + (100, 600) = (100, 640); were the reopened
        // bounds to start at (95, 595), it would have to read (5, 45).
        for (qsizetype k = 0; k < quads.size(); ++k)
            EXPECT_TRUE(sameValue(points[k] + m->bounds().topLeft(), quads[k] + bounds.topLeft())) << k;
    }
}

// Curves are stored as the points of the flattened stroke: the shape stays within a fraction
// of a point.
TEST(AnnotationRoundTripInk, CurvedStrokesComeBackAlongTheSameLine)
{
    auto dir = pdftest::tempDir();
    auto doc = blankDocument();
    auto ink = std::make_shared<PDFAnnotationInk>(QRectF(100, 100, 200, 200));
    QPainterPath curve;
    curve.moveTo(10, 10);
    curve.cubicTo(60, 190, 140, 10, 190, 190);
    ink->addBezierPath(curve);
    ink->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    doc->pageAtIndex(0)->addAnnotation(ink);
    auto reopened = saveAndReopen(doc, dir->filePath(QStringLiteral("ink.pdf")));
    ASSERT_TRUE(reopened);
    auto* back = dynamic_cast<PDFAnnotationInk*>(reopened->pageAtIndex(0)->annotations().at(0).get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->paths().size(), 1);
    // Turns a point relative to the reopened bounds into one relative to the original's. If the
    // bounds came back starting at (98, 98) instead of (100, 100), the shift is (-2, -2), and a
    // point read as (12, 12) becomes (10, 10), the start of the curve.
    const QPointF shift = back->bounds().topLeft() - ink->bounds().topLeft();
    const QPolygonF points = back->paths().front().toSubpathPolygons().front();
    // A handful of points could all lie on the curve and still cut its bends short, so the stroke
    // must come back with more than eight.
    ASSERT_GT(points.size(), 8);
    for (QPointF p : points) {
        QPainterPathStroker stroker;
        // A stroke 0.5 wide reaches 0.25 to each side, so that is how far a point may stray from
        // the curve.
        stroker.setWidth(0.5);
        EXPECT_TRUE(stroker.createStroke(curve).contains(p + shift)) << p.x() << "," << p.y();
    }
}

} // namespace
