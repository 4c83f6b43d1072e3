#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PDFAnnotation;
class QMimeData;

// Annotations on the clipboard: one private format per kind, holding the annotation's record
// (ZVAnnotationProperties.h), and the annotation's text as plain text for other programs.
namespace YExtensions {

inline const QString ZVPasteboardTypeMarkup = QStringLiteral("Zelvado.Pasteboard.Annotation.Markup");
inline const QString ZVPasteboardTypeInk = QStringLiteral("Zelvado.Pasteboard.Annotation.Ink");
inline const QString ZVPasteboardTypeLine = QStringLiteral("Zelvado.Pasteboard.Annotation.Line");
inline const QString ZVPasteboardTypeCircle = QStringLiteral("Zelvado.Pasteboard.Annotation.Circle");
inline const QString ZVPasteboardTypeSquare = QStringLiteral("Zelvado.Pasteboard.Annotation.Square");
inline const QString ZVPasteboardTypeFreeText = QStringLiteral("Zelvado.Pasteboard.Annotation.FreeText");
inline const QString ZVPasteboardTypeText = QStringLiteral("Zelvado.Pasteboard.Annotation.Text");

// The format of the annotation's class (markup, ink, line, circle, square, free text, note);
// empty for every other class, which is never put on the clipboard.
QString pasteboardType(const PDFAnnotation& annotation);
QStringList writableTypes(const PDFAnnotation& annotation);

// Adds the annotation's record under its format, and its contents as plain text when it has any,
// to `mime`. False, adding nothing, for a class without a format.
bool writeToMimeData(const PDFAnnotation& annotation, QMimeData& mime);

// Makes the blank annotation of the class that reads a format (null for formats it does not read).
using ZVPasteboardClassFactory = std::function<std::shared_ptr<PDFAnnotation>(const QString& type)>;

// The PDF layer's own kind for each of the seven formats.
std::shared_ptr<PDFAnnotation> makePlainAnnotationForPasteboardType(const QString& type);

// The annotation on the clipboard: the first of the seven formats present (in the order above)
// whose data is a well-formed record, rebuilt on an annotation from `factory`. Null when there
// is none; malformed data is skipped with a warning, never trusted.
std::shared_ptr<PDFAnnotation> readFromMimeData(const QMimeData& mime, const ZVPasteboardClassFactory& factory);
// Whether the clipboard holds one of the seven formats (cheap: the data is not read).
bool canReadAnnotation(const QMimeData& mime);

const QStringList& allPasteboardTypes();

// Plain text pasted as a text box holds at most this many characters: laying out and drawing a
// box of megabytes held the window for seconds, and nobody reads a page-sized box of them.
inline constexpr qsizetype kLongestPastedText = 20000;

// `text` as a pasted text box holds it: the first kLongestPastedText characters, never ending
// inside a character that takes two (the rest is dropped).
QString pastableText(const QString& text);

} // namespace YExtensions
