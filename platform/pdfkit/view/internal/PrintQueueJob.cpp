// The print system's part of PDFSubmitToPrintSystem, in a library of its own: CUPS, and the TLS,
// Kerberos and service discovery libraries it brings, took 10-20 ms to load with the program
// although most runs never print. The first print sent to a queue loads it (PDFPrintSubmit.cpp).
#include "pdfkit/view/PDFPrintSubmit.h"

#include <QFile>
#include <QObject>

#include <cups/cups.h>

namespace {

PDFSubmitResult refused(ipp_status_t status, QString* error)
{
    if (error)
        *error = QObject::tr("The printer did not take the print (%1).").arg(QString::fromUtf8(cupsLastErrorString()));
    return status == IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED ? PDFSubmitResult::formatRefused
                                                                    : PDFSubmitResult::failed;
}

PDFSubmitResult submitToQueue(const PDFPrintSubmission& submission, QString* error)
{
    QFile file(submission.file);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QObject::tr("The print could not be read back (%1).").arg(file.errorString());
        return PDFSubmitResult::failed;
    }
    const QByteArray printer = submission.printer.toUtf8();
    const QByteArray title = submission.title.toUtf8();
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : submission.options)
        count = cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(), count, &options);

    // Said to be PDF rather than left for the scheduler to guess, so a queue that cannot take it
    // says so instead of printing the file's bytes as text.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0)
        return refused(cupsLastError(), error);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE) {
        const ipp_status_t status = cupsLastError();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), job, 0);
        return refused(status, error);
    }
    bool sent = true;
    while (sent && !file.atEnd()) {
        const QByteArray chunk = file.read(1 << 16);
        sent =
            !chunk.isEmpty()
            && cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) == HTTP_STATUS_CONTINUE;
    }
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.constData());
    if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.constData(), job, 0);
        return refused(cupsLastError(), error);
    }
    return PDFSubmitResult::submitted;
}

} // namespace

// As PDFSubmitToPrintSystem finds it when it loads this library.
extern "C" __attribute__((visibility("default"))) PDFSubmitResult zvSubmitPrintJob(const PDFPrintSubmission& submission,
                                                                                 QString* error)
{
    return submitToQueue(submission, error);
}
