#pragma once

#include <QRect>

#include <memory>

class PDFAnnotation;
class YPDFView;

// Where an annotation is in a view as the user sees it.
namespace YExtensions {

// The annotation's rectangle in the view's viewport, whether or not it shows; empty off a page.
QRect rectOfAnnotationInView(const YPDFView& view, const std::shared_ptr<PDFAnnotation>& annotation);
// The part of it the view shows now; empty while it is scrolled out of sight or the view is
// hidden.
QRect shownRectOfAnnotation(const YPDFView& view, const std::shared_ptr<PDFAnnotation>& annotation);

} // namespace YExtensions
