#include "pdfkit/view/PDFPrintSubmit.h"

#include "foundation/ModuleEntry.h"

#include <QMutex>
#include <QObject>

namespace {

QMutex submitterMutex;
PDFPrintSubmitter installed;

using QueueEntry = PDFSubmitResult (*)(const PDFPrintSubmission&, QString*);

constexpr const char* kQueueLibrary = "libZVPDFPrintQueue.so";

struct LoadedQueue {
    QueueEntry entry = nullptr;
    QString problem; // why there is no entry
};

// The print system's library, beside this one as the build and an installation place them;
// loaded by the first print sent to a queue, and kept.
LoadedQueue loadQueue()
{
    LoadedQueue loaded;
    loaded.entry = reinterpret_cast<QueueEntry>(ModuleEntry::load(reinterpret_cast<const void*>(&loadQueue),
                                                                  kQueueLibrary, "zvSubmitPrintJob", &loaded.problem));
    return loaded;
}

} // namespace

QString PDFPrintSubmission::option(const QString& name) const
{
    for (const auto& [key, value] : options)
        if (key == name)
            return value;
    return {};
}

PDFPrintSubmitter PDFCurrentPrintSubmitter()
{
    QMutexLocker lock(&submitterMutex);
    return installed ? installed : PDFPrintSubmitter(&PDFSubmitToPrintSystem);
}

PDFPrintSubmitter PDFSetPrintSubmitter(PDFPrintSubmitter submitter)
{
    QMutexLocker lock(&submitterMutex);
    std::swap(installed, submitter);
    return submitter;
}

PDFSubmitResult PDFSubmitToPrintSystem(const PDFPrintSubmission& submission, QString* error)
{
    static const LoadedQueue queue = loadQueue();
    if (!queue.entry) {
        if (error)
            *error = QObject::tr("The print system could not be reached (%1).").arg(queue.problem);
        return PDFSubmitResult::failed;
    }
    return queue.entry(submission, error);
}
