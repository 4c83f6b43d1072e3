#pragma once

#include <QString>

// Keeps the program's console messages (Qt's warnings and the program's own) in a file, so a
// user can send them along with a report: $XDG_STATE_HOME/Zelvado/console.log, readable by the
// user only, one line per message with its time and level. Past kMaxBytes the file moves to
// console.log.1, so at most twice that is kept. Debug messages are not kept. Every message still
// reaches the handler that was there before (standard error).
//
// A folder or file that cannot be made or written only means no file; nothing here fails the
// program.
namespace ConsoleLogFile {

QString defaultPath();
// Installs the message handler, writing to `path`. False when the file cannot be opened (the
// handler is not installed then).
bool install(const QString& path = defaultPath(), qint64 maxBytes = 0);
void uninstall();
bool isInstalled();

inline constexpr qint64 kMaxBytes = 1024 * 1024;

} // namespace ConsoleLogFile
