/*
 * Turns an annotation into a flat CBOR map and back, which is how both cloning and the clipboard
 * copy one. The writing helpers and the reading helpers mirror each other, so a change to the
 * shape of a value has to be made on both sides. Readers return an empty optional for a value they
 * refuse, and applyProperties then either keeps what the annotation had or sets a default. Cloning
 * passes the map straight across, while encodeProperties and decodeProperties wrap it in a named,
 * versioned array for transport as bytes.
 */
#include "annotations/ZVAnnotationProperties.h"

#include "annotations/ZVAnnotationBehaviour.h"
#include "annotations/ZVAnnotationKinds.h"
#include "support/ZVValueStrings.h"

#include "pdfkit/core/PDFAnnotationKeyPaths.h"
#include "pdfkit/core/PDFAnnotations.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>
#include <QRegularExpression>

#include <cmath>

namespace YExtensions {

namespace {

// decodeProperties compares both the name and the version for equality, so changing either one
// makes records encoded before the change unreadable.
const QString kEnvelopeName = QStringLiteral("Zelvado.Annotation");
constexpr qint64 kEnvelopeVersion = 1;
// Page coordinates past this are not from any real page.
constexpr double kMaxCoordinate = 1e7;
// Counted in UTF-16 units, 1048576 of them. Longer contents are ignored as a whole, not shortened.
constexpr qsizetype kMaxTextLength = 1 << 20;

QString k(const char* name)
{
    return QString::fromLatin1(name);
}

// The limit is inclusive and holds for both signs: -1e7 passes, 10000001 does not.
bool saneNumber(double v)
{
    return std::isfinite(v) && std::abs(v) <= kMaxCoordinate;
}

// ---- Writing ------------------------------------------------------------------------------------

QCborValue colorValue(const QColor& color)
{
    // Converted first so that colours kept in another model, such as HSV, are recorded as the four
    // RGB components colorFrom expects.
    const QColor c = color.toRgb();
    return QCborArray{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

QCborValue fontValue(const QFont& font)
{
    QCborMap map;
    map.insert(k("family"), font.family());
    // A font sized in pixels reports a point size of -1. fontFrom refuses sizes of zero or less
    // and would drop the family with it, so 12 is written instead.
    map.insert(k("size"), font.pointSizeF() > 0 ? font.pointSizeF() : 12.0);
    // Bold and italic are written only when set; fontFrom reads a missing flag as false.
    if (font.bold())
        map.insert(k("bold"), true);
    if (font.italic())
        map.insert(k("italic"), true);
    return map;
}

QCborValue pathValue(const QPainterPath& path)
{
    QCborArray list;
    // Each element takes three numbers: a move to (0, 0) and a line to (10, 5) give 0, 0, 0, 1,
    // 10, 5. A cubic curve spans three elements, so nine numbers.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        list.append(qint64(e.type));
        list.append(e.x);
        list.append(e.y);
    }
    return list;
}

// ---- Reading ------------------------------------------------------------------------------------

std::optional<double> number(const QCborValue& v)
{
    // Whole numbers may arrive as CBOR integers, so both encodings are accepted.
    if (v.isInteger())
        return double(v.toInteger());
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return v.toDouble();
    return std::nullopt;
}

std::optional<qint64> integer(const QCborValue& v)
{
    if (v.isInteger())
        return v.toInteger();
    // The bound comes before the cast because converting a double outside the target's range is
    // undefined. Fractions are cut towards zero, so 2.7 gives 2. Values stored as integers skip
    // this bound; boundedInt narrows them to int.
    if (v.isDouble() && std::isfinite(v.toDouble()) && std::abs(v.toDouble()) < 1e9)
        return qint64(v.toDouble());
    return std::nullopt;
}

// Holds exactly one capturing group, so each use of it in a larger pattern adds one capture.
// pointFromString and rectFromString count their captures on that.
const QString kNumber = QStringLiteral(R"(\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*)");

std::optional<QPointF> pointFromString(const QCborValue& v)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*\{%1,%1\}\s*$)").arg(kNumber));
    // The length limit keeps the pattern from running over long strings.
    if (!v.isString() || v.toString().size() > 256)
        return std::nullopt;
    const auto m = re.match(v.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
    // The pattern alone is not enough: 1e999 matches it but converts to infinity, which is refused
    // here.
    if (!saneNumber(x) || !saneNumber(y))
        return std::nullopt;
    return QPointF(x, y);
}

std::optional<QRectF> rectFromString(const QCborValue& v)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*\{\s*\{%1,%1\}\s*,\s*\{%1,%1\}\s*\}\s*$)").arg(kNumber));
    if (!v.isString() || v.toString().size() > 256)
        return std::nullopt;
    const auto m = re.match(v.toString());
    if (!m.hasMatch())
        return std::nullopt;
    // "{{10, 20}, {30, 40}}" fills this with 10, 20, 30, 40, taken as x, y, width and height. Zero
    // sizes are accepted, negative ones refuse the whole rectangle.
    double n[4];
    for (int i = 0; i < 4; ++i) {
        n[i] = m.captured(i + 1).toDouble();
        if (!saneNumber(n[i]))
            return std::nullopt;
    }
    if (n[2] < 0 || n[3] < 0)
        return std::nullopt;
    return QRectF(n[0], n[1], n[2], n[3]);
}

std::optional<QColor> colorFrom(const QCborValue& v)
{
    if (!v.isArray() || v.toArray().size() != 4)
        return std::nullopt;
    const QCborArray a = v.toArray();
    double c[4];
    for (int i = 0; i < 4; ++i) {
        const auto n = number(a.at(i));
        // One component outside 0 to 1 refuses the whole colour; nothing is clamped.
        if (!n || *n < 0 || *n > 1)
            return std::nullopt;
        c[i] = *n;
    }
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}

std::optional<QFont> fontFrom(const QCborValue& v)
{
    if (!v.isMap())
        return std::nullopt;
    const QCborMap map = v.toMap();
    const QCborValue family = map.value(k("family"));
    const auto size = number(map.value(k("size")));
    // Family and size stand or fall together: if either is unusable no font is returned, and the
    // annotation keeps the one it has.
    if (!family.isString() || family.toString().isEmpty() || family.toString().size() > 256 || !size || *size <= 0
        || *size > 1000)
        return std::nullopt;
    QFont font(family.toString());
    font.setPointSizeF(*size);
    font.setBold(map.value(k("bold")).toBool());
    font.setItalic(map.value(k("italic")).toBool());
    return font;
}

std::optional<QPainterPath> pathFrom(const QCborValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    const QCborArray list = v.toArray();
    // The limit counts elements, not numbers, so a list may hold 300000 numbers. The multiple of
    // three also keeps the i + 1 and i + 2 reads below inside the list.
    if (list.size() % 3 != 0 || list.size() / 3 > ZVAnnotationRecordMaxListLength)
        return std::nullopt;
    struct Element {
        qint64 type;
        QPointF p;
    };
    // Every element is checked and collected before the path is built, so the curve case can look
    // ahead by whole elements.
    QList<Element> elements;
    for (qsizetype i = 0; i < list.size(); i += 3) {
        const auto x = number(list.at(i + 1));
        const auto y = number(list.at(i + 2));
        if (!list.at(i).isInteger() || !x || !y || !saneNumber(*x) || !saneNumber(*y))
            return std::nullopt;
        elements.append({list.at(i).toInteger(), QPointF(*x, *y)});
    }
    QPainterPath path;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const Element& e = elements.at(i);
        // A path has to start with a move. An empty list passes and gives an empty path, which
        // counts as a value that was read.
        if (i == 0 && e.type != QPainterPath::MoveToElement)
            return std::nullopt;
        switch (e.type) {
        case QPainterPath::MoveToElement:
            path.moveTo(e.p);
            break;
        case QPainterPath::LineToElement:
            path.lineTo(e.p);
            break;
        case QPainterPath::CurveToElement:
            // A curve element holds the first control point, and the two data elements after it
            // hold the second control point and the end point. For types 0, 2, 3, 3 the curve at
            // index 1 uses 2 and 3, then i moves on by two so they are not visited again. A data
            // element met on its own falls to the default case and refuses the path.
            if (i + 2 >= elements.size() || elements.at(i + 1).type != QPainterPath::CurveToDataElement
                || elements.at(i + 2).type != QPainterPath::CurveToDataElement)
                return std::nullopt;
            path.cubicTo(e.p, elements.at(i + 1).p, elements.at(i + 2).p);
            i += 2;
            break;
        default:
            return std::nullopt;
        }
    }
    return path;
}

std::optional<QList<qreal>> dashPatternFrom(const QCborValue& v)
{
    // An empty list is a valid, empty pattern, and dashes of length zero are allowed.
    if (!v.isArray() || v.toArray().size() > 64)
        return std::nullopt;
    QList<qreal> pattern;
    for (const QCborValue& item : v.toArray()) {
        const auto n = number(item);
        if (!n || *n < 0 || !saneNumber(*n))
            return std::nullopt;
        pattern.append(*n);
    }
    return pattern;
}

std::optional<QList<QPointF>> quadrilateralsFrom(const QCborValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    const QCborArray list = v.toArray();
    // Points come in groups of four, one group for each quadrilateral. The limit counts points
    // here, so it allows 25000 quadrilaterals.
    if (list.size() % 4 != 0 || list.size() > ZVAnnotationRecordMaxListLength)
        return std::nullopt;
    QList<QPointF> points;
    for (const QCborValue& item : list) {
        const auto p = pointFromString(item);
        if (!p)
            return std::nullopt;
        points.append(*p);
    }
    return points;
}

void applyBorder(PDFAnnotation& a, const QCborMap& d)
{
    if (isFreeText(a) || !hasBorder(a)) {
        a.setBorder(std::shared_ptr<PDFBorder>());
        return;
    }
    const QCborValue width = d.value(PDFAnnotationBorderLineWidthKeyPath);
    const QCborValue style = d.value(PDFAnnotationBorderStyleKeyPath);
    const QCborValue dash = d.value(PDFAnnotationBorderDashPatternKeyPath);
    // Only missing keys count as undefined. A key that is present but unreadable still leaves the
    // annotation with a border, built from the values below that can be read.
    if (width.isUndefined() && style.isUndefined() && dash.isUndefined()) {
        a.setBorder(std::shared_ptr<PDFBorder>());
        return;
    }
    // Works on a copy of the present border, so each value the record lacks keeps what that
    // border, or a default one, had.
    PDFBorder border = a.border() ? PDFBorder(*a.border()) : PDFBorder();
    if (const auto w = number(width); w && saneNumber(*w))
        border.setLineWidth(*w);
    if (const auto pattern = dashPatternFrom(dash))
        border.setDashPattern(*pattern);
    if (const auto s = integer(style))
        border.setStyle(int(*s));
    a.setBorder(border);
}

// Missing, unreadable and out-of-range values all become 0; 3000000000 does not fit an int and
// gives 0 as well.
int boundedInt(const QCborValue& v)
{
    const auto n = integer(v);
    return n && *n >= INT_MIN && *n <= INT_MAX ? int(*n) : 0;
}

} // namespace

// A value that is one of the annotation's properties is recorded under that property's key path.
QCborMap properties(const PDFAnnotation& a)
{
    QCborMap d;
    d.insert(k("type"), a.type());
    // Tests for null, not empty: contents that are empty but set are recorded, and so are set on
    // the copy too.
    if (!a.contents().isNull())
        d.insert(PDFAnnotationContentsKeyPath, a.contents());
    if (a.color().isValid())
        d.insert(PDFAnnotationColorKeyPath, colorValue(a.color()));
    // Always written, because applyProperties sets a zero rectangle without it. The text must stay
    // in the form rectFromString matches.
    d.insert(PDFAnnotationBoundsKeyPath, rectString(a.bounds()));
    if (const auto* shape = dynamic_cast<const PDFAnnotationShape*>(&a); shape && shape->interiorColor().isValid())
        d.insert(PDFAnnotationInteriorColorKeyPath, colorValue(shape->interiorColor()));
    if (const auto border = a.border()) {
        // Rounds the width to single precision, so 0.1 is recorded as roughly 0.1000000015.
        d.insert(PDFAnnotationBorderLineWidthKeyPath, double(float(border->lineWidth())));
        d.insert(PDFAnnotationBorderStyleKeyPath, qint64(border->style()));
        if (!border->dashPattern().isEmpty()) {
            QCborArray pattern;
            for (qreal length : border->dashPattern())
                pattern.append(length);
            d.insert(PDFAnnotationBorderDashPatternKeyPath, pattern);
        }
    }
    if (const auto* line = dynamic_cast<const PDFAnnotationLine*>(&a)) {
        d.insert(PDFAnnotationStartPointKeyPath, pointString(line->startPoint()));
        d.insert(PDFAnnotationEndPointKeyPath, pointString(line->endPoint()));
        d.insert(PDFAnnotationStartLineStyleKeyPath, qint64(line->startLineStyle()));
        d.insert(PDFAnnotationEndLineStyleKeyPath, qint64(line->endLineStyle()));
    }
    if (const auto* ink = dynamic_cast<const PDFAnnotationInk*>(&a); ink && !ink->paths().isEmpty())
        d.insert(k("pointLists"), pathValue(ink->paths().constFirst()));
    if (const auto* freeText = dynamic_cast<const PDFAnnotationFreeText*>(&a)) {
        d.insert(PDFAnnotationFontKeyPath, fontValue(freeText->font()));
        if (freeText->fontColor().isValid())
            d.insert(PDFAnnotationFontColorKeyPath, colorValue(freeText->fontColor()));
        d.insert(PDFAnnotationAlignmentKeyPath, qint64(freeText->alignment()));
        // A box another program turned against its page stays turned in its copies.
        if (const auto turn = freeText->textRotation())
            d.insert(k("textRotation"), qint64(*turn));
    }
    // Written even when the list is empty, so applying the record then clears the target's points.
    if (const auto* markup = dynamic_cast<const PDFAnnotationMarkup*>(&a)) {
        QCborArray quads;
        for (const QPointF& p : markup->quadrilateralPoints())
            quads.append(pointString(p));
        d.insert(PDFAnnotationQuadrilateralPointsKeyPath, quads);
    }
    return d;
}

// Missing or unreadable values are treated in two ways. Bounds, border, line ends and their
// styles, alignment and text rotation are reset to a default. Contents, colours, font, ink path,
// markup kind and quadrilaterals stay as they were. On an annotation that is not blank, those old
// values therefore show through.
void applyProperties(PDFAnnotation& a, const QCborMap& d)
{
    a.setBounds(rectFromString(d.value(PDFAnnotationBoundsKeyPath)).value_or(QRectF()));
    if (const QCborValue contents = d.value(PDFAnnotationContentsKeyPath);
        contents.isString() && contents.toString().size() <= kMaxTextLength)
        a.setContents(contents.toString());
    if (const auto color = colorFrom(d.value(PDFAnnotationColorKeyPath)))
        a.setColor(*color);
    if (auto* shape = dynamic_cast<PDFAnnotationShape*>(&a)) {
        if (const auto interior = colorFrom(d.value(PDFAnnotationInteriorColorKeyPath)))
            shape->setInteriorColor(*interior);
    }
    applyBorder(a, d);
    if (auto* line = dynamic_cast<PDFAnnotationLine*>(&a)) {
        line->setStartPoint(pointFromString(d.value(PDFAnnotationStartPointKeyPath)).value_or(QPointF()));
        line->setEndPoint(pointFromString(d.value(PDFAnnotationEndPointKeyPath)).value_or(QPointF()));
        line->setStartLineStyle(boundedInt(d.value(PDFAnnotationStartLineStyleKeyPath)));
        line->setEndLineStyle(boundedInt(d.value(PDFAnnotationEndLineStyleKeyPath)));
    }
    if (auto* ink = dynamic_cast<PDFAnnotationInk*>(&a)) {
        // Replaces the whole list of strokes with this single one.
        if (const auto path = pathFrom(d.value(k("pointLists"))))
            ink->setPaths({*path});
    }
    if (auto* freeText = dynamic_cast<PDFAnnotationFreeText*>(&a)) {
        if (const auto font = fontFrom(d.value(PDFAnnotationFontKeyPath)))
            freeText->setFont(*font);
        if (const auto fontColor = colorFrom(d.value(PDFAnnotationFontColorKeyPath)))
            freeText->setFontColor(*fontColor);
        freeText->setAlignment(boundedInt(d.value(PDFAnnotationAlignmentKeyPath)));
        const auto turn = integer(d.value(k("textRotation")));
        // Only quarter turns are kept, reduced to less than a full turn with their sign: 450
        // becomes 90, -90 stays -90, and 45 clears the rotation.
        freeText->setTextRotation(turn && *turn % 90 == 0 ? std::optional<int>(int(*turn % 360)) : std::nullopt);
    }
    if (auto* markup = dynamic_cast<PDFAnnotationMarkup*>(&a)) {
        // The class covers three markup kinds, so the recorded type picks one. With another type,
        // the kind the annotation was made with remains.
        const QString type = d.value(k("type")).toString();
        if (type == PDFAnnotationSubtypeUnderline)
            markup->setMarkupType(kPDFMarkupTypeUnderline);
        else if (type == PDFAnnotationSubtypeStrikeOut)
            markup->setMarkupType(kPDFMarkupTypeStrikeOut);
        else if (type == PDFAnnotationSubtypeHighlight)
            markup->setMarkupType(kPDFMarkupTypeHighlight);
        if (const auto quads = quadrilateralsFrom(d.value(PDFAnnotationQuadrilateralPointsKeyPath)))
            markup->setQuadrilateralPoints(*quads);
    }
}

std::shared_ptr<PDFAnnotation> makeBlankLike(const PDFAnnotation& a)
{
    // Has to come first: a program class that also derives from one of the kinds below would
    // otherwise come back as the plain PDF layer class.
    if (const auto* own = dynamic_cast<const ZVAnnotationBehaviour*>(&a))
        return own->makeBlank();
    if (dynamic_cast<const PDFAnnotationMarkup*>(&a))
        return std::make_shared<PDFAnnotationMarkup>();
    if (dynamic_cast<const PDFAnnotationInk*>(&a))
        return std::make_shared<PDFAnnotationInk>();
    if (dynamic_cast<const PDFAnnotationLine*>(&a))
        return std::make_shared<PDFAnnotationLine>();
    if (dynamic_cast<const PDFAnnotationCircle*>(&a))
        return std::make_shared<PDFAnnotationCircle>();
    if (dynamic_cast<const PDFAnnotationSquare*>(&a))
        return std::make_shared<PDFAnnotationSquare>();
    if (dynamic_cast<const PDFAnnotationFreeText*>(&a))
        return std::make_shared<PDFAnnotationFreeText>();
    if (dynamic_cast<const PDFAnnotationText*>(&a))
        return std::make_shared<PDFAnnotationText>();
    if (dynamic_cast<const PDFAnnotationStamp*>(&a))
        return std::make_shared<PDFAnnotationStamp>();
    // The other classes keep only their type string here, and applyProperties can add just the
    // values common to all annotations.
    return std::make_shared<PDFAnnotation>(a.type());
}

std::shared_ptr<PDFAnnotation> clone(const PDFAnnotation& a)
{
    // Goes through the same record as pasting, so the same limits apply and whatever the record
    // does not hold is not in the copy. A null blank is passed on as a null result.
    auto copy = makeBlankLike(a);
    if (copy)
        applyProperties(*copy, properties(a));
    return copy;
}

QByteArray encodeProperties(const QCborMap& record)
{
    return QCborArray{kEnvelopeName, kEnvelopeVersion, record}.toCborValue().toCbor();
}

// Both pointers may be null: the data is then checked without handing back the map or the reason.
// The map is written only on success, so the caller's map is untouched after a failure.
bool decodeProperties(const QByteArray& bytes, QCborMap* record, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (bytes.isEmpty())
        return fail(QStringLiteral("empty annotation data"));
    // Checked before parsing, so oversized data costs no decoding.
    if (bytes.size() > ZVAnnotationRecordMaxBytes)
        return fail(QStringLiteral("annotation data too large"));
    // Decoding through a stream reader leaves an offset to compare. Parsing stops after the first
    // complete value, so a 40-byte record followed by one stray byte ends at offset 40 of 41 and
    // is refused.
    QCborStreamReader reader(bytes);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError)
        return fail(QStringLiteral("annotation data is not readable: %1").arg(reader.lastError().toString()));
    if (reader.currentOffset() != bytes.size())
        return fail(QStringLiteral("annotation data has trailing bytes"));
    const QCborArray envelope = value.toArray();
    // The name is tested before the version, so foreign CBOR is reported as not being annotation
    // data, not as an unknown version.
    if (!value.isArray() || envelope.size() != 3 || envelope.at(0).toString() != kEnvelopeName)
        return fail(QStringLiteral("not annotation data"));
    if (!envelope.at(1).isInteger() || envelope.at(1).toInteger() != kEnvelopeVersion)
        return fail(QStringLiteral("annotation data of an unknown version"));
    if (!envelope.at(2).isMap())
        return fail(QStringLiteral("annotation data without a record"));
    if (record)
        *record = envelope.at(2).toMap();
    return true;
}

} // namespace YExtensions
