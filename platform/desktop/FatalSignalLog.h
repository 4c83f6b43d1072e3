#pragma once

#include <QByteArray>

// Writes one line to a log when the process dies of a fatal signal (segmentation fault, bus
// error, illegal instruction, arithmetic error, abort), and a report file with the signal and
// the stack of the thread that died, then lets the signal take its course: the previous handler
// runs or the default action ends the process. The handler only calls async-signal-safe
// functions, on a log descriptor opened beforehand and a report file named from fixed parts.
namespace FatalSignalLog {

// Opens `logPath` for appending and installs the handlers; `prefix` starts each crash line
// (a JSON object's opening members, ending with a comma). With `reportFolder`, a crash also
// writes "<reportFolder>/crash-<seconds>-<pid>.txt" (readable by the user only). False when
// the log cannot be opened.
bool install(const QByteArray& logPath, const QByteArray& prefix, const QByteArray& reportFolder = {});
void uninstall();

// Loads the stack unwinder the handler's report uses, which the C library opens as a library on
// first use; install() does it too. Opening a library waits while another thread opens one, so
// a program that loads plugins on a thread of its own calls this before starting that thread.
void loadUnwinder();

// The most stack frames a report holds.
inline constexpr int kMaxReportFrames = 64;

} // namespace FatalSignalLog
