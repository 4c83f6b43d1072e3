#pragma once

#include "pdfkit/core/PDFAnnotation.h"

#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

// The look of an annotation as a one-page vector PDF, for the PDF layer to write as the
// annotation's appearance (PDFAnnotation::customAppearance). `draw` paints in page space (y up),
// as the page overlay's painters do, whatever reaches into `rect`. The page covers `rect` from its
// top-left corner, grown right and down to whole points (a PDF writer's page has whole-point
// sides); the answer's rect is `rect` itself, so the look's place never reaches past it (past a
// page's edge, for one that ends there). None for a rectangle with no area or that is not finite.
std::optional<PDFAnnotationAppearance> ZVDrawnAppearance(const QRectF& rect,
                                                         const std::function<void(QPainter&)>& draw);
