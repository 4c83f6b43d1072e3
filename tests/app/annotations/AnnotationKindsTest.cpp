/*
 * Exercises the free functions that decide how an annotation behaves by its kind: predicates, hit
 * tests, resize handles, border setters, undo keys, author stamping and icons. Most subjects come
 * from makeKind, so the string given to it picks the class under test. Predicates and hit tests
 * are tables walked row by row, with SCOPED_TRACE naming the row that fails. Two tests touch
 * shared state: the author test points the standard UserDefaults at a temporary folder before it
 * reads or stores a name, and the icon test unregisters the extra image it adds.
 */
#include "annotations/ZVAnnotationKinds.h"
#include "graphics/ZVNamedImages.h"
#include "annotations/ZVSettingsKeys.h"
#include "graphics/ZVTypeIconImages.h"

#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotations.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"

using namespace YExtensions;

namespace {

// The three text markup kinds share one class and differ only in the markup constant, so their
// type string comes back from that constant and not from the argument.
std::shared_ptr<PDFAnnotation> makeKind(const QString& type, const QRectF& bounds = QRectF(0, 0, 100, 50))
{
    if (type == "Highlight")
        return std::make_shared<PDFAnnotationMarkup>(bounds, kPDFMarkupTypeHighlight);
    if (type == "Underline")
        return std::make_shared<PDFAnnotationMarkup>(bounds, kPDFMarkupTypeUnderline);
    if (type == "StrikeOut")
        return std::make_shared<PDFAnnotationMarkup>(bounds, kPDFMarkupTypeStrikeOut);
    if (type == "Ink")
        return std::make_shared<PDFAnnotationInk>(bounds);
    if (type == "Line")
        return std::make_shared<PDFAnnotationLine>(bounds);
    if (type == "Circle")
        return std::make_shared<PDFAnnotationCircle>(bounds);
    if (type == "Square")
        return std::make_shared<PDFAnnotationSquare>(bounds);
    if (type == "FreeText")
        return std::make_shared<PDFAnnotationFreeText>(bounds);
    if (type == "Text")
        return std::make_shared<PDFAnnotationText>(bounds);
    if (type == "Stamp")
        return std::make_shared<PDFAnnotationStamp>(bounds);
    // Kinds without a branch above, such as Link, Popup and Widget, keep their type string on the
    // base class. A misspelt kind lands here too and raises no error.
    return std::make_shared<PDFAnnotation>(type, bounds);
}

// The expected answers for one kind. The rows fill these fields by position and all eight flags
// are bool, so a field inserted or moved here without changing the rows still compiles but checks
// the wrong predicate.
struct PredicateRow {
    const char* type;
    bool markup, resizable, movable, editable, literal, border, valid, overlay;
};

TEST(AnnotationKinds, PredicatesFollowTheKind)
{
    // Some rows separate predicates that otherwise agree. Widget is valid yet stays off the
    // overlay, Ink and Text can be moved but not resized, and Text and FreeText are the only kinds
    // that are both editable and literal.
    const PredicateRow rows[] = {
        // type        markup resize move  edit   literal border valid  overlay
        {"Highlight", true, false, false, false, true, false, true, false},
        {"Underline", true, false, false, false, true, false, true, false},
        {"StrikeOut", true, false, false, false, true, false, true, false},
        {"Ink", false, false, true, false, false, true, true, true},
        {"Line", false, true, true, false, false, true, true, true},
        {"Circle", false, true, true, false, false, true, true, true},
        {"Square", false, true, true, false, false, true, true, true},
        {"FreeText", false, true, true, true, true, true, true, true},
        {"Text", false, false, true, true, true, true, true, true},
        {"Stamp", false, true, true, false, false, true, true, true},
        {"Link", false, true, true, false, false, true, false, false},
        {"Popup", false, true, true, false, false, true, false, false},
        {"Widget", false, true, true, false, false, true, true, false},
    };
    for (const PredicateRow& row : rows) {
        SCOPED_TRACE(row.type);
        const auto a = makeKind(row.type);
        // Confirms that makeKind built the kind the row names, so a wrong branch there is not
        // mistaken for a wrong predicate.
        EXPECT_EQ(a->type(), row.type);
        EXPECT_EQ(isMarkup(*a), row.markup);
        EXPECT_EQ(isResizable(*a), row.resizable);
        EXPECT_EQ(isMovable(*a), row.movable);
        EXPECT_EQ(isEditable(*a), row.editable);
        EXPECT_EQ(isLiteral(*a), row.literal);
        EXPECT_EQ(hasBorder(*a), row.border);
        EXPECT_EQ(isValid(*a), row.valid);
        EXPECT_EQ(shouldDisplayOnOverlay(*a), row.overlay);
        // Expected for every kind, because nothing here has started an edit; that is why it has no
        // column in the table.
        EXPECT_FALSE(isEditing(*a));
    }
    // An ink annotation is never resizable, whatever type string it answers.
    EXPECT_FALSE(isResizable(PDFAnnotationInk()));
}

// The annotation is held as a factory, so each row gets a fresh one and the line rows can choose
// their own border width.
struct HitRow {
    const char* what;
    std::function<std::shared_ptr<PDFAnnotation>()> make;
    QPointF point;
    bool hit;
};

// A line along y = 0 from x 0 to 100. Between its ends the y of a point is therefore its distance
// from the line, which lets the rows state distances directly.
std::shared_ptr<PDFAnnotation> horizontalLine(qreal width)
{
    auto line = std::make_shared<PDFAnnotationLine>(QRectF(0, 0, 100, 0));
    line->setStartPoint({0, 0});
    line->setEndPoint({100, 0});
    line->setBorder(PDFBorder(width, kPDFBorderStyleSolid));
    return line;
}

TEST(AnnotationKinds, HitTests)
{
    // An ellipse centred on (50, 25) with half-axes 50 and 25. For (99, 25) the sum is (49/50)² =
    // 0.96, below 1 and a hit; for (95, 45) it is 0.81 + 0.64 = 1.45, a miss although the point is
    // inside the bounds.
    auto circle = [] { return makeKind("Circle", QRectF(0, 0, 100, 50)); };
    // Covers 10 to 30 on both axes. The lower-left corner counts as inside and the upper-right
    // does not, so two squares sharing an edge do not both claim a point on it.
    auto square = [] { return makeKind("Square", QRectF(10, 10, 20, 20)); };
    // The line rows pin the reach on both sides of its limit. At width 1 a point 3.9 away hits and
    // one 4.0 away misses, while at width 20 the limit lies between 9.9 and 10.1, in keeping with
    // half the width.
    const HitRow rows[] = {
        {"circle centre", circle, {50, 25}, true},
        {"circle near right edge", circle, {99, 25}, true},
        {"circle corner inside bounds, outside ellipse", circle, {95, 45}, false},
        {"flat circle never hit", [] { return makeKind("Circle", QRectF(0, 0, 100, 0)); }, {50, 0}, false},
        {"square lower-left corner is inside", square, {10, 10}, true},
        {"square upper-right corner is outside", square, {30, 30}, false},
        {"square outside", square, {5, 15}, false},
        {"line 3.9 beside", [] { return horizontalLine(1); }, {50, 3.9}, true},
        {"line 4.0 beside", [] { return horizontalLine(1); }, {50, 4.0}, false},
        {"wide line 9.9 beside", [] { return horizontalLine(20); }, {50, 9.9}, true},
        {"wide line 10.1 beside", [] { return horizontalLine(20); }, {50, 10.1}, false},
        {"highlight by bounds", [] { return makeKind("Highlight", QRectF(0, 0, 10, 10)); }, {5, 5}, true},
    };
    for (const HitRow& row : rows) {
        SCOPED_TRACE(row.what);
        // The temporary shared pointer lives until the end of the full expression, so the
        // reference passed to hitTest stays valid during the call.
        EXPECT_EQ(hitTest(*row.make(), row.point), row.hit);
    }
}

TEST(AnnotationKinds, DisplayRectsAndResizeHandles)
{
    // A thin flat line: d = 2, so grown by 2 left and right, and by 4 above and below because it
    // is less than 3d high.
    const auto line = horizontalLine(1);
    EXPECT_EQ(displayRect(*line), QRectF(-2, -4, 104, 8));
    const auto square = makeKind("Square", QRectF(0, 0, 100, 50));
    EXPECT_EQ(displayRect(*square), square->bounds());

    // At scale 2 the handles are 4 page points wide (2 each side of a corner).
    EXPECT_EQ(resizeHandleForPoint(*square, {0, 0}, 2.0), ZVResizeHandleMinX | ZVResizeHandleMinY);
    EXPECT_EQ(resizeHandleForPoint(*square, {100, 50}, 2.0), ZVResizeHandleMaxX | ZVResizeHandleMaxY);
    // The point is 1.9 from the left edge and 50 - 48.1 = 1.9 from the top, inside the 2-point
    // reach on both axes. The next point, (3, 3), is 3 away from the nearest edges and misses.
    EXPECT_EQ(resizeHandleForPoint(*square, {1.9, 48.1}, 2.0), ZVResizeHandleMinX | ZVResizeHandleMaxY);
    EXPECT_EQ(resizeHandleForPoint(*square, {3, 3}, 2.0), ZVResizeHandleNone);
    // A corner alone is not enough: a Text annotation is not resizable and so offers no handle. A
    // scale of 0 on the next line must also give none, as no handle size in page points can be
    // derived from it.
    EXPECT_EQ(resizeHandleForPoint(*makeKind("Text"), {0, 0}, 1.0), ZVResizeHandleNone);
    EXPECT_EQ(resizeHandleForPoint(*square, {0, 0}, 0.0), ZVResizeHandleNone);

    // A line is gripped by its ends, so the answer is one X flag without a Y flag, and the middle
    // of the line gives none.
    EXPECT_EQ(resizeHandleForPoint(*line, {1, 1}, 1.0), ZVResizeHandleMinX);
    EXPECT_EQ(resizeHandleForPoint(*line, {99, -1}, 1.0), ZVResizeHandleMaxX);
    EXPECT_EQ(resizeHandleForPoint(*line, {50, 0}, 1.0), ZVResizeHandleNone);
}

TEST(AnnotationKinds, BorderSetters)
{
    auto square = makeKind("Square");
    // A new square has no border. Width 0, style 0 and an empty dash pattern must each leave it
    // so, since creating a border for a neutral value would change the annotation.
    setBorderLineWidth(*square, 0);
    EXPECT_FALSE(square->border());
    setBorderStyle(*square, 0);
    EXPECT_FALSE(square->border()) << "style 0 on no border stays without one";
    setBorderDashPattern(*square, {});
    EXPECT_FALSE(square->border());
    // A pattern with content does create a border. Width and style are then set one after the
    // other on that border, and the final checks prove that neither setter discards what the
    // earlier ones stored.
    setBorderDashPattern(*square, {3, 2});
    ASSERT_TRUE(square->border());
    setBorderLineWidth(*square, 5);
    setBorderStyle(*square, kPDFBorderStyleDashed);
    EXPECT_EQ(borderLineWidth(*square), 5);
    EXPECT_EQ(borderStyle(*square), kPDFBorderStyleDashed);
    EXPECT_EQ(borderDashPattern(*square), (QList<qreal>{3, 2}));

    // Markup kinds take no border, so the setter is ignored and the width reads back as 0 instead
    // of 4.
    auto highlight = makeKind("Highlight");
    setBorderLineWidth(*highlight, 4);
    EXPECT_FALSE(highlight->border());
    EXPECT_EQ(borderLineWidth(*highlight), 0);
}

TEST(AnnotationKinds, UndoKeysPerType)
{
    // List equality depends on order, so the common keys must come first and the keys of the kind
    // must follow in the order given below.
    const QStringList common = {"bounds", "contents", "color", "border", "modificationDate", "userName"};
    EXPECT_EQ(keysForValuesToObserveForUndo("Text"), common);
    EXPECT_EQ(keysForValuesToObserveForUndo("Highlight"), common);
    const QStringList line = common + QStringList{"startLineStyle", "endLineStyle",     "startPoint",
                                                  "endPoint",       "border.lineWidth", "border.style"};
    const QStringList shape = common + QStringList{"interiorColor", "border.lineWidth", "border.style"};
    const QStringList freeText = common + QStringList{"font", "fontColor", "alignment"};
    EXPECT_EQ(keysForValuesToObserveForUndo("Line"), line);
    EXPECT_EQ(keysForValuesToObserveForUndo("Square"), shape);
    EXPECT_EQ(keysForValuesToObserveForUndo("FreeText"), freeText);
    // An empty list here means that not even the common keys are observed for these kinds.
    EXPECT_TRUE(keysForValuesToObserveForUndo("Stamp").isEmpty());
    EXPECT_TRUE(keysForValuesToObserveForUndo("Link").isEmpty());
    // Every key path listed must be one the annotation can answer, or undo would watch nothing.
    for (const char* type : {"Line", "Circle", "FreeText", "Ink", "Highlight"}) {
        const auto a = makeKind(type);
        // Without a border the key paths that start with "border." would have nothing to read
        // from.
        a->setBorder(PDFBorder(1, kPDFBorderStyleSolid));
        for (const QString& key : keysForValuesToObserveForUndo(*a)) {
            // This test gives these five keys no value, so an invalid answer for them would not
            // show that the key is unknown. The remaining keys must answer with a valid value.
            if (key != "contents" && key != "modificationDate" && key != "userName" && key != "interiorColor"
                && key != "color") {
                EXPECT_TRUE(a->valueForKeyPath(key).isValid()) << type << " " << key.toStdString();
            }
        }
    }
}

TEST(AnnotationKinds, AuthorStampAndPlace)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/kinds-XXXXXX");
    // Has to come before the first registerUserName, which expects that no name is stored.
    UserDefaults::standard().setStorageFolder(dir.path());
    auto note = makeKind("Text");
    note->setUserName("before");
    registerUserName(*note);
    EXPECT_EQ(note->userName(), "before") << "no stored name leaves the author";
    EXPECT_TRUE(note->modificationDate().isValid());
    UserDefaults::standard().setValue(ZVUserNameKey, "Ada");
    registerUserName(*note);
    EXPECT_EQ(note->userName(), "Ada");

    // Off any page the index is -1 and there is no destination, so callers must test for both.
    EXPECT_EQ(pageIndex(*note), -1);
    EXPECT_FALSE(destination(*note));
    // The note goes on the last of three pages, so the expected index 2 cannot be confused with a
    // default of 0 or -1.
    auto doc = std::make_shared<PDFDocument>();
    for (int i = 0; i < 3; ++i)
        doc->insertPage(std::make_shared<PDFPage>(), i);
    auto page = doc->pageAtIndex(2);
    note->setBounds(QRectF(10, 20, 30, 40));
    page->addAnnotation(note);
    page->addAnnotation(makeKind("Link"));
    page->addAnnotation(makeKind("Popup"));
    page->addAnnotation(makeKind("Highlight"));
    EXPECT_EQ(pageIndex(*note), 2);
    const auto dest = destination(*note);
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->page(), page);
    // The destination is the upper-left corner of the bounds: x is 10 and y is 20 + 40 = 60, as y
    // grows upwards.
    EXPECT_EQ(dest->point(), QPointF(10, 60));
    // Link and Popup are filtered out, and the two that remain keep the order in which they were
    // added.
    const auto valid = validAnnotations(*page);
    ASSERT_EQ(valid.size(), 2u);
    EXPECT_EQ(valid[0], note);
    EXPECT_EQ(valid[1]->type(), "Highlight");
}

TEST(AnnotationKinds, TypeIconsComeFromTheNamedImages)
{
    ZVRegisterTypeIconImages();
    EXPECT_FALSE(iconForType("Ink").isNull());
    EXPECT_FALSE(typeIcon(*makeKind("Text"), 2.0).isNull());
    EXPECT_TRUE(iconForType("NoSuchKind").isNull());
    // A missing icon is looked up again: registered later, it is found.
    ZVNamedImages::registerImage("Ann_Later_18pt", ZVNamedImages::imageNamed("Ann_Ink_18pt"));
    // The kind is the part of the image name between "Ann_" and "_18pt". The lookup for
    // "NoSuchKind" shows that an unknown name gives a null image.
    EXPECT_FALSE(iconForType("Later").isNull());
    ZVNamedImages::unregisterImage("Ann_Later_18pt");
}

} // namespace
