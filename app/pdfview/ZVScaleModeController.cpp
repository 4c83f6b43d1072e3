#include "pdfview/ZVScaleModeController.h"

#include "VQNotificationCenter.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFView.h"
#include "pdfkit/view/PDFViewTypes.h"

#include <QCoreApplication>
#include <QEvent>

#include <cmath>

ZVScaleModeController::ZVScaleModeController(PDFView* view)
    : QObject(view)
    , m_view(view)
    , m_watched(view)
{
    if (!view)
        return;
    view->installEventFilter(this);
    VQNotificationCenter::addObserver(this, &ZVScaleModeController::onScaleChanged, PDFViewScaleChangedNotification,
                                      view);
}

ZVScaleModeController::~ZVScaleModeController()
{
    VQNotificationCenter::removeObserver(this, true);
}

std::optional<PDFViewScaleMode> ZVScaleModeController::scaleModeFromRaw(qint64 raw)
{
    switch (raw) {
    case 0:
        return PDFViewScaleMode::none;
    case 1:
        return PDFViewScaleMode::fitWidth;
    case 2:
        return PDFViewScaleMode::fitPage;
    default:
        return std::nullopt;
    }
}

namespace {

int columns(const PDFView& view)
{
    return PDFDisplayModeIsTwoUp(view.displayMode()) ? 2 : 1;
}

QSizeF currentPageSize(const PDFView& view)
{
    const auto page = view.currentPage();
    return page ? page->boundsForBox(view.displayBox()).size() : QSizeF(0, 0);
}

} // namespace

void ZVScaleModeController::applyFittedFactor(double factor)
{
    // An empty document, or a view not yet laid out, has nothing to fit: keep the old scale
    // rather than setting an infinite or negative one.
    if (!std::isfinite(factor) || factor <= 0)
        return;
    // Stored before it is set, so the scale-changed notification the setting causes finds the
    // fit's own factor and keeps the mode.
    m_scaleFactorByMode = factor;
    m_view->setScaleFactor(factor);
    // A factor the view does not take (outside its range) ends the mode, also when the view
    // was already at its limit and so announced no change.
    if (std::abs(m_view->scaleFactor() - factor) > fitTolerance)
        m_scaleMode = PDFViewScaleMode::none;
}

void ZVScaleModeController::zoomToFitWidth()
{
    if (!m_view)
        return;
    const double pageWidth = currentPageSize(*m_view).width();
    const double available = m_view->width() - m_view->scrollerWidth();
    applyFittedFactor(available / (pageWidth * columns(*m_view)));
}

void ZVScaleModeController::zoomToFitPage()
{
    if (!m_view)
        return;
    const QSizeF size = currentPageSize(*m_view);
    if (size.height() > size.width() * columns(*m_view)) {
        const double gap = m_view->displaysPageBreaks() ? pageBreakGap : 0.0;
        applyFittedFactor(m_view->height() / (size.height() + gap));
    } else {
        zoomToFitWidth();
    }
}

void ZVScaleModeController::refit()
{
    switch (m_scaleMode) {
    case PDFViewScaleMode::fitWidth:
        zoomToFitWidth();
        break;
    case PDFViewScaleMode::fitPage:
        zoomToFitPage();
        break;
    case PDFViewScaleMode::none:
        break;
    }
}

void ZVScaleModeController::zoomActualSize()
{
    m_scaleMode = PDFViewScaleMode::none;
    if (m_view)
        m_view->setScaleFactor(1.0);
}

void ZVScaleModeController::zoomIn()
{
    m_scaleMode = PDFViewScaleMode::none;
    // The platform's own step: a view that forwards its zoomIn here must not be asked again.
    if (m_view)
        m_view->PDFView::zoomIn();
}

void ZVScaleModeController::zoomOut()
{
    m_scaleMode = PDFViewScaleMode::none;
    if (m_view)
        m_view->PDFView::zoomOut();
}

bool ZVScaleModeController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Resize && !m_forwardingResize) {
        // The view handles the resize first (its layout and scroll ranges), then the fit follows.
        m_forwardingResize = true;
        QCoreApplication::sendEvent(watched, event);
        m_forwardingResize = false;
        // A bar showing or hiding above the view freezes its clip view while it scrolls the
        // pages back under the pointer; a new fit then would move them after all.
        if (!m_view || !m_view->isClipViewFrozen())
            refit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ZVScaleModeController::onScaleChanged(const Notification&)
{
    if (m_view && std::abs(m_view->scaleFactor() - m_scaleFactorByMode) > fitTolerance)
        m_scaleMode = PDFViewScaleMode::none;
}
