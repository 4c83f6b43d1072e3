#include "engine/YPDFViewAnnotationRules.h"

#include "pdfkit/core/PDFAnnotation.h"

namespace YPDFViewAnnotationRules {

bool isValid(const PDFAnnotation* annotation)
{
    if (!annotation)
        return false;
    const QString type = annotation->type();
    return type != PDFAnnotationSubtypePopup && type != PDFAnnotationSubtypeLink;
}

bool isMarkup(const PDFAnnotation* annotation)
{
    if (!annotation)
        return false;
    const QString type = annotation->type();
    return type == PDFAnnotationSubtypeHighlight || type == PDFAnnotationSubtypeUnderline
        || type == PDFAnnotationSubtypeStrikeOut;
}

bool isMovable(const PDFAnnotation* annotation)
{
    return annotation && !isMarkup(annotation);
}

bool isResizable(const PDFAnnotation* annotation)
{
    if (!annotation || isMarkup(annotation))
        return false;
    const QString type = annotation->type();
    return type != PDFAnnotationSubtypeInk && type != PDFAnnotationSubtypeText;
}

QRectF displayRect(const PDFAnnotation* annotation)
{
    if (!annotation)
        return {};
    QRectF rect = annotation->bounds();
    const QString type = annotation->type();
    if (type == PDFAnnotationSubtypeLine || type == PDFAnnotationSubtypeInk) {
        const auto border = annotation->border();
        const qreal width = border ? border->lineWidth() : 1.0;
        rect.adjust(-width, -width, width, width);
    }
    return rect;
}

QStringList keysForValuesToObserveForUndo(const PDFAnnotation* annotation)
{
    if (!annotation)
        return {};
    static const QStringList common = {"bounds", "contents", "color", "border", "modificationDate", "userName"};
    const QString type = annotation->type();
    if (type == PDFAnnotationSubtypeHighlight || type == PDFAnnotationSubtypeUnderline
        || type == PDFAnnotationSubtypeStrikeOut || type == PDFAnnotationSubtypeInk
        || type == PDFAnnotationSubtypeText)
        return common;
    if (type == PDFAnnotationSubtypeLine)
        return common + QStringList{"startLineStyle", "endLineStyle", "startPoint", "endPoint", "border.lineWidth", "border.style"};
    if (type == PDFAnnotationSubtypeCircle || type == PDFAnnotationSubtypeSquare)
        return common + QStringList{"interiorColor", "border.lineWidth", "border.style"};
    if (type == PDFAnnotationSubtypeFreeText)
        return common + QStringList{"font", "fontColor", "alignment"};
    return {};
}

} // namespace YPDFViewAnnotationRules
