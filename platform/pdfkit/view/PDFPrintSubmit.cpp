#include "pdfkit/view/PDFPrintSubmit.h"

#include <QMutex>
#include <QObject>

#include <dlfcn.h>

#include <string>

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
    Dl_info self{};
    std::string path = kQueueLibrary;
    if (dladdr(reinterpret_cast<const void*>(&loadQueue), &self) && self.dli_fname) {
        const std::string own = self.dli_fname;
        path = own.substr(0, own.rfind('/') + 1) + kQueueLibrary;
    }
    LoadedQueue loaded;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loaded.problem = QString::fromLocal8Bit(dlerror());
        return loaded;
    }
    loaded.entry = reinterpret_cast<QueueEntry>(dlsym(library, "zvSubmitPrintJob"));
    if (!loaded.entry)
        loaded.problem = QString::fromStdString(path) + QStringLiteral(" has no entry");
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
