// The application view's page drawing: overlays on page views, the selected annotation's frame,
// tinted pages in the sunset and night themes, and jumps that show as one change in those themes.

#include "pdfview/ZVPDFView.h"

#include "annotations/ZVAnnotationMarkup.h"
#include "annotations/ZVAnnotationDrawing.h"
#include "annotations/ZVAnnotationKinds.h"
#include "engine/ZVSelectionHandles.h"
#include "pdfview/VQOverlayView.h"
#include "pdfview/ZVPageTint.h"
#include "pdfview/ZVToolCursors.h"
#include "theme/ZVThemeProvider.h"

#include "foundation/MainQueue.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFPageView.h"

#include "VQViewHelpers.h"

#include <QPainter>
#include <QPointer>

namespace {

// Handles of the selected annotation: discs 1.75 times this across, in page points.
constexpr qreal kFocusHandleSize = 3.0;
// How far the frame of a selected note and the handles of a selected free text stand off.
constexpr qreal kNoteFrameGrowth = 5.0;
constexpr qreal kFreeTextFrameGrowth = 2.0;
// How long the view keeps still after a jump in the themes with tinted pages.
constexpr double kScreenUpdateHoldSeconds = 0.0835;

// The outline around the lines of a text markup of the layer's own class: its quadrilaterals
// merged, in page space.
QPainterPath markupOutline(const PDFAnnotationMarkup& markup)
{
    const QList<QPointF> points = markup.quadrilateralPoints();
    const QPointF origin = markup.bounds().topLeft();
    QPainterPath outline;
    for (qsizetype i = 0; i + 3 < points.size(); i += 4) {
        // Corners upper-left, upper-right, lower-left, lower-right: walked round.
        QPolygonF quad{origin + points[i], origin + points[i + 1], origin + points[i + 3], origin + points[i + 2]};
        quad.append(quad.first());
        QPainterPath piece;
        piece.addPolygon(quad);
        outline = outline.united(piece);
    }
    return outline.simplified();
}

// One device pixel wide, dashed 2 points on and 2 off, in the theme's accent colour.
void strokeDashed(QPainter& painter, const QPainterPath& path)
{
    ZVStrokeStyle style{ZVThemeProvider::current()->primaryColor(), vq_lineWidth(painter), {2.0, 2.0}};
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.strokePath(path, ZVStrokePen(style, Qt::FlatCap, Qt::MiterJoin));
}

} // namespace

// ---- Overlays -------------------------------------------------------------------------------------

void ZVPDFView::didAddPageView(PDFPageView* pageView, const std::shared_ptr<PDFPage>& page, int index)
{
    YPDFView::didAddPageView(pageView, page, index);
    if (!pageView || !page)
        return;
    vq_addSubview(pageView, new VQOverlayView(page, this), 0, 0, VQWindowOrdering::Above, nullptr);
}

VQOverlayView* ZVPDFView::overlayForPage(const PDFPage* page) const
{
    PDFPageView* pageView = pageViewForPage(page);
    return pageView ? pageView->findChild<VQOverlayView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ZVPDFView::setNeedsDisplayForAnnotation(const std::shared_ptr<PDFAnnotation>&) {}

void ZVPDFView::drawPagePost(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    // Skips the base view's own selected-annotation, area and stroke drawing: the overlay over the
    // page draws them above the annotations.
    PDFView::drawPagePost(page, painter);
}

// ---- Focus ring -----------------------------------------------------------------------------------

void ZVPDFView::drawFocusRingForSelectedAnn(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    const auto annotation = selectedAnn();
    if (!painter || !annotation || !annotation->page() || annotation->page() != page)
        return;
    painter->setPen(ZVThemeProvider::current()->primaryColor());

    if (const auto* markup = dynamic_cast<const ZVAnnotationMarkup*>(annotation.get())) {
        strokeDashed(*painter, markup->enclosedPath());
        return;
    }
    if (const auto* markup = dynamic_cast<const PDFAnnotationMarkup*>(annotation.get())) {
        strokeDashed(*painter, markupOutline(*markup));
        return;
    }
    if (const auto* line = dynamic_cast<const PDFAnnotationLine*>(annotation.get())) {
        const QPointF origin = line->bounds().topLeft();
        ZVDrawSelectionHandle(*painter, origin + line->startPoint(), kFocusHandleSize);
        ZVDrawSelectionHandle(*painter, origin + line->endPoint(), kFocusHandleSize);
        return;
    }
    // Bounds are in page space here whatever the displayed box, so the frame needs no correction
    // for pages whose crop box starts away from the media box's corner.
    // Around the look where the page shows it: one the file keeps upright on a turned page lies
    // off the bounds.
    QRectF rect = annotation->shownBounds();
    if (YExtensions::isText(*annotation))
        rect.adjust(-kNoteFrameGrowth, -kNoteFrameGrowth, kNoteFrameGrowth, kNoteFrameGrowth);
    else if (YExtensions::isFreeText(*annotation))
        rect.adjust(-kFreeTextFrameGrowth, -kFreeTextFrameGrowth, kFreeTextFrameGrowth, kFreeTextFrameGrowth);
    if (YExtensions::isResizable(*annotation)) {
        ZVDrawSelectionHandlesForRect(*painter, rect, kFocusHandleSize);
    } else {
        QPainterPath frame;
        frame.addRect(rect);
        strokeDashed(*painter, frame);
    }
}

// ---- Tinted pages -----------------------------------------------------------------------------------

void ZVPDFView::drawPage(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    YPDFView::drawPage(page, painter);
    if (page && painter)
        ZVTintPage(*painter, page->boundsForBox(displayBox()), ZVPageTintFor(ZVThemeProvider::current()));
}

// ---- Jumps ------------------------------------------------------------------------------------------

namespace {

// Holds the view's painting around a jump in the themes with tinted pages: every jump there adds
// one hold and takes it away a moment later, so overlapping jumps end together after the last.
template <class Jump>
void jumpHoldingScreenUpdates(ZVPDFView* view, int& holds, Jump&& jump)
{
    if (ZVPageTintFor(ZVThemeProvider::current()) == ZVPageTint::None) {
        jump();
        return;
    }
    if (holds++ == 0)
        view->setUpdatesEnabled(false);
    jump();
    QPointer<ZVPDFView> guard(view);
    int* counter = &holds;
    MainQueue::after(
        MainQueue::seconds(kScreenUpdateHoldSeconds),
        [guard, counter] {
            if (guard && --*counter == 0)
                guard->setUpdatesEnabled(true);
        },
        view);
}

} // namespace

void ZVPDFView::goToPage(const std::shared_ptr<PDFPage>& page)
{
    jumpHoldingScreenUpdates(this, m_screenUpdateHolds, [&] { YPDFView::goToPage(page); });
}

void ZVPDFView::goToDestination(const PDFDestination& destination)
{
    jumpHoldingScreenUpdates(this, m_screenUpdateHolds, [&] { YPDFView::goToDestination(destination); });
}

void ZVPDFView::goToRect(const QRectF& rect, const std::shared_ptr<PDFPage>& page)
{
    jumpHoldingScreenUpdates(this, m_screenUpdateHolds, [&] { YPDFView::goToRect(rect, page); });
}

void ZVPDFView::goToSelection(const PDFSelection& selection)
{
    jumpHoldingScreenUpdates(this, m_screenUpdateHolds, [&] { YPDFView::goToSelection(selection); });
}

// ---- Cursors --------------------------------------------------------------------------------------

QCursor ZVPDFView::cursorForToolMode(PDFToolMode mode) const
{
    return ZVToolCursors::cursorForToolMode(mode);
}
