// The application view's scale modes and last reading position, kept by its scale-mode
// controller and stored through ZVLastPosition.
#include "pdfview/ZVPDFView.h"

#include "pdfview/ZVLastPosition.h"
#include "pdfview/ZVScaleModeController.h"

// Passes each scale and zoom call on to m_scaling, so the mode and its factor have one home.
// Saving and restoring hand that same object to ZVLastPosition together with the view, while
// asking whether a status exists needs the view alone. m_scaling is used unchecked, so it must be
// set before any call.
PDFViewScaleMode ZVPDFView::scaleMode() const
{
    return m_scaling->scaleMode();
}

void ZVPDFView::setScaleMode(PDFViewScaleMode mode)
{
    m_scaling->setScaleMode(mode);
}

double ZVPDFView::scaleFactorByMode() const
{
    return m_scaling->scaleFactorByMode();
}

void ZVPDFView::zoomToFitWidth()
{
    m_scaling->zoomToFitWidth();
}

void ZVPDFView::zoomToFitPage()
{
    m_scaling->zoomToFitPage();
}

void ZVPDFView::zoomActualSize()
{
    m_scaling->zoomActualSize();
}

void ZVPDFView::zoomIn()
{
    m_scaling->zoomIn();
}

void ZVPDFView::zoomOut()
{
    m_scaling->zoomOut();
}

void ZVPDFView::saveStatus()
{
    ZVLastPosition::saveStatus(this, m_scaling);
}

bool ZVPDFView::hasSavedStatus() const
{
    return ZVLastPosition::hasSavedStatus(this);
}

void ZVPDFView::restoreStatus()
{
    ZVLastPosition::restoreStatus(this, m_scaling);
}
