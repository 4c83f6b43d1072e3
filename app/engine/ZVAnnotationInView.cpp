#include "engine/ZVAnnotationInView.h"

#include "engine/YPDFView.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewGeometry.h"

namespace YExtensions {

QRect rectOfAnnotationInView(const YPDFView& view, const std::shared_ptr<PDFAnnotation>& annotation)
{
    const auto page = annotation ? annotation->page() : nullptr;
    if (!page)
        return {};
    // Annotation bounds are in the page space the view converts; no offset of the displayed box
    // applies to them.
    return PDFAlignedRectNear(view.convertRectFromPage(annotation->bounds(), page.get()), view.viewport()->rect());
}

QRect shownRectOfAnnotation(const YPDFView& view, const std::shared_ptr<PDFAnnotation>& annotation)
{
    if (!view.isVisible())
        return {};
    return rectOfAnnotationInView(view, annotation) & view.viewport()->rect();
}

} // namespace YExtensions
