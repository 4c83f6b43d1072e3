#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QString>

#include <memory>

class PDFAnnotation;

// The flat record through which annotations are copied, pasted and cloned.
//
// Keys: "type", "contents", "color", "bounds" ("{{x, y}, {w, h}}"), "interiorColor",
// "border.lineWidth", "border.style", "border.dashPattern", for lines "startPoint", "endPoint"
// ("{x, y}", relative to the bounds origin), "startLineStyle", "endLineStyle", for ink
// "pointLists" (its first stroke), for free text "font", "fontColor", "alignment" and
// "textRotation" (degrees, as PDFAnnotationFreeText::textRotation; absent for a box that follows
// its page), and for highlights, underlines and strike-outs "quadrilateralPoints" (a list of
// "{x, y}"), so a pasted markup keeps its kind and the text it covers. A key is absent where there is no value. Colours
// are [red, green, blue, alpha] in sRGB 0..1, fonts {"family", "size"}, strokes a flat list of
// [element type, x, y, ...] as QPainterPath numbers them.
//
// The record is not trusted when read: values of the wrong shape, out of range or not finite are
// taken as absent and never make reading fail.
namespace YExtensions {

QCborMap properties(const PDFAnnotation& annotation);

// Sets what the record holds on `annotation`, as the reader of pasted data: bounds (the zero
// rectangle without a readable "bounds"), contents, colours, border (free text never has one; the
// border is removed when the record has none of the three border keys), and the kind's own
// values. The annotation's class decides its kind, except that a markup annotation takes the
// markup kind the record names.
void applyProperties(PDFAnnotation& annotation, const QCborMap& record);

// A new annotation of the same class with the same record, on no page, not editing.
std::shared_ptr<PDFAnnotation> clone(const PDFAnnotation& annotation);

// A new blank annotation of the class `annotation` has (its own class when it is one of the
// program's, otherwise the PDF layer's kind; a plain annotation of the same type for the rest).
std::shared_ptr<PDFAnnotation> makeBlankLike(const PDFAnnotation& annotation);

// The record as bytes: a small versioned envelope around the CBOR map.
QByteArray encodeProperties(const QCborMap& record);
// The map inside such bytes; false for anything that is not exactly that (wrong version, not
// CBOR, trailing bytes, too large or too deeply nested), with the reason in `error`.
bool decodeProperties(const QByteArray& bytes, QCborMap* record, QString* error = nullptr);

// The largest encoded record read back, and the most points or path elements a list may have.
inline constexpr qsizetype ZVAnnotationRecordMaxBytes = 4 * 1024 * 1024;
inline constexpr qsizetype ZVAnnotationRecordMaxListLength = 100000;

} // namespace YExtensions
