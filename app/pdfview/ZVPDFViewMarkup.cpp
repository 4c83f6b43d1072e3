// Highlights, underlines and strike-outs over the view's text selection, and the program's markup
// class for the markup a document reads from its file.
#include "pdfview/ZVPDFView.h"

#include "annotations/ZVAnnotationMarkup.h"

#include <QHash>

namespace {

// The values are the PDF layer's: underline is 2 and strike-out 1.
const QHash<QString, PDFMarkupType>& markupKinds()
{
    static const QHash<QString, PDFMarkupType> kinds = {
        {PDFAnnotationSubtypeHighlight, kPDFMarkupTypeHighlight},
        {PDFAnnotationSubtypeUnderline, kPDFMarkupTypeUnderline},
        {PDFAnnotationSubtypeStrikeOut, kPDFMarkupTypeStrikeOut},
    };
    return kinds;
}

// Done when the library loads, before any document is opened.
const bool registeredMarkupClass = [] {
    for (auto it = markupKinds().constBegin(); it != markupKinds().constEnd(); ++it)
        ZVPDFView::registerAnnotationMaker(it.key(), [] { return std::make_shared<ZVAnnotationMarkup>(); });
    return true;
}();

} // namespace

std::shared_ptr<PDFAnnotation> ZVPDFView::createAnnMarkupWithType(const QString& type)
{
    const auto kind = markupKinds().constFind(type);
    if (kind == markupKinds().constEnd())
        return nullptr;
    const auto selection = currentSelection();
    if (!selection)
        return nullptr;
    auto annotation = ZVAnnotationMarkup::annotationWith(*selection, *kind);
    // A selection of nothing but white space covers no line: such an annotation would be
    // invisible, and a text markup without quadrilaterals is not valid in a PDF file.
    if (annotation->quadrilateralPoints().isEmpty())
        return nullptr;
    return annotation;
}
