/*
 * Sends annotations through the clipboard and back to check what each kind keeps and what it
 * drops, then feeds the reader damaged data. The round trips write to a QMimeData, hand it to the
 * application's clipboard and read from what the clipboard returns, so they need a running
 * QGuiApplication. Damage is handled at two levels. A broken outer structure makes both
 * decodeProperties and readFromMimeData fail, while a bad value inside a sound structure is
 * treated as if its key were missing and an annotation is still produced.
 */
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVAnnotationPasteboard.h"
#include "annotations/ZVAnnotationProperties.h"

#include "pdfkit/core/PDFAnnotations.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborValue>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace YExtensions;

namespace {

// Puts the annotation on the real clipboard and reads it back as paste does.
std::shared_ptr<PDFAnnotation> throughClipboard(const PDFAnnotation& a)
{
    // Allocated without a matching delete because setMimeData hands ownership to the clipboard.
    auto* mime = new QMimeData;
    EXPECT_TRUE(writeToMimeData(a, *mime));
    QGuiApplication::clipboard()->setMimeData(mime);
    // This pointer belongs to the clipboard and is good only until its contents change, so it is
    // read at once and not kept.
    const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(pasted && canReadAnnotation(*pasted));
    // The helper returns a value, so it cannot use the ASSERT macros. It returns null on failure
    // and leaves each caller to stop with its own ASSERT_TRUE.
    return pasted ? readFromMimeData(*pasted, {}) : nullptr;
}

const QColor kRed = QColor::fromRgbF(1, 0, 0, 1);

TEST(AnnotationPasteboard, EveryKindSurvivesCopyAndPaste)
{
    PDFAnnotationSquare square(QRectF(10, 20, 30, 40));
    square.setColor(kRed);
    // Half transparent, so a record that lost the alpha channel would fail the comparison below.
    square.setInteriorColor(QColor::fromRgbF(1, 0, 0, 0.5));
    square.setBorder(PDFBorder(2.5, kPDFBorderStyleDashed, {4, 2}));
    square.setContents("boxed");
    auto s = std::dynamic_pointer_cast<PDFAnnotationSquare>(throughClipboard(square));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bounds(), square.bounds());
    EXPECT_EQ(s->contents(), "boxed");
    EXPECT_EQ(s->color(), kRed);
    EXPECT_EQ(s->interiorColor(), square.interiorColor());
    ASSERT_TRUE(s->border());
    EXPECT_EQ(*s->border(), *square.border());
    // A pasted annotation belongs to no page until the caller adds it to one.
    EXPECT_FALSE(s->page());
    // Copying also puts the contents on the clipboard as plain text, beside the annotation's own
    // format.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "boxed");

    PDFAnnotationCircle circle(QRectF(0, 0, 50, 20));
    // A border of width 0 is not the same as no border: it must come back as an existing border
    // whose width is 0.
    circle.setBorder(PDFBorder(0, kPDFBorderStyleSolid));
    auto c = std::dynamic_pointer_cast<PDFAnnotationCircle>(throughClipboard(circle));
    ASSERT_TRUE(c && c->border());
    EXPECT_EQ(c->border()->lineWidth(), 0);
    // No interior colour was set, so it has to come back as an invalid colour and not as a default
    // such as black.
    EXPECT_FALSE(c->interiorColor().isValid());

    PDFAnnotationLine line(QRectF(5, 5, 100, 50));
    // The fractional coordinate would expose rounding, and the different styles at the two ends
    // would expose a swap.
    line.setStartPoint({1.5, 2});
    line.setEndPoint({100, 50});
    line.setStartLineStyle(kPDFLineStyleCircle);
    line.setEndLineStyle(kPDFLineStyleOpenArrow);
    line.setBorder(PDFBorder(3, kPDFBorderStyleSolid));
    auto l = std::dynamic_pointer_cast<PDFAnnotationLine>(throughClipboard(line));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->startPoint(), QPointF(1.5, 2));
    EXPECT_EQ(l->endPoint(), QPointF(100, 50));
    EXPECT_EQ(l->startLineStyle(), kPDFLineStyleCircle);
    EXPECT_EQ(l->endLineStyle(), kPDFLineStyleOpenArrow);

    PDFAnnotationFreeText freeText(QRectF(0, 0, 100, 20));
    QFont font("Courier");
    font.setPointSizeF(17);
    freeText.setFont(font);
    freeText.setFontColor(Qt::blue);
    freeText.setAlignment(NSTextAlignmentCenter);
    // Set on purpose so that the missing border after the paste shows it was dropped, and not that
    // there was none to carry.
    freeText.setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    auto f = std::dynamic_pointer_cast<PDFAnnotationFreeText>(throughClipboard(freeText));
    ASSERT_TRUE(f);
    // QFont reports the family that was asked for, so this holds even where Courier is not
    // installed.
    EXPECT_EQ(f->font().family(), "Courier");
    EXPECT_EQ(f->font().pointSizeF(), 17);
    EXPECT_EQ(f->fontColor(), QColor(Qt::blue));
    EXPECT_EQ(f->alignment(), NSTextAlignmentCenter);
    EXPECT_FALSE(f->border()) << "free text is pasted without a border";

    PDFAnnotationInk ink(QRectF(0, 0, 60, 60));
    // The first stroke holds a move, a line and a curve, so each kind of path element makes the
    // round trip.
    QPainterPath first(QPointF(1, 1));
    first.lineTo(10, 10);
    first.cubicTo(20, 20, 30, 10, 40, 40);
    QPainterPath second(QPointF(50, 50));
    second.lineTo(55, 55);
    ink.setPaths({first, second, second});
    auto i = std::dynamic_pointer_cast<PDFAnnotationInk>(throughClipboard(ink));
    ASSERT_TRUE(i);
    ASSERT_EQ(i->paths().size(), 1) << "only the first stroke is carried";
    EXPECT_EQ(i->paths().first(), first);
    // An ink annotation without strokes must still paste, and must give an empty list instead of
    // one empty path.
    auto empty = std::dynamic_pointer_cast<PDFAnnotationInk>(throughClipboard(PDFAnnotationInk(QRectF(0, 0, 5, 5))));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->paths().isEmpty());

    PDFAnnotationText note(QRectF(100, 200, 24, 24));
    note.setIconType(kPDFTextAnnotationIconKey);
    note.setContents("remember");
    note.setUserName("Ada");
    auto n = std::dynamic_pointer_cast<PDFAnnotationText>(throughClipboard(note));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->contents(), "remember");
    EXPECT_EQ(n->iconType(), PDFAnnotationText().iconType()) << "the icon is not carried";
    // The author is left out of the record as well: "Ada" was set above but does not arrive.
    EXPECT_TRUE(n->userName().isEmpty());

    // A pasted markup keeps its kind and the text it covers, so it can still be selected.
    PDFAnnotationMarkup strike(QRectF(0, 0, 80, 12), kPDFMarkupTypeStrikeOut);
    // Four points describe one quadrilateral, here in the order upper left, upper right, lower
    // left, lower right of the 80 by 12 box.
    strike.setQuadrilateralPoints({{0, 12}, {80, 12}, {0, 0}, {80, 0}});
    auto m = std::dynamic_pointer_cast<PDFAnnotationMarkup>(throughClipboard(strike));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type(), "StrikeOut");
    EXPECT_EQ(m->quadrilateralPoints(), strike.quadrilateralPoints());
}

TEST(AnnotationPasteboard, KindsWithoutAFormatAreNotCopied)
{
    PDFAnnotationStamp stamp(QRectF(0, 0, 10, 10));
    QMimeData mime;
    EXPECT_TRUE(writableTypes(stamp).isEmpty());
    EXPECT_FALSE(writeToMimeData(stamp, mime));
    // A refused copy leaves the mime data without any format, so nothing half written can reach
    // the clipboard.
    EXPECT_TRUE(mime.formats().isEmpty());
}

TEST(AnnotationPasteboard, CloneGivesTheSameClassOnNoPage)
{
    PDFAnnotationCircle circle(QRectF(1, 2, 3, 4));
    circle.setColor(kRed);
    circle.setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    auto copy = clone(circle);
    // clone returns a pointer to the base class, so the cast is what proves that the concrete
    // class was kept.
    ASSERT_TRUE(std::dynamic_pointer_cast<PDFAnnotationCircle>(copy));
    EXPECT_EQ(copy->bounds(), circle.bounds());
    EXPECT_EQ(copy->color(), kRed);
    EXPECT_EQ(*copy->border(), *circle.border());
    EXPECT_FALSE(copy->page());
}

// Wraps a record in the outer array of name, version and record that the decoder looks for.
// Building it by hand lets the tests pair an unusual record or version with an otherwise sound
// structure; version 1 is accepted and version 2 is refused.
QByteArray envelope(const QCborValue& record, qint64 version = 1)
{
    return QCborArray{QStringLiteral("Zelvado.Annotation"), version, record}.toCborValue().toCbor();
}

TEST(AnnotationPasteboard, MalformedDataIsRejected)
{
    // The undamaged baseline. It is decoded successfully at the end, which shows that the
    // truncated and trailing-byte rows fail because of the damage alone.
    const QByteArray good = encodeProperties(properties(PDFAnnotationSquare(QRectF(0, 0, 5, 5))));
    struct Row {
        const char* what;
        QByteArray bytes;
    };
    // The last rows are small inputs with a large claimed cost. In CBOR a byte 0x81 opens an array
    // of one item, so 5000 of them ask for 5000 nested levels, and the final row declares a huge
    // length with no items behind it. Both must end in an error, not in deep recursion or a large
    // allocation.
    const Row rows[] = {
        {"empty", QByteArray()},
        {"not CBOR", QByteArray("{{0, 0}, {5, 5}}")},
        {"truncated", good.left(good.size() - 3)},
        {"trailing bytes", good + QByteArray(1, '\0')},
        {"a bare map", QCborValue(QCborMap{{QStringLiteral("bounds"), QStringLiteral("{{0, 0}, {5, 5}}")}}).toCbor()},
        {"wrong name", QCborArray{QStringLiteral("Other"), 1, QCborMap()}.toCborValue().toCbor()},
        {"future version", envelope(QCborMap(), 2)},
        {"record not a map", envelope(QCborArray{1, 2})},
        {"too large", QByteArray(ZVAnnotationRecordMaxBytes + 1, '\x80')},
        {"deep nesting", QByteArray(5000, '\x81')},
        {"huge declared length", QByteArray::fromHex("9bffffffffffffffff")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QString error;
        // The output argument may be null when only validity matters, and every failure must leave
        // a message in the error string.
        EXPECT_FALSE(decodeProperties(row.bytes, nullptr, &error));
        EXPECT_FALSE(error.isEmpty());
        QMimeData mime;
        // The same bytes also go in under a real pasteboard type, so the paste path must reject
        // them too.
        mime.setData(ZVPasteboardTypeSquare, row.bytes);
        EXPECT_FALSE(readFromMimeData(mime, {}));
    }
    EXPECT_TRUE(decodeProperties(good, nullptr));
}

TEST(AnnotationPasteboard, BadValuesAreTakenAsAbsent)
{
    struct Row {
        const char* what;
        const char* key;
        QCborValue value;
    };
    // Finite numbers can still be out of range: bounds of 1e300 are refused, and a line style of
    // 1e300 must be checked before it is narrowed to an integer. In the path rows 0 starts a move,
    // 1 a line and 2 a curve. A curve needs six numbers, and the cut one has only five.
    const Row rows[] = {
        {"bounds not text", "bounds", 12},
        {"bounds garbage", "bounds", QStringLiteral("{{a, b}, {c, d}}")},
        {"bounds not finite", "bounds", QStringLiteral("{{nan, 0}, {1, 1}}")},
        {"bounds huge", "bounds", QStringLiteral("{{1e300, 0}, {1, 1}}")},
        {"bounds negative size", "bounds", QStringLiteral("{{0, 0}, {-1, 1}}")},
        {"colour short", "color", QCborArray{1, 0}},
        {"colour out of range", "color", QCborArray{2, 0, 0, 1}},
        {"colour text", "color", QStringLiteral("red")},
        {"width text", "border.lineWidth", QStringLiteral("wide")},
        {"dash not numbers", "border.dashPattern", QCborArray{QStringLiteral("x")}},
        {"dash negative", "border.dashPattern", QCborArray{-1, 2}},
        {"start point garbage", "startPoint", QStringLiteral("{1}")},
        {"line style huge", "startLineStyle", QCborValue(1e300)},
        {"path odd length", "pointLists", QCborArray{0, 1}},
        {"path starts with line", "pointLists", QCborArray{1, 0, 0}},
        {"path bad element", "pointLists", QCborArray{0, 0, 0, 9, 1, 1}},
        {"path cut curve", "pointLists", QCborArray{0, 0, 0, 2, 1, 1, 3, 2, 2}},
        {"font not a map", "font", QStringLiteral("Courier")},
        {"font size zero", "font",
         QCborMap{{QStringLiteral("family"), QStringLiteral("X")}, {QStringLiteral("size"), 0}}},
        {"quads not multiple of four", "quadrilateralPoints", QCborArray{QStringLiteral("{0, 0}")}},
        {"contents not text", "contents", QCborArray{}},
    };
    // Good bounds accompany each bad value, so the test can see that one bad key does not spoil
    // its neighbours.
    const QCborMap base{{QStringLiteral("bounds"), QStringLiteral("{{1, 2}, {3, 4}}")}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QCborMap record = base;
        // Inserting an existing key replaces its value, so in the bounds rows the bad bounds take
        // the place of the good ones.
        record.insert(QString::fromLatin1(row.key), row.value);
        // Each record is tried under every pasteboard type, so the readers also meet keys that do
        // not belong to their kind.
        for (const QString& type : allPasteboardTypes()) {
            QMimeData mime;
            mime.setData(type, envelope(record));
            auto a = readFromMimeData(mime, {});
            ASSERT_TRUE(a) << type.toStdString();
            // Rejected bounds fall back to an empty rectangle; in the other rows the good bounds
            // must arrive unchanged.
            const bool badBounds = QString::fromLatin1(row.key) == "bounds";
            EXPECT_EQ(a->bounds(), badBounds ? QRectF() : QRectF(1, 2, 3, 4));
            // No row holds a usable path or line style, so these defaults are expected throughout,
            // whichever key is the bad one.
            if (auto* ink = dynamic_cast<PDFAnnotationInk*>(a.get())) {
                EXPECT_TRUE(ink->paths().isEmpty());
            }
            if (auto* line = dynamic_cast<PDFAnnotationLine*>(a.get())) {
                EXPECT_EQ(line->startLineStyle(), kPDFLineStyleNone);
            }
        }
    }
}

TEST(AnnotationPasteboard, ARecordWithoutBorderKeysRemovesTheBorder)
{
    PDFAnnotationSquare square;
    square.setBorder(PDFBorder(3, kPDFBorderStyleSolid));
    // For the border a record is the full state and not a partial update: missing border keys
    // clear the existing 3-point border instead of leaving it alone.
    applyProperties(square, QCborMap{{QStringLiteral("bounds"), QStringLiteral("{{0, 0}, {1, 1}}")}});
    EXPECT_FALSE(square.border());
}

} // namespace
