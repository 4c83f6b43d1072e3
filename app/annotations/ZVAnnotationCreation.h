#pragma once

#include <QRectF>

class PDFAnnotationCircle;
class PDFAnnotationFreeText;
class PDFAnnotationInk;
class PDFAnnotationLine;
class PDFAnnotationShape;
class PDFAnnotationSquare;
class PDFAnnotationText;
class UserDefaults;

// The user's current style for new annotations, read from the "Ann_" settings (the pickers write
// them). Each gives a freshly made annotation of the kind the look the user chose; annotations
// read from files or pasted are never passed through these.
namespace YExtensions {

// Colour, arrow heads (ZVLineArrowType), the line from the lower-left to the upper-right corner of
// its bounds, and a border only when the width is above 0.
void applyNewAnnotationStyle(PDFAnnotationLine& line, const UserDefaults& defaults);
// Font (the system font when no name is stored), its colour, a clear background, no border.
void applyNewAnnotationStyle(PDFAnnotationFreeText& freeText, const UserDefaults& defaults);
// The icon type.
void applyNewAnnotationStyle(PDFAnnotationText& note, const UserDefaults& defaults);
// Outline colour, a fill only when its colour is not clear, and a border even of width 0.
void applyNewAnnotationStyle(PDFAnnotationCircle& circle, const UserDefaults& defaults);
void applyNewAnnotationStyle(PDFAnnotationSquare& square, const UserDefaults& defaults);
// Colour and a solid border only when the width is above 0.
void applyNewAnnotationStyle(PDFAnnotationInk& ink, const UserDefaults& defaults);

// A note made by a click (a zero size) is 24 x 24 at the click; other rectangles stay as given.
QRectF newNoteBounds(const QRectF& bounds);

} // namespace YExtensions
