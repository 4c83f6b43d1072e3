#pragma once

#include "support/ZVResizeHandle.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class PDFAnnotation;
class PDFDestination;
class PDFPage;

// What the engine, the views and the sidebars ask of any annotation: its kind, how it is hit,
// moved and resized, what undo watches on it, its icon and where it is. These work on every
// annotation, whatever class made it; the program's classes (ZVAnnotationBehaviour) refine a few.
namespace YExtensions {

// ---- Kinds, by the annotation's type string ---------------------------------------------------
bool isHighlight(const PDFAnnotation& a);
bool isUnderline(const PDFAnnotation& a);
bool isStrikeOut(const PDFAnnotation& a);
bool isInk(const PDFAnnotation& a);
bool isLine(const PDFAnnotation& a);
bool isCircle(const PDFAnnotation& a);
bool isSquare(const PDFAnnotation& a);
bool isFreeText(const PDFAnnotation& a);
bool isText(const PDFAnnotation& a); // a note
bool isStamp(const PDFAnnotation& a);
bool isLink(const PDFAnnotation& a);

// Highlight, underline or strike-out.
bool isMarkup(const PDFAnnotation& a);
// Neither markup, nor ink, nor a note.
bool isResizable(const PDFAnnotation& a);
bool isMovable(const PDFAnnotation& a);
// Notes and free texts open an in-place editor.
bool isEditable(const PDFAnnotation& a);
// Kinds whose text the annotation list shows: markup, free text, note.
bool isLiteral(const PDFAnnotation& a);
bool hasBorder(const PDFAnnotation& a);
// Pop-ups and links are never selected or listed.
bool isValid(const PDFAnnotation& a);
// Kinds the page overlay draws instead of page renders.
bool shouldDisplayOnOverlay(const PDFAnnotation& a);
// Whether an in-place editor has it open (only the program's note and free-text classes can).
bool isEditing(const PDFAnnotation& a);
void setIsEditing(PDFAnnotation& a, bool editing);
// A line whose two points are exactly equal (false for other kinds).
bool isEmptyLine(const PDFAnnotation& a);

// ---- Border -------------------------------------------------------------------------------------
// The border's values; 0, 0 and none without a border.
int borderStyle(const PDFAnnotation& a);
qreal borderLineWidth(const PDFAnnotation& a);
QList<qreal> borderDashPattern(const PDFAnnotation& a);
// Each replaces the border, keeping its other values; markup has no border and is left alone.
// Style 0 on an annotation without a border, a width of 0 or less, and an empty pattern on an
// annotation without a border leave it without one.
void setBorderStyle(PDFAnnotation& a, int style);
void setBorderLineWidth(PDFAnnotation& a, qreal width);
void setBorderDashPattern(PDFAnnotation& a, const QList<qreal>& pattern);

// ---- Geometry (page space) ------------------------------------------------------------------
// The rectangle holding what is drawn: the bounds where the page shows them (shownBounds: a look
// kept upright on a turned page lies off them), except for ink (its strokes) and the program's
// note (grown by 2).
QRectF enclosedBounds(const PDFAnnotation& a);
// Lines: within max(4, half the width) of the segment, even outside the bounds. Circles: inside
// the inscribed ellipse. Ink: near a stroke. Others: inside the enclosed bounds (lower and left
// edges inside, upper and right outside), never where the bounds reach further than 14,400 points
// (the largest page) from the page's media box.
bool hitTest(const PDFAnnotation& a, QPointF p);
// The rectangle to redraw around an annotation with these bounds and line width.
QRectF displayRectForBounds(const PDFAnnotation& a, const QRectF& bounds, qreal lineWidth);
QRectF displayRect(const PDFAnnotation& a);
// The handle under p for a view at `scaleFactor`: squares of 8 view points whatever the zoom. A
// line has one on each end point (MinX start, MaxX end); where both are under p, the start.
ZVResizeHandle resizeHandleForPoint(const PDFAnnotation& a, QPointF p, qreal scaleFactor);

// ---- Identity, undo, icons, place ----------------------------------------------------------
// The author from "UserName" (left as it is when none is stored) and the modification date now.
void registerUserName(PDFAnnotation& a);
// The key paths undo observes for the annotation's type; empty for kinds undo does not follow.
QStringList keysForValuesToObserveForUndo(const QString& type);
QStringList keysForValuesToObserveForUndo(const PDFAnnotation& a);

// The 18-point template icon "Ann_<type>_18pt" as a bitmap at `devicePixelRatio`; null (and a
// log line) when no such image is registered. Found icons are kept for the rest of the run.
QImage iconForType(const QString& type, qreal devicePixelRatio = 1.0);
QImage typeIcon(const PDFAnnotation& a, qreal devicePixelRatio = 1.0);

// A destination at the upper-left corner of the bounds on the annotation's page; none when the
// annotation is on no page.
std::optional<PDFDestination> destination(const PDFAnnotation& a);
// The index of the annotation's page; -1 when it is on no page (or the page in no document).
int pageIndex(const PDFAnnotation& a);

// The page's annotations in order, without pop-ups and links.
std::vector<std::shared_ptr<PDFAnnotation>> validAnnotations(const PDFPage& page);

} // namespace YExtensions
