#include "pdfview/ZVPDFView.h"

void ZVPDFView::printWithAnnotations(bool withAnnotations)
{
    // Printing is not there yet.
    Q_UNUSED(withAnnotations);
}
