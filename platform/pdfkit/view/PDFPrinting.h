#pragma once

#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/view/PDFPrintRequest.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class PDFDocument;
class PDFPrintCopy;
class QPrinter;
class QThread;

// How pages go onto paper.
struct PDFPrintOptions {
    PDFDisplayBox box = kPDFDisplayBoxCropBox;
    // A landscape page on portrait paper (or the reverse) is turned to fill the sheet.
    bool autoRotate = true;
    bool withAnnotations = true;
    // The page printed when the panel's choice is the current page (0-based; -1 for none).
    int currentPageIndex = -1;
};

// Prints a document from a private copy of its current bytes (PDFPrintCopy), so the document the
// user edits is never touched. The print is a PDF file of sheets drawn from the pages' own
// content (text, paths and images as they are), each page's box fitted into the printable area,
// centred, keeping the page's own rotation: a printer set to print to a file gets that file
// (written whole, then put in place), a print queue is handed it (PDFPrintSubmit). Only a queue
// that refuses PDF gets pictures of the pages, rendered at the printer's resolution (at most
// 300 dpi) in tiles. The printer's range, page order, copies, collation, duplex, paper and
// orientation are honoured. Answers false when there is nothing to print or the printer fails,
// with the reason in *error when given. Blocks until done; PDFPrintJob prints off the main
// thread.
bool PDFPrintDocument(PDFDocument& document, QPrinter* printer, PDFDisplayBox box, bool autoRotate,
                      bool withAnnotations, QString* error = nullptr);

// A print that runs on a worker thread while the event loop keeps turning: the copy is made and
// every page rendered and sent there. Made on the main thread, started once, then it reports
// progress and its end through signals (on the main thread). Deleting it cancels it and waits.
class PDFPrintJob : public QObject {
    Q_OBJECT
public:
    // The document's edits are taken now (main thread); later edits do not reach the print.
    // The job owns the printer from here on.
    PDFPrintJob(PDFDocument& document, std::unique_ptr<QPrinter> printer, const PDFPrintOptions& options,
                QObject* parent = nullptr);
    // The same with the request given rather than read from the printer, which then serves only
    // a queue that refuses PDF (and may be null).
    PDFPrintJob(PDFDocument& document, const PDFPrintRequest& request, std::unique_ptr<QPrinter> printer,
                const PDFPrintOptions& options, QObject* parent = nullptr);
    ~PDFPrintJob() override;

    // False when the document cannot be printed at all (locked, forbids printing, cannot be
    // written); errorString says why and start does nothing.
    bool isValid() const;
    QString errorString() const;
    QPrinter* printer() const { return m_printer.get(); }

    void start();
    // Stops after the page being rendered; the job then finishes without success.
    void cancel();
    bool isRunning() const;
    bool isFinished() const { return m_finished; }
    bool succeeded() const { return m_succeeded; }
    bool wasCancelled() const { return m_cancel.load(); }

signals:
    // Sheets made so far, of the number the printer's choices ask for.
    void progressed(int printed, int total);
    // Once, on the main thread; errorString says why when it failed (empty when cancelled).
    void finished(bool ok);

private:
    void onThreadFinished();

    std::unique_ptr<QPrinter> m_printer;
    PDFPrintOptions m_options;
    PDFPrintRequest m_request;
    std::function<std::unique_ptr<PDFPrintCopy>(QString*)> m_maker;
    QString m_error;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    bool m_succeeded = false;
    bool m_finished = false;
    // Written by the worker, read on the main thread after it ended.
    bool m_workerOk = false;
    QString m_workerError;
};
