#pragma once

#include <QByteArray>

// Writes one line to a log when the process dies of a fatal signal (segmentation fault, bus
// error, illegal instruction, arithmetic error, abort), then lets the signal take its course:
// the previous handler runs or the default action ends the process. The handler only calls
// async-signal-safe functions on a descriptor opened beforehand.
namespace FatalSignalLog {

// Opens `logPath` for appending and installs the handlers; `prefix` starts each crash line
// (a JSON object's opening members, ending with a comma). False when the log cannot be opened.
bool install(const QByteArray& logPath, const QByteArray& prefix);
void uninstall();

} // namespace FatalSignalLog
