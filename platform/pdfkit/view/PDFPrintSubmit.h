#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// Handing a finished PDF file to the print system. The print system takes PDF itself and turns
// it into what each printer speaks, so a print keeps its text and vectors all the way to the
// printer; pictures of the pages are left for a printer that refuses PDF.
struct PDFPrintSubmission {
    QString printer; // the print queue's name
    QString title;   // the job's name in the queue
    QString file;    // the PDF file to print; it exists until the submitter answers
    // IPP job attributes, by name: "copies", "multiple-document-handling", "sides", "media".
    QList<QPair<QString, QString>> options;

    QString option(const QString& name) const;
};

enum class PDFSubmitResult {
    submitted,
    // The queue takes no PDF: the pages go to it as pictures instead.
    formatRefused,
    failed,
};

// Called on the print's worker thread; *error says why when it did not submit.
using PDFPrintSubmitter = std::function<PDFSubmitResult(const PDFPrintSubmission&, QString* error)>;

// The submitter in force: the one set last, else PDFSubmitToPrintSystem.
PDFPrintSubmitter PDFCurrentPrintSubmitter();
// Pass an empty function to return to the print system's own. Answers the previous one (empty
// when that was the print system's).
PDFPrintSubmitter PDFSetPrintSubmitter(PDFPrintSubmitter submitter);

// Sends the file to the CUPS queue as a PDF document, with the options as job attributes. CUPS
// lives in a library of its own, loaded by the first call: failed, with *error saying so, where it
// cannot be loaded.
PDFSubmitResult PDFSubmitToPrintSystem(const PDFPrintSubmission& submission, QString* error);
