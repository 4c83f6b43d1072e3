#include "pdfkit/view/PDFPrinting.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFView.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {
// Above this, rendering costs memory without a visible gain on paper.
constexpr double kMaxPrintDpi = 300.0;
// A page image is never larger than this many pixels; larger pages print at a lower resolution.
constexpr double kMaxPixels = 60.0e6;
} // namespace

bool PDFPrintDocument(PDFDocument& document, QPrinter* printer, PDFDisplayBox box, bool autoRotate,
                      bool withAnnotations)
{
    // The document's own restriction is honoured: a file that forbids printing is not printed.
    if (!printer || document.isLocked() || !document.allowsPrinting() || document.pageCount() == 0)
        return false;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const int from = printer->fromPage() > 0 ? printer->fromPage() - 1 : 0;
    const int to = printer->toPage() > 0 ? std::min(printer->toPage(), document.pageCount()) - 1 : document.pageCount() - 1;
    bool first = true;
    for (int index = from; index <= to; ++index) {
        const auto page = document.pageAtIndex(index);
        if (!page)
            continue;
        if (!first && !printer->newPage()) {
            painter.end();
            return false;
        }
        first = false;

        const QRectF sheet = printer->pageLayout().paintRectPixels(printer->resolution());
        const QSizeF size = page->displaySize(box);
        if (size.isEmpty())
            continue;
        const bool sheetLandscape = sheet.width() > sheet.height();
        const bool pageLandscape = size.width() > size.height();
        const bool turn = autoRotate && sheetLandscape != pageLandscape && std::abs(size.width() - size.height()) > 1;
        const QSizeF fitted = turn ? size.transposed() : size;
        // Points to printer pixels, shrunk to fit the printable area.
        const double fit = std::min(sheet.width() / fitted.width(), sheet.height() / fitted.height());
        double dpi = std::min<double>(printer->resolution(), kMaxPrintDpi);
        dpi = std::min(dpi, 72.0 * std::sqrt(kMaxPixels / (size.width() * size.height())));
        const QImage image = page->imageForBox(box, dpi / 72.0, withAnnotations);
        if (image.isNull())
            continue;

        painter.save();
        const QSizeF target = fitted * fit;
        // The painter's origin is the printable area's top-left.
        painter.translate((sheet.width() - target.width()) / 2, (sheet.height() - target.height()) / 2);
        if (turn) {
            painter.translate(target.width(), 0);
            painter.rotate(90);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), size * fit), image);
        painter.restore();
    }
    return painter.end();
}

bool PDFView::printWithPrinter(QPrinter* printer, bool autoRotate, bool withAnnotations)
{
    return m_document && PDFPrintDocument(*m_document, printer, m_displayBox, autoRotate, withAnnotations);
}

bool PDFView::runPrintPanel(QPrinter* printer)
{
    QPrintDialog dialog(printer, this);
    dialog.setMinMax(1, m_document ? std::max(1, m_document->pageCount()) : 1);
    return dialog.exec() == QDialog::Accepted;
}

bool PDFView::printWithPanel(QPrinter* printer, bool autoRotate, bool withAnnotations)
{
    if (!m_document || !m_document->allowsPrinting())
        return false;
    std::unique_ptr<QPrinter> owned;
    if (!printer) {
        owned = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = owned.get();
    }
    if (!runPrintPanel(printer))
        return false;
    return printWithPrinter(printer, autoRotate, withAnnotations);
}
