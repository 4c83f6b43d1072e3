#pragma once

#include "ZVAnnotationDrawing.h"

#include "pdfkit/core/PDFKitTypes.h"

#include <QRectF>
#include <QString>

class PDFAnnotation;
class PDFAnnotationFreeText;
class PDFAnnotationInk;
class PDFAnnotationLine;
class PDFAnnotationShape;
class PDFAnnotationText;
class QPainter;

// How the kinds the program edits draw themselves where no file appearance is used (the page
// overlay, drag feedback): lines, circles, squares, free text, ink and the boxed note icon. Each
// draws nothing while its geometry is empty, which is its state between the press that creates
// it and the first drag.
//
// Painters are in page space (y up) unless the function says otherwise; the painter's state is
// left as it was.
namespace YExtensions {

// The annotation's outline: its colour, its border's width (0 without a border, or while the
// border is hidden for display) and, for a dashed border, its dash pattern.
ZVStrokeStyle strokeStyle(const PDFAnnotation& annotation);

// The horizontal alignment of free text with this alignment value (NSTextAlignment numbering).
// Natural alignment follows the text's direction; unknown values align left.
Qt::Alignment alignmentForTextAlignment(int alignment, const QString& text);

void draw(const PDFAnnotationLine& line, QPainter& painter);
void draw(const PDFAnnotationShape& shape, QPainter& painter);
void draw(const PDFAnnotationFreeText& freeText, QPainter& painter);
// The free text as the file gets it: with its border also while the view hides it.
void drawAsWritten(const PDFAnnotationFreeText& freeText, QPainter& painter);
void draw(const PDFAnnotationInk& ink, QPainter& painter);
// The note as the overlay shows it: its enclosed bounds (the bounds grown by 2) in a framed white
// box, with the registered note icon ("Ann_Text_18pt") tinted in the note's colour.
void draw(const PDFAnnotationText& note, QPainter& painter);
// Where that drawing reaches: the note's enclosed bounds; empty while the bounds have no area.
QRectF noteBox(const PDFAnnotationText& note);

// A free text made by a click, or dragged under 5 points in width or height, becomes one line of
// its font high (at the main screen's resolution) and 100 points wide, the click point 5 points
// inside its left edge at half height (ZVFreeTextAdjustedBounds), as its page shows it, turned or
// not, and moved (or cut down) to lie inside its page's crop box. Larger boxes keep their bounds.
void adjustBoundsIfNeeded(PDFAnnotationFreeText& freeText);
// A free text too small for its text grows in the frame its text reads in, until all of it
// shows, inside its page's crop box and short of the page's other annotations
// (ZVFreeTextGrownBounds): along its lines where a word does not fit or it is a one-line box
// narrower than a new one, then downwards as its text reads, upwards where the page or a
// neighbour ends it, wider where the height there is not enough. It never shrinks.
void growToFitText(PDFAnnotationFreeText& freeText);

// Draws any of the kinds above and answers true; answers false, drawing nothing, for the other
// kinds (text markup, stamps, links, popups, kinds read from files), whose look is their file
// appearance.
bool draw(const PDFAnnotation& annotation, QPainter& painter);

// An annotation as the page overlay shows it, with a painter in the display space of `box` (as
// PDFPage::drawWithBox takes it). The kinds above are drawn from their properties here, in page
// space through the page's transform for the box (an annotation on no page as if the painter were
// in page space), and the answer is true. Every other kind is drawn as page renders show it, from
// its appearance, by the PDF layer (nothing for an annotation on no page), and the answer is false.
bool drawWithBox(const PDFAnnotation& annotation, PDFDisplayBox box, QPainter& painter);

} // namespace YExtensions
