/*
 * Checks that annotations made through `create` take their colours, widths, fonts and icons from
 * the user defaults, and that hit-testing, the editing state, copying and the clipboard keep to
 * each class's rules. Before each test the fixture points the shared defaults at a temporary
 * folder and registers the built-in values. A test then writes a key and creates an annotation, in
 * that order, since the setting has to be in place when the annotation is made.
 */
#include "annotations/ZVAnnotationClasses.h"
#include "document/ZVDefaults.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVAnnotationPasteboard.h"
#include "annotations/ZVAnnotationProperties.h"
#include "support/ZVColorDefaults.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include "TestSupport.h"

using namespace YExtensions;

namespace {

class ZVAnnotationClassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The standard defaults are one object for the whole process, so the folder is switched
        // first and what the tests write goes to the temporary one.
        defaults().setStorageFolder(dir.path());
        ZVDefaults::registerDefaults();
    }
    static UserDefaults& defaults() { return UserDefaults::standard(); }
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/annclasses-XXXXXX"};
};

TEST_F(ZVAnnotationClassesTest, LinesTakeArrowsWidthAndPointsFromTheSettings)
{
    struct Row {
        int arrowType;
        PDFLineStyle start, end;
    };
    // 1 puts an arrow on both ends, 2 on the end point and 3 on the start point. 4 lies past these
    // and is expected to give a plain line, as 0 does.
    const Row rows[] = {{0, kPDFLineStyleNone, kPDFLineStyleNone},
                        {1, kPDFLineStyleOpenArrow, kPDFLineStyleOpenArrow},
                        {2, kPDFLineStyleNone, kPDFLineStyleOpenArrow},
                        {3, kPDFLineStyleOpenArrow, kPDFLineStyleNone},
                        {4, kPDFLineStyleNone, kPDFLineStyleNone}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arrowType);
        defaults().setValue(ZVAnnLineArrowTypeKey, row.arrowType);
        const auto line = ZVAnnotationLine::create(QRectF(10, 20, 30, 40));
        EXPECT_EQ(line->startLineStyle(), row.start);
        EXPECT_EQ(line->endLineStyle(), row.end);
        EXPECT_EQ(line->startPoint(), QPointF(0, 0));
        // Points are relative to the origin of the bounds: a rectangle at (10, 20) of size 30 by
        // 40 ends at (30, 40), not at (40, 60).
        EXPECT_EQ(line->endPoint(), QPointF(30, 40));
    }
    defaults().setValue(ZVAnnLineLineWidthKey, 2.7);
    // A line type stored with a fraction must still end up as a border style, whereas the width
    // keeps its fraction.
    defaults().setValue(ZVAnnLineLineTypeKey, 1.9);
    setColor(defaults(), Qt::green, ZVAnnLineColorKey);
    auto line = ZVAnnotationLine::create(QRectF(0, 0, 5, 5));
    ASSERT_TRUE(line->border());
    EXPECT_NEAR(line->border()->lineWidth(), 2.7, 1e-6);
    EXPECT_EQ(line->border()->style(), kPDFBorderStyleDashed);
    EXPECT_EQ(line->color(), QColor(Qt::green));
    // For a line a width of 0 means no border object at all. The square in the next test differs:
    // it keeps a border whose width is 0.
    defaults().setValue(ZVAnnLineLineWidthKey, 0);
    EXPECT_FALSE(ZVAnnotationLine::create(QRectF(0, 0, 5, 5))->border());
}

TEST_F(ZVAnnotationClassesTest, ShapesInkFreeTextAndNotesTakeTheirSettings)
{
    // Registered defaults: a red outline 3 wide and no fill.
    const auto circle = ZVAnnotationCircle::create(QRectF(0, 0, 10, 10));
    EXPECT_FALSE(circle->interiorColor().isValid());
    ASSERT_TRUE(circle->border());
    EXPECT_EQ(circle->border()->lineWidth(), 3);
    EXPECT_EQ(circle->color(), colorForKey(defaults(), ZVAnnCircleColorKey));

    setColor(defaults(), Qt::yellow, ZVAnnSquareInteriorColorKey);
    defaults().setValue(ZVAnnSquareLineWidthKey, 0);
    const auto square = ZVAnnotationSquare::create(QRectF(0, 0, 10, 10));
    EXPECT_EQ(square->interiorColor(), QColor(Qt::yellow));
    ASSERT_TRUE(square->border()) << "a shape keeps a border of width 0";
    EXPECT_EQ(square->border()->lineWidth(), 0);

    const auto ink = ZVAnnotationInk::create(QRectF(0, 0, 10, 10));
    ASSERT_TRUE(ink->border());
    EXPECT_EQ(ink->border()->lineWidth(), 3);
    EXPECT_TRUE(ink->paths().isEmpty());
    // Ink follows the line's rule, not the shapes' one: a width that is not positive leaves it
    // without a border.
    defaults().setValue(ZVAnnInkLineWidthKey, -2);
    EXPECT_FALSE(ZVAnnotationInk::create(QRectF(0, 0, 10, 10))->border());

    defaults().setValue(ZVAnnFreeTextFontNameKey, "Courier");
    defaults().setValue(ZVAnnFreeTextFontSizeKey, 20);
    const auto freeText = ZVAnnotationFreeText::create(QRectF(0, 0, 100, 20));
    EXPECT_EQ(freeText->font().family(), "Courier");
    EXPECT_EQ(freeText->font().pointSizeF(), 20);
    EXPECT_EQ(freeText->fontColor(), colorForKey(defaults(), ZVAnnFreeTextColorKey));
    // The colour setting goes to the letters, so the annotation's own colour is expected to be
    // fully transparent.
    EXPECT_EQ(freeText->color().alpha(), 0);
    EXPECT_FALSE(freeText->border());
    defaults().removeValue(ZVAnnFreeTextFontNameKey);
    defaults().setValue(ZVAnnFreeTextFontNameKey, "");
    EXPECT_GT(ZVAnnotationFreeText::create(QRectF())->font().pointSizeF(), 0);

    defaults().setValue(ZVAnnTextIconTypeKey, int(kPDFTextAnnotationIconHelp));
    const auto note = ZVAnnotationText::create(QRectF(100, 200, 0, 0));
    // An entirely empty rectangle grows to 24 by 24 at the same origin. The last check shows that
    // one side above zero is enough for the rectangle to be kept as given, even with a width of 0.
    EXPECT_EQ(note->bounds(), QRectF(100, 200, 24, 24));
    EXPECT_EQ(note->iconType(), kPDFTextAnnotationIconHelp);
    EXPECT_EQ(ZVAnnotationText::create(QRectF(0, 0, 0, 5))->bounds(), QRectF(0, 0, 0, 5));
}

TEST_F(ZVAnnotationClassesTest, NotesAreHitAroundTheirBoundsAndTrackEditing)
{
    const auto note = ZVAnnotationText::create(QRectF(100, 200, 24, 24));
    // The hit area reaches 2 points past each side: 100 - 2 = 98, 200 - 2 = 198 and 24 + 4 = 28.
    // So x = 99 hits and x = 97 misses.
    EXPECT_EQ(enclosedBounds(*note), QRectF(98, 198, 28, 28));
    EXPECT_TRUE(hitTest(*note, {99, 199}));
    EXPECT_FALSE(hitTest(*note, {97, 199}));

    const auto freeText = std::make_shared<ZVAnnotationFreeText>(QRectF(0, 0, 10, 10));
    EXPECT_FALSE(isEditing(*freeText));
    setIsEditing(*freeText, true);
    EXPECT_TRUE(isEditing(*freeText));
    setIsEditing(*freeText, false);
    EXPECT_FALSE(isEditing(*freeText));

    const auto line = std::make_shared<ZVAnnotationLine>();
    // A line has no editing state: the call is accepted and changes nothing.
    setIsEditing(*line, true);
    EXPECT_FALSE(isEditing(*line));

    // Editing is switched on before the copy is made, so that the copy's false further down shows
    // the state is not carried over.
    setIsEditing(*note, true);
    note->setContents("text");
    note->setColor(Qt::cyan);
    note->setIconType(kPDFTextAnnotationIconKey);
    const auto copy = note->copy();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, note);
    EXPECT_EQ(copy->bounds(), note->bounds());
    EXPECT_EQ(copy->contents(), "text");
    EXPECT_EQ(copy->color(), QColor(Qt::cyan));
    // The icon is not copied either: the copy has the icon of a newly made note, not the key icon
    // set above.
    EXPECT_EQ(copy->iconType(), ZVAnnotationText().iconType());
    EXPECT_FALSE(copy->isEditing());
    EXPECT_FALSE(copy->page());
}

TEST_F(ZVAnnotationClassesTest, PasteMakesTheProgramsClasses)
{
    const std::vector<std::shared_ptr<PDFAnnotation>> kinds = {
        ZVAnnotationInk::create(QRectF(0, 0, 9, 9)),      ZVAnnotationLine::create(QRectF(0, 0, 9, 9)),
        ZVAnnotationCircle::create(QRectF(0, 0, 9, 9)),   ZVAnnotationSquare::create(QRectF(0, 0, 9, 9)),
        ZVAnnotationFreeText::create(QRectF(0, 0, 9, 9)), ZVAnnotationText::create(QRectF(0, 0, 9, 9))};
    for (const auto& original : kinds) {
        SCOPED_TRACE(original->type().toStdString());
        setIsEditing(*original, true);
        // The clipboard takes ownership of the mime data in setMimeData, so it is allocated with
        // new and not deleted here.
        auto* mime = new QMimeData;
        ASSERT_TRUE(writeToMimeData(*original, *mime));
        QGuiApplication::clipboard()->setMimeData(mime);
        const auto pasted = readFromMimeData(*QGuiApplication::clipboard()->mimeData(), ZVAnnotationForPasteboardType);
        ASSERT_TRUE(pasted);
        // typeid on the dereferenced pointers compares the dynamic classes, so a plain base-class
        // annotation with the right type string would not pass.
        EXPECT_EQ(typeid(*pasted), typeid(*original));
        EXPECT_EQ(pasted->type(), original->type());
        EXPECT_EQ(pasted->bounds(), original->bounds());
        EXPECT_FALSE(isEditing(*pasted));
        const auto cloned = clone(*original);
        EXPECT_EQ(typeid(*cloned), typeid(*original));
        EXPECT_FALSE(isEditing(*cloned));
    }
    EXPECT_FALSE(ZVAnnotationForPasteboardType("text/plain"));
    EXPECT_TRUE(pasteboardType(ZVAnnotationStamp()).isEmpty());
}

} // namespace
