#include "desktop/FatalSignalLog.h"

#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace FatalSignalLog {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

int g_fd = -1;
char g_prefix[512];
size_t g_prefixLength = 0;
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

void writeAll(const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(g_fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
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
        writeAll(line, n);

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

bool install(const QByteArray& logPath, const QByteArray& prefix)
{
    uninstall();
    if (size_t(prefix.size()) >= sizeof g_prefix)
        return false;
    g_fd = ::open(logPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (g_fd < 0)
        return false;
    memcpy(g_prefix, prefix.constData(), size_t(prefix.size()));
    g_prefixLength = size_t(prefix.size());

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
