/*
 * Copies the stored settings for an annotation kind onto a newly made annotation, with one
 * overload per supported kind. Small readers first turn missing, non-finite or out-of-range
 * numbers into 0, and the overloads decide what 0 means: no border for lines and ink, a zero-width
 * border for circles and squares, the system font's size for a named font. A line needs its bounds
 * before it is styled, since its end points come from them.
 */
#include "annotations/ZVAnnotationCreation.h"

#include "support/ZVColorDefaults.h"
#include "graphics/ZVLineArrowType.h"
#include "annotations/ZVSettingsKeys.h"

#include "foundation/UserDefaults.h"
#include "pdfkit/core/PDFAnnotations.h"

#include <QFontDatabase>

#include <cmath>

namespace YExtensions {

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Numbers as single-precision floats: missing or unreadable values are 0; so are non-finite ones,
// which no border or font could use.
qreal floatForKey(const UserDefaults& defaults, const char* name)
{
    const float value = static_cast<float>(defaults.doubleValue(key(name)));
    return std::isfinite(value) ? value : 0.0;
}

// A value outside the int range becomes 0 instead of wrapping: 4294967297 would otherwise narrow
// to 1 and select a real choice.
int integerForKey(const UserDefaults& defaults, const char* name)
{
    const qint64 value = defaults.integer(key(name));
    return value < INT_MIN || value > INT_MAX ? 0 : static_cast<int>(value);
}

// Line types are stored as numbers; the integer part is the border style.
int truncatedStyle(qreal value)
{
    // The cast drops the fraction, so 2.7 gives 2. The limit keeps the value within int, since
    // converting a larger one is undefined behaviour.
    return std::abs(value) < 1e6 ? static_cast<int>(value) : 0;
}

void applyShapeStyle(PDFAnnotationShape& shape, const UserDefaults& defaults, const char* colorKey,
                     const char* interiorKey, const char* widthKey, const char* typeKey)
{
    const QColor interior = colorForKey(defaults, key(interiorKey));
    // With a clear fill the setter is not called, so the interior colour stays as the constructor
    // left it.
    if (interior.alphaF() > 0)
        shape.setInteriorColor(interior);
    shape.setColor(colorForKey(defaults, key(colorKey)));
    PDFBorder border;
    border.setLineWidth(floatForKey(defaults, widthKey));
    border.setStyle(truncatedStyle(floatForKey(defaults, typeKey)));
    shape.setBorder(border);
}

} // namespace

void applyNewAnnotationStyle(PDFAnnotationLine& line, const UserDefaults& defaults)
{
    line.setColor(colorForKey(defaults, key(ZVAnnLineColorKey)));
    // A number that matches none of the three arrow constants leaves both ends plain.
    const int arrows = integerForKey(defaults, ZVAnnLineArrowTypeKey);
    const bool startArrow = arrows == ZVLineArrowTypeBoth || arrows == ZVLineArrowTypeStart;
    const bool endArrow = arrows == ZVLineArrowTypeBoth || arrows == ZVLineArrowTypeEnd;
    line.setStartLineStyle(startArrow ? kPDFLineStyleOpenArrow : kPDFLineStyleNone);
    line.setEndLineStyle(endArrow ? kPDFLineStyleOpenArrow : kPDFLineStyleNone);
    const QRectF bounds = line.bounds();
    line.setStartPoint(QPointF(0, 0));
    // Both points are relative to the bounds' origin, which draw adds back: bounds at (100, 200)
    // sized 50 x 30 store (50, 30) here and draw from (100, 200) to (150, 230).
    line.setEndPoint(QPointF(bounds.width(), bounds.height()));
    const qreal width = floatForKey(defaults, ZVAnnLineLineWidthKey);
    if (width > 0) {
        PDFBorder border;
        border.setLineWidth(width);
        border.setStyle(truncatedStyle(floatForKey(defaults, ZVAnnLineLineTypeKey)));
        line.setBorder(border);
    } else {
        // With no border, strokeStyle reports width 0 and no dash, which ZVDrawLine strokes as the
        // thinnest line, so the annotation stays visible.
        line.setBorder(std::shared_ptr<PDFBorder>());
    }
}

void applyNewAnnotationStyle(PDFAnnotationFreeText& freeText, const UserDefaults& defaults)
{
    const QString family = defaults.string(key(ZVAnnFreeTextFontNameKey));
    const qreal size = floatForKey(defaults, ZVAnnFreeTextFontSizeKey);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The stored size counts only together with a stored name; without one the system font keeps
    // its own size.
    if (!family.isEmpty()) {
        // The family is kept as named even where the machine substitutes another for it: the
        // file records the name, and readers elsewhere may have it.
        font = QFont(family);
        font.setPointSizeF(size > 0 ? size : QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF());
    }
    freeText.setFont(font);
    freeText.setFontColor(colorForKey(defaults, key(ZVAnnFreeTextColorKey)));
    // For a free text this colour is the background, and the frame takes the font colour, so alpha
    // 0 here hides neither text nor frame.
    freeText.setColor(QColor::fromRgbF(1, 1, 1, 0));
    freeText.setBorder(std::shared_ptr<PDFBorder>());
}

void applyNewAnnotationStyle(PDFAnnotationText& note, const UserDefaults& defaults)
{
    note.setIconType(integerForKey(defaults, ZVAnnTextIconTypeKey));
}

void applyNewAnnotationStyle(PDFAnnotationCircle& circle, const UserDefaults& defaults)
{
    applyShapeStyle(circle, defaults, ZVAnnCircleColorKey, ZVAnnCircleInteriorColorKey, ZVAnnCircleLineWidthKey,
                    ZVAnnCircleLineTypeKey);
}

void applyNewAnnotationStyle(PDFAnnotationSquare& square, const UserDefaults& defaults)
{
    applyShapeStyle(square, defaults, ZVAnnSquareColorKey, ZVAnnSquareInteriorColorKey, ZVAnnSquareLineWidthKey,
                    ZVAnnSquareLineTypeKey);
}

void applyNewAnnotationStyle(PDFAnnotationInk& ink, const UserDefaults& defaults)
{
    ink.setColor(colorForKey(defaults, key(ZVAnnInkColorKey)));
    const qreal width = floatForKey(defaults, ZVAnnInkLineWidthKey);
    // Ink has no line-type setting, so its border is solid. Zero or negative widths clear the
    // border, and the strokes then draw at the thinnest width.
    if (width > 0)
        ink.setBorder(PDFBorder(width, kPDFBorderStyleSolid));
    else
        ink.setBorder(std::shared_ptr<PDFBorder>());
}

QRectF newNoteBounds(const QRectF& bounds)
{
    // Both sides must be exactly 0: a 0 x 30 rectangle is returned unchanged, while an empty one
    // at (100, 200) grows to 24 x 24 from that corner.
    if (bounds.width() == 0 && bounds.height() == 0)
        return QRectF(bounds.topLeft(), QSizeF(24, 24));
    return bounds;
}

} // namespace YExtensions
