#pragma once

// Every annotation kind of the model, for code that works with all of them.
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationLink.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFAnnotationPopup.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFBorder.h"

// A new, empty annotation of the layer's own class for a subtype (the markup class for
// "Highlight", "Underline" and "StrikeOut"), on no page; null for subtypes without a class of
// their own.
std::shared_ptr<PDFAnnotation> PDFAnnotationOfLayerClass(const QString& subtype);
