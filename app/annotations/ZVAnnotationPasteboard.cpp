/*
 * Carries one annotation through a QMimeData object in either direction. Writing picks a format
 * from the annotation's class and stores the encoded property record under it. Reading walks the
 * same formats in a fixed order, decodes the record, makes a blank annotation for the format and
 * applies the record to it. A separate helper shortens plain text before it becomes a text box.
 */
#include "annotations/ZVAnnotationPasteboard.h"

#include "annotations/ZVAnnotationProperties.h"

#include "pdfkit/core/PDFAnnotations.h"

#include <QHash>
#include <QMimeData>
#include <QtDebug>

namespace YExtensions {

// The list order is the order of preference in readFromMimeData when several formats are present.
const QStringList& allPasteboardTypes()
{
    static const QStringList types = {ZVPasteboardTypeMarkup, ZVPasteboardTypeInk,    ZVPasteboardTypeLine,
                                      ZVPasteboardTypeCircle, ZVPasteboardTypeSquare, ZVPasteboardTypeFreeText,
                                      ZVPasteboardTypeText};
    return types;
}

// The first cast that succeeds decides, so a class derived from one of these kinds shares that
// kind's format.
QString pasteboardType(const PDFAnnotation& a)
{
    if (dynamic_cast<const PDFAnnotationMarkup*>(&a))
        return ZVPasteboardTypeMarkup;
    if (dynamic_cast<const PDFAnnotationInk*>(&a))
        return ZVPasteboardTypeInk;
    if (dynamic_cast<const PDFAnnotationLine*>(&a))
        return ZVPasteboardTypeLine;
    if (dynamic_cast<const PDFAnnotationCircle*>(&a))
        return ZVPasteboardTypeCircle;
    if (dynamic_cast<const PDFAnnotationSquare*>(&a))
        return ZVPasteboardTypeSquare;
    if (dynamic_cast<const PDFAnnotationFreeText*>(&a))
        return ZVPasteboardTypeFreeText;
    if (dynamic_cast<const PDFAnnotationText*>(&a))
        return ZVPasteboardTypeText;
    return QString();
}

QStringList writableTypes(const PDFAnnotation& a)
{
    const QString type = pasteboardType(a);
    return type.isEmpty() ? QStringList() : QStringList{type};
}

bool writeToMimeData(const PDFAnnotation& a, QMimeData& mime)
{
    const QString type = pasteboardType(a);
    if (type.isEmpty())
        return false;
    mime.setData(type, encodeProperties(properties(a)));
    if (!a.contents().isEmpty())
        mime.setText(a.contents());
    return true;
}

std::shared_ptr<PDFAnnotation> makePlainAnnotationForPasteboardType(const QString& type)
{
    // Markup's own kind comes with the pasted properties.
    static const QHash<QString, QString> subtypes = {
        {ZVPasteboardTypeMarkup, PDFAnnotationSubtypeHighlight},
        {ZVPasteboardTypeInk, PDFAnnotationSubtypeInk},
        {ZVPasteboardTypeLine, PDFAnnotationSubtypeLine},
        {ZVPasteboardTypeCircle, PDFAnnotationSubtypeCircle},
        {ZVPasteboardTypeSquare, PDFAnnotationSubtypeSquare},
        {ZVPasteboardTypeFreeText, PDFAnnotationSubtypeFreeText},
        {ZVPasteboardTypeText, PDFAnnotationSubtypeText},
    };
    const auto subtype = subtypes.constFind(type);
    return subtype == subtypes.constEnd() ? nullptr : PDFAnnotationOfLayerClass(*subtype);
}

bool canReadAnnotation(const QMimeData& mime)
{
    // Only presence is tested, so readFromMimeData can still return null after a true answer, when
    // the data turns out malformed.
    for (const QString& type : allPasteboardTypes()) {
        if (mime.hasFormat(type))
            return true;
    }
    return false;
}

std::shared_ptr<PDFAnnotation> readFromMimeData(const QMimeData& mime, const ZVPasteboardClassFactory& factory)
{
    for (const QString& type : allPasteboardTypes()) {
        if (!mime.hasFormat(type))
            continue;
        QCborMap record;
        QString error;
        if (!decodeProperties(mime.data(type), &record, &error)) {
            qWarning().noquote() << "Ignoring pasted" << type << "data:" << error;
            continue;
        }
        // An empty factory falls back to the PDF layer's kinds. A factory that returns null passes
        // the turn to the next format.
        auto annotation = factory ? factory(type) : makePlainAnnotationForPasteboardType(type);
        if (!annotation)
            continue;
        applyProperties(*annotation, record);
        return annotation;
    }
    return nullptr;
}

QString pastableText(const QString& text)
{
    if (text.size() <= kLongestPastedText)
        return text;
    // Sizes count UTF-16 units. If a surrogate pair sits at indexes 19999 and 20000, the cut would
    // leave its first half alone, so the length drops to 19999.
    qsizetype length = kLongestPastedText;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

} // namespace YExtensions
