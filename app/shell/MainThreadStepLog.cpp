/*
 * Times the events that the application object delivers and logs the slow ones, between named
 * marks set off by notifications. makeApplication picks the class: it opens the log and hands the
 * stream to StepLoggingApplication, which owns it from then on and closes it when destroyed.
 * notify keeps a nesting depth, so an event sent while another is handled adds to the outer one's
 * time. Steps and marks use the same monotonic clock in milliseconds, so a reader can place one
 * among the other.
 */
#include "shell/MainThreadStepLog.h"

#include "foundation/NotificationCenter.h"
#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/core/PDFOutlinePreview.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfkit/view/PDFViewTypes.h"

#include <ctime>

namespace {

// Seconds and nanoseconds joined as milliseconds: 2 s and 500,000,000 ns give 2500.0.
double clockMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

} // namespace

StepLoggingApplication::StepLoggingApplication(int& argc, char** argv, std::FILE* log)
    : QApplication(argc, argv)
    , m_log(log)
{
    mark("started");
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const Notification&) { mark("document-shown"); },
        QString::fromLatin1(PDFViewDocumentChangedNotification), nullptr);
    center.addObserver(
        this, [this](const Notification&) { mark("laid-out"); }, QString::fromLatin1(PDFViewPagesLaidOutNotification),
        nullptr);
    center.addObserver(
        this, [this](const Notification&) { mark("search-ended"); }, PDFDocumentDidEndFindNotification, nullptr);
    center.addObserver(
        this, [this](const Notification&) { mark("outline-read"); }, PDFDocumentOutlineDidLoadNotification, nullptr);
    center.addObserver(
        this, [this](const Notification&) { mark("outline-preview"); }, PDFDocumentOutlinePreviewDidLoadNotification,
        nullptr);
    center.addObserver(
        this, [this](const Notification&) { mark("paste-ended"); }, PagesEditor::kPasteDidEnd, nullptr);
}

StepLoggingApplication::~StepLoggingApplication()
{
    // The observers write through m_log, so they go before the stream is closed.
    NotificationCenter::defaultCenter().removeObserver(this);
    std::fclose(m_log);
}

bool StepLoggingApplication::notify(QObject* receiver, QEvent* event)
{
    // Only the outermost event is a step: those sent inside it are part of its time.
    if (m_depth > 0) {
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        return handled;
    }
    const int type = int(event->type());
    // Asked before: handling the event may delete the receiver (a deferred delete).
    const char* receiverClass = receiver->metaObject()->className();
    const double start = clockMs(CLOCK_MONOTONIC);
    const double cpuStart = clockMs(CLOCK_THREAD_CPUTIME_ID);
    ++m_depth;
    const bool handled = QApplication::notify(receiver, event);
    --m_depth;
    const double wall = clockMs(CLOCK_MONOTONIC) - start;
    if (wall >= 1.0) {
        // CPU time of this thread alone: a wall time of 40 with a CPU time of 3 means the step
        // mostly waited.
        const double cpu = clockMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
        std::fprintf(m_log, "step %.3f %.3f %.3f %d %s\n", start, wall, cpu, type, receiverClass);
        std::fflush(m_log);
    }
    return handled;
}

void StepLoggingApplication::mark(const char* what)
{
    std::fprintf(m_log, "mark %.3f %s\n", clockMs(CLOCK_MONOTONIC), what);
    std::fflush(m_log);
}

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv)
{
    const QByteArray path = qgetenv("ZV_MAIN_THREAD_LOG");
    if (!path.isEmpty()) {
        // Mode "w" empties a log left by an earlier run. If the file cannot be opened, the program
        // still starts, with the plain application object below.
        if (std::FILE* log = std::fopen(path.constData(), "w"))
            return std::make_unique<StepLoggingApplication>(argc, argv, log);
        std::fprintf(stderr, "zelvado: cannot write the step log %s\n", path.constData());
    }
    return std::make_unique<QApplication>(argc, argv);
}
