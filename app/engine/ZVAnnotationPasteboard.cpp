#include "engine/ZVAnnotationPasteboard.h"

#include "engine/ZVAnnotationProperties.h"

#include "pdfkit/core/PDFAnnotations.h"

#include <QMimeData>
#include <QtDebug>

namespace YExtensions {

const QStringList& allPasteboardTypes()
{
    static const QStringList types = {ZVPasteboardTypeMarkup, ZVPasteboardTypeInk, ZVPasteboardTypeLine,
        ZVPasteboardTypeCircle, ZVPasteboardTypeSquare, ZVPasteboardTypeFreeText, ZVPasteboardTypeText};
    return types;
}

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
    if (type == ZVPasteboardTypeMarkup)
        return std::make_shared<PDFAnnotationMarkup>();
    if (type == ZVPasteboardTypeInk)
        return std::make_shared<PDFAnnotationInk>();
    if (type == ZVPasteboardTypeLine)
        return std::make_shared<PDFAnnotationLine>();
    if (type == ZVPasteboardTypeCircle)
        return std::make_shared<PDFAnnotationCircle>();
    if (type == ZVPasteboardTypeSquare)
        return std::make_shared<PDFAnnotationSquare>();
    if (type == ZVPasteboardTypeFreeText)
        return std::make_shared<PDFAnnotationFreeText>();
    if (type == ZVPasteboardTypeText)
        return std::make_shared<PDFAnnotationText>();
    return nullptr;
}

bool canReadAnnotation(const QMimeData& mime)
{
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
        auto annotation = factory ? factory(type) : makePlainAnnotationForPasteboardType(type);
        if (!annotation)
            continue;
        applyProperties(*annotation, record);
        return annotation;
    }
    return nullptr;
}

} // namespace YExtensions
