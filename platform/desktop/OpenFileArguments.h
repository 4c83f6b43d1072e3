#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Turning what the program was asked to open (command-line arguments, paths handed over by a
// second launch) into file URLs. Nothing here ever runs or opens anything: it only decides
// which names stand for files the program may read.
namespace OpenFileArguments {

// The file URL for `path` when it names a regular file that this process can read (symbolic
// links are followed); an empty URL otherwise, with a warning that says why. Directories,
// devices, pipes, sockets and missing files are refused.
QUrl acceptedFileURL(const QString& path);

// The local path an argument stands for: an absolute or relative path (relative ones against
// `workingDirectory`) or a file:// URI on this machine. Empty for anything else (other URL
// schemes, file URIs naming another host, empty strings). The result is absolute and clean.
QString localPathFromArgument(const QString& argument, const QString& workingDirectory);

// The program's arguments after its name, each with its bytes kept (FileNames): a file name
// need not be UTF-8, and QCoreApplication::arguments() would turn such a name into another.
// `argv` as the application object left it, with the options Qt took removed.
QStringList argumentsFromBytes(int argc, const char* const* argv);

// The local paths that `arguments` (the program's name not included) name, in order, without
// repeats, whether or not they are readable files. Arguments that look like options are
// ignored up to a "--"; after it everything counts as a name.
QStringList localPathsFromArguments(const QStringList& arguments, const QString& workingDirectory);

// The accepted files among `arguments` (the program's name not included), in order, without
// repeats. Arguments that look like options are ignored up to a "--"; after it everything
// counts as a name.
QList<QUrl> fileURLsFromArguments(const QStringList& arguments, const QString& workingDirectory);

} // namespace OpenFileArguments
