// Printing the view's document, with every annotation or with none. The print is made from a
// copy of the document's current bytes on a worker thread, so the document being edited is not
// touched (no change, no undo step) and the window keeps answering during a long print.

#include "pdfview/ZVPDFView.h"

#include "document/ZVAlertPresenter.h"
#include "document/ZVDocument.h"
#include "pdfview/ZVPrintOutputFile.h"
#include "pdfview/ZVPrintPresenter.h"

#include "foundation/MainQueue.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/view/PDFPrinting.h"

#include <QCoreApplication>
#include <QPrinter>

namespace {

void reportPrintFailure(const QString& title, const QString& reason)
{
    ZVAlert alert;
    alert.style = ZVAlert::Style::warning;
    alert.messageText = QObject::tr("\"%1\" could not be printed.").arg(title);
    alert.informativeText = reason;
    MainQueue::async([alert] { ZVAlertPresenter::current().runModal(alert); });
}

// A print written over a document's file would leave only pictures of its pages. The dialog
// offers a file of its own, but the user can still type the path of the document's file (the one
// it has now: after Save As, the file it was saved as), of another document open in the program,
// or a link to one: the same file is found through any path. The reason, or none.
QString refusalToPrintOnto(const QPrinter& printer, const std::shared_ptr<ZVDocument>& document)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return {};
    const auto shown = ZVPDFView::shownDocumentWithFile(printer.outputFileName());
    if (!shown)
        return {};
    if (shown == document)
        return QObject::tr("The file to print to is the document itself. Choose another output file.");
    return QObject::tr("The file to print to is that of the open document \"%1\". Choose another output file.")
        .arg(shown->title());
}

} // namespace

void ZVPDFView::printWithAnnotations(bool withAnnotations)
{
    const auto document = this->document();
    if (!document)
        return;
    ZVPrintPresenter& presenter = ZVPrintPresenter::current();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(title());
    if (!presenter.runPrintPanel(*printer, this, document->pageCount(), currentPageIndex() + 1,
                                 ZVProposedPrintOutputFile(PDFDocumentZelvado::fileURL(document.get()), title())))
        return;
    if (const QString refusal = refusalToPrintOnto(*printer, zvDocument()); !refusal.isEmpty()) {
        reportPrintFailure(title(), refusal);
        return;
    }
    PDFPrintOptions options;
    options.box = displayBox();
    options.autoRotate = true;
    options.withAnnotations = withAnnotations;
    options.currentPageIndex = currentPageIndex();
    // The job is not the view's child: a view deleted during the print cancels it, but the job
    // still has to end its worker and report to the application after the view is gone.
    auto* job = new PDFPrintJob(*document, std::move(printer), options, QCoreApplication::instance());
    if (!job->isValid()) {
        reportPrintFailure(title(), job->errorString());
        delete job;
        return;
    }
    const QString name = title();
    connect(job, &PDFPrintJob::finished, job, [job, name](bool ok) {
        if (!ok && !job->wasCancelled())
            reportPrintFailure(name, job->errorString());
        job->deleteLater();
    });
    m_printJobs.removeAll(nullptr);
    m_printJobs.append(job);
    job->start();
    presenter.showProgress(*job, this);
}

void ZVPDFView::cancelPrinting()
{
    for (const QPointer<PDFPrintJob>& job : std::as_const(m_printJobs))
        if (job)
            job->cancel();
    m_printJobs.clear();
}
