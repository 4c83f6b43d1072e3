#include "ZVAnnotationKindDrawing.h"

#include "ZVFreeTextDrawing.h"
#include "graphics/ZVNamedImages.h"
#include "support/ZVGeometry.h"
#include "support/ZVScreenMetrics.h"

#include "VQBezierPath.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationInk.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFPage.h"

#include <QPainter>

#include <algorithm>

namespace {

const QString kNoteIconName = QStringLiteral("Ann_Text_18pt");
// A note's box reaches this far beyond its bounds on every side.
constexpr qreal kNoteBoxMargin = 2.0;

} // namespace

namespace YExtensions {

ZVStrokeStyle strokeStyle(const PDFAnnotation& annotation)
{
    ZVStrokeStyle style{annotation.color(), 0.0, {}};
    const auto border = annotation.border();
    if (border && annotation.displaysBorder()) {
        style.lineWidth = border->lineWidth();
        style.dashPattern = border->drawnDashPattern();
    }
    return style;
}

Qt::Alignment alignmentForTextAlignment(int alignment, const QString& text)
{
    switch (alignment) {
    case NSTextAlignmentRight:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case NSTextAlignmentCenter:
        return Qt::AlignHCenter;
    case NSTextAlignmentJustified:
        return Qt::AlignJustify;
    case NSTextAlignmentNatural:
        return (text.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    default:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    }
}

void draw(const PDFAnnotationLine& line, QPainter& painter)
{
    if (line.startPoint() == line.endPoint())
        return;
    const QPointF origin = line.bounds().topLeft();
    ZVDrawLine(painter, origin + line.startPoint(), origin + line.endPoint(), line.startLineStyle(),
               line.endLineStyle(), strokeStyle(line));
}

void draw(const PDFAnnotationShape& shape, QPainter& painter)
{
    const ZVShapeKind kind = shape.type() == PDFAnnotationSubtypeCircle ? ZVShapeKind::Circle : ZVShapeKind::Square;
    // The colour's alpha is the annotation's opacity (/CA), which the file applies to the
    // whole shape, the fill included.
    QColor interior = shape.interiorColor();
    const QColor color = shape.color();
    if (interior.isValid() && color.isValid() && color.alpha() > 0)
        interior.setAlphaF(interior.alphaF() * color.alphaF());
    ZVDrawShape(painter, kind, shape.bounds(), interior, strokeStyle(shape));
}

namespace {

ZVFreeTextStyle freeTextStyle(const PDFAnnotationFreeText& freeText, bool hiddenBorderToo)
{
    ZVFreeTextStyle style;
    style.font = freeText.font();
    style.fontColor = freeText.fontColor();
    style.alignment = alignmentForTextAlignment(freeText.alignment(), freeText.contents());
    style.background = freeText.color();
    style.border = strokeStyle(freeText);
    if (hiddenBorderToo && freeText.border()) {
        style.border.lineWidth = freeText.border()->lineWidth();
        style.border.dashPattern = freeText.border()->drawnDashPattern();
    }
    // The box's colour is its background; its frame is drawn in the text's colour.
    style.border.color = freeText.fontColor();
    const auto page = freeText.page();
    style.textRotation = freeText.textRotation().value_or(page ? page->rotation() : 0);
    return style;
}

} // namespace

void draw(const PDFAnnotationFreeText& freeText, QPainter& painter)
{
    ZVDrawFreeText(painter, freeText.bounds(), freeText.contents(), freeTextStyle(freeText, false));
}

void drawAsWritten(const PDFAnnotationFreeText& freeText, QPainter& painter)
{
    ZVDrawFreeText(painter, freeText.bounds(), freeText.contents(), freeTextStyle(freeText, true));
}

void growToFitText(PDFAnnotationFreeText& freeText)
{
    const auto page = freeText.page();
    const QRectF limit = page ? page->boundsForBox(kPDFDisplayBoxCropBox) : QRectF(0, -1e6, 1e6, 2e6);
    // It stops short of the annotations around it: grown over them, it would hide them, and
    // every reader would draw its words over theirs.
    std::vector<QRectF> neighbours;
    if (page)
        for (const auto& other : page->annotations())
            if (other && other.get() != &freeText && !other->isHiddenInFile()
                && other->type() != PDFAnnotationSubtypePopup && !other->bounds().isEmpty())
                neighbours.push_back(other->bounds());
    // Sized as the file draws it: the border counts even where the view hides it.
    const QRectF grown =
        ZVFreeTextGrownBounds(freeText.bounds(), freeText.contents(), freeTextStyle(freeText, true), limit, neighbours);
    if (grown != freeText.bounds())
        freeText.setBounds(grown);
}

void draw(const PDFAnnotationInk& ink, QPainter& painter)
{
    const QRectF bounds = ink.bounds();
    if (!(bounds.width() > 0) || !(bounds.height() > 0))
        return;
    ZVDrawInkPaths(painter, ink.paths(), bounds.topLeft(), strokeStyle(ink));
}

QRectF noteBox(const PDFAnnotationText& note)
{
    const QRectF bounds = note.bounds();
    if (!(bounds.width() > 0) || !(bounds.height() > 0))
        return {};
    return bounds.adjusted(-kNoteBoxMargin, -kNoteBoxMargin, kNoteBoxMargin, kNoteBoxMargin);
}

void draw(const PDFAnnotationText& note, QPainter& painter)
{
    const QRectF bounds = note.bounds();
    const QRectF box = noteBox(note);
    if (box.isEmpty())
        return;
    // The icon bitmap for the density it lands at, the painter's scale included (a zoomed page,
    // a dense PDF device).
    const qreal density =
        std::max(painter.device() ? painter.device()->devicePixelRatioF() : 1.0, 1.0 / vq_devicePixelSize(&painter));
    ZVDrawNoteBox(painter, bounds, box, note.color(), ZVNamedImages::imageNamed(kNoteIconName).representation(density));
}

void adjustBoundsIfNeeded(PDFAnnotationFreeText& freeText)
{
    const QFont font = freeText.font();
    const qreal pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() > 0 ? font.pixelSize() : 12.0;
    const auto page = freeText.page();
    QRectF adjusted =
        ZVFreeTextAdjustedBounds(freeText.bounds(), pointSize, ZVScreenPixelsPerInch(), page ? page->rotation() : 0);
    // On the page as readers show it, which they cut at its crop box: a click near an edge moves
    // the box in, as pasting does.
    if (page && adjusted != freeText.bounds())
        adjusted = ZVConstrainRectToRect(adjusted, page->boundsForBox(kPDFDisplayBoxCropBox));
    if (adjusted != freeText.bounds())
        freeText.setBounds(adjusted);
}

bool draw(const PDFAnnotation& annotation, QPainter& painter)
{
    if (const auto* line = dynamic_cast<const PDFAnnotationLine*>(&annotation))
        draw(*line, painter);
    else if (const auto* shape = dynamic_cast<const PDFAnnotationShape*>(&annotation))
        draw(*shape, painter);
    else if (const auto* freeText = dynamic_cast<const PDFAnnotationFreeText*>(&annotation))
        draw(*freeText, painter);
    else if (const auto* ink = dynamic_cast<const PDFAnnotationInk*>(&annotation))
        draw(*ink, painter);
    else if (const auto* note = dynamic_cast<const PDFAnnotationText*>(&annotation))
        draw(*note, painter);
    else
        return false;
    return true;
}

bool drawWithBox(const PDFAnnotation& annotation, PDFDisplayBox box, QPainter& painter)
{
    painter.save();
    if (const auto page = annotation.page()) {
        painter.setTransform(page->transformForBox(box), true);
        // A note's icon stays upright on a turned page, over the place the page shows it at, as
        // readers show the file's note.
        if (const auto* note = dynamic_cast<const PDFAnnotationText*>(&annotation); note && page->rotation())
            painter.setTransform(PDFAnnotationText::uprightTransform(noteBox(*note), page->rotation()), true);
    }
    const bool drawn = draw(annotation, painter);
    painter.restore();
    if (!drawn)
        annotation.drawWithBox(box, &painter);
    return drawn;
}

} // namespace YExtensions
