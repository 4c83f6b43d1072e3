#include "desktop/FatalSignalLog.h"

#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace FatalSignalLog {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

int g_fd = -1;
char g_prefix[512];
size_t g_prefixLength = 0;
char g_reportFolder[1024];
size_t g_reportFolderLength = 0;
struct sigaction g_previous[kSignalCount];
volatile sig_atomic_t g_installed = 0;

// Formats a non-negative number into `out`; returns its length. No allocation, no locale.
size_t formatNumber(long long value, char* out)
{
    char digits[24];
    size_t n = 0;
    if (value < 0)
        value = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < sizeof digits);
    for (size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, strlen(text));
}

void writeNumber(int fd, long long value)
{
    char digits[24];
    writeAll(fd, digits, formatNumber(value, digits));
}

// The signal, the time, the process and the stack, symbolised as far as the dynamic symbol
// tables allow (backtrace_symbols_fd writes straight to the descriptor, without allocating).
void writeReport(int signal, long long seconds)
{
    if (g_reportFolderLength == 0)
        return;
    char path[sizeof g_reportFolder + 64];
    size_t n = 0;
    memcpy(path, g_reportFolder, g_reportFolderLength);
    n += g_reportFolderLength;
    static const char name[] = "/crash-";
    memcpy(path + n, name, sizeof name - 1);
    n += sizeof name - 1;
    n += formatNumber(seconds, path + n);
    path[n++] = '-';
    n += formatNumber(::getpid(), path + n);
    static const char extension[] = ".txt";
    memcpy(path + n, extension, sizeof extension); // with its terminating zero
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeText(fd, "signal: ");
    writeNumber(fd, signal);
    writeText(fd, "\nepochSeconds: ");
    writeNumber(fd, seconds);
    writeText(fd, "\npid: ");
    writeNumber(fd, ::getpid());
    writeText(fd, "\nstack:\n");
    void* frames[kMaxReportFrames];
    const int count = ::backtrace(frames, kMaxReportFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

void onFatalSignal(int signal)
{
    char line[640];
    size_t n = 0;
    memcpy(line + n, g_prefix, g_prefixLength);
    n += g_prefixLength;
    static const char event[] = "\"event\":\"FatalSignal\",\"properties\":{\"signal\":";
    memcpy(line + n, event, sizeof event - 1);
    n += sizeof event - 1;
    n += formatNumber(signal, line + n);
    static const char seconds[] = ",\"epochSeconds\":";
    memcpy(line + n, seconds, sizeof seconds - 1);
    n += sizeof seconds - 1;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    n += formatNumber(now.tv_sec, line + n);
    line[n++] = '}';
    line[n++] = '}';
    line[n++] = '\n';
    if (g_fd >= 0)
        writeAll(g_fd, line, n);
    writeReport(signal, now.tv_sec);

    // Hand the signal on: to whoever handled it before us, or to the default action.
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal) {
            ::sigaction(signal, &g_previous[i], nullptr);
            break;
        }
    }
    ::raise(signal);
}

} // namespace

bool install(const QByteArray& logPath, const QByteArray& prefix, const QByteArray& reportFolder)
{
    uninstall();
    if (size_t(prefix.size()) >= sizeof g_prefix || size_t(reportFolder.size()) >= sizeof g_reportFolder)
        return false;
    g_fd = ::open(logPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (g_fd < 0)
        return false;
    memcpy(g_prefix, prefix.constData(), size_t(prefix.size()));
    g_prefixLength = size_t(prefix.size());
    memcpy(g_reportFolder, reportFolder.constData(), size_t(reportFolder.size()));
    g_reportFolderLength = size_t(reportFolder.size());
    // The first backtrace() loads the unwinder, which allocates: done here, never in the handler.
    loadUnwinder();

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a fault inside the handler itself ends the process instead of looping.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = 1;
    return true;
}

void loadUnwinder()
{
    void* frames[1];
    ::backtrace(frames, 1);
}

void uninstall()
{
    if (g_installed) {
        for (int i = 0; i < kSignalCount; ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed = 0;
    }
    if (g_fd >= 0) {
        ::close(g_fd);
        g_fd = -1;
    }
}

} // namespace FatalSignalLog
