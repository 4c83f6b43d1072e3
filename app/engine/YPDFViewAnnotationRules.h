#pragma once

#include <QRectF>
#include <QStringList>

class PDFAnnotation;

// What the base PDF view needs to know about an annotation's kind: whether it can be selected,
// moved or resized, what to redraw around it and which of its properties undo watches.
namespace YPDFViewAnnotationRules {

// Links and pop-ups are never selected.
bool isValid(const PDFAnnotation* annotation);
// Highlight, underline and strike-out.
bool isMarkup(const PDFAnnotation* annotation);
// Everything but text markup.
bool isMovable(const PDFAnnotation* annotation);
// Neither markup, nor ink, nor a note.
bool isResizable(const PDFAnnotation* annotation);
// The page-space rectangle a redraw must cover: the bounds, grown by the border's width for
// lines and ink, whose strokes run along the bounds' edges.
QRectF displayRect(const PDFAnnotation* annotation);
// The key paths whose changes undo records for this kind; empty for kinds the program does
// not edit (stamps, links, pop-ups, anything else).
QStringList keysForValuesToObserveForUndo(const PDFAnnotation* annotation);

} // namespace YPDFViewAnnotationRules
