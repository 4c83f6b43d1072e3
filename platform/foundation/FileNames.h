#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

// A file's name on Linux is bytes, not text: one made by another program need not be UTF-8.
// Qt's own conversions (QFile::encodeName, QUrl::toLocalFile, QFileInfo, QFile) turn a byte that
// is not part of valid UTF-8 into U+FFFD, and the name then no longer names the file. These keep
// such a byte in a QString as the lone surrogate U+DC80 + (byte − 0x80), and give the byte back
// when the name goes to the system, so a path read from anywhere can be handed back unchanged.
// A valid UTF-8 name reads exactly as Qt reads it.
//
// A path that may hold such a byte must reach the system only through bytesFromFileName (with
// the POSIX calls) or as a URL built here: never through a Qt class that encodes it itself.
namespace FileNames {

// The name for these bytes: valid UTF-8 as text, every other byte as its lone surrogate.
QString fileNameFromBytes(QByteArrayView bytes);
// The bytes of a name made by fileNameFromBytes (or any other text, as UTF-8).
QByteArray bytesFromFileName(QStringView name);

// Whether the name holds a byte that is not UTF-8.
bool holdsRawBytes(QStringView name);
// The name as it is shown: every raw byte as U+FFFD. Never a path to hand to the system.
QString displayedFileName(QStringView name);

// The file URL of an absolute path, its bytes percent-encoded as they are (as the desktop's
// file lists write them); for a UTF-8 path the same URL as QUrl::fromLocalFile.
QUrl fileURLFromPath(const QString& path);
// The local path of a file URL, with its percent-encoded bytes kept; empty for a URL that is
// not a local file of this machine.
QString pathFromFileURL(const QUrl& url);

// The current working directory, its bytes kept.
QString currentDirectory();

// What QFileInfo answers, for any name: it asks the system with the name's own bytes.
bool exists(const QString& path);
bool isRegularFile(const QString& path);
bool isReadable(const QString& path);
// The path with every link, "." and ".." resolved; empty when it names nothing.
QString canonicalPath(const QString& path);

// The file an absolute path means that a Qt class read from the system (Qt's own file dialog
// lists a folder through QFileInfo): where it names nothing, each part holding U+FFFD is
// matched to the one entry of its folder that shows as that text, so a name whose bytes Qt
// could not read still opens. A part with no single such entry (a new name, two that show
// alike) stays as it is.
QString pathForShownPath(const QString& shown);

} // namespace FileNames
