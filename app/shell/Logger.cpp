/*
 * Builds each info or warning line as one UTF-8 buffer and writes it under a shared lock, to the
 * chosen stream or to stdout while none is set.
 */
#include "shell/Logger.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<FILE*> g_output{nullptr};
std::mutex g_writeMutex;

void writeLine(const char* prefix, const QString& message)
{
    const QByteArray line = QByteArray(prefix) + message.toUtf8() + '\n';
    FILE* output = g_output.load();
    if (!output)
        output = stdout;
    // One line at a time, whole, also from several threads.
    std::lock_guard lock(g_writeMutex);
    fwrite(line.constData(), 1, size_t(line.size()), output);
    // Flushed per line, so output already written survives an abrupt end.
    fflush(output);
}

} // namespace

void Logger::debug(const QString&) {}

void Logger::info(const QString& message)
{
    writeLine("[INFO] ", message);
}

void Logger::warn(const QString& message)
{
    writeLine("[WARN] ", message);
}

void Logger::setOutput(FILE* output)
{
    g_output = output;
}
