#include "desktop/OpenFileArguments.h"

#include "foundation/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace OpenFileArguments {

QUrl acceptedFileURL(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')) || !QDir::isAbsolutePath(path)) {
        qWarning("Not opening %s: not an absolute path", qUtf8Printable(path));
        return {};
    }
    // stat() follows links and tells a regular file from a device or a pipe; opening one of
    // those to "check" it could block or have side effects, so they are refused before that.
    struct stat st {};
    if (::stat(FileNames::bytesFromFileName(path).constData(), &st) != 0) {
        qWarning("Not opening %s: no such file", qUtf8Printable(path));
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        qWarning("Not opening %s: not a regular file", qUtf8Printable(path));
        return {};
    }
    // Opened by its own bytes: Qt's classes would read a name that is not UTF-8 as another.
    const int probe = ::open(FileNames::bytesFromFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) {
        qWarning("Not opening %s: %s", qUtf8Printable(path), std::strerror(errno));
        return {};
    }
    ::close(probe);
    return FileNames::fileURLFromPath(path);
}

QString localPathFromArgument(const QString& argument, const QString& workingDirectory)
{
    if (argument.isEmpty())
        return {};
    if (argument.startsWith(u"file:", Qt::CaseInsensitive)) {
        const QUrl url(argument, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            return {};
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
            return {};
        // toLocalFile() would turn a "localhost" authority into a network path, and a byte that
        // is not UTF-8 into U+FFFD.
        const QString path = FileNames::pathFromFileURL(url);
        return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
    }
    // A name that exists is a file whatever it looks like ("notes:2024.pdf"); one that does
    // not and starts with a scheme is some other kind of URL and is not ours to open.
    const QString path = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument));
    if (FileNames::exists(path))
        return path;
    const qsizetype colon = argument.indexOf(u':');
    if (colon > 1 && !argument.left(colon).contains(u'/')) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return {};
    }
    return path;
}

QStringList argumentsFromBytes(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(FileNames::fileNameFromBytes(QByteArrayView(argv[i])));
    return arguments;
}

QStringList localPathsFromArguments(const QStringList& arguments, const QString& workingDirectory)
{
    QStringList paths;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith(u'-'))
            continue;
        const QString path = localPathFromArgument(argument, workingDirectory);
        if (path.isEmpty()) {
            qWarning("Not opening %s: not a local file", qUtf8Printable(argument));
            continue;
        }
        if (!paths.contains(path))
            paths.append(path);
    }
    return paths;
}

QList<QUrl> fileURLsFromArguments(const QStringList& arguments, const QString& workingDirectory)
{
    QList<QUrl> urls;
    for (const QString& path : localPathsFromArguments(arguments, workingDirectory)) {
        const QUrl url = acceptedFileURL(path);
        if (!url.isEmpty() && !urls.contains(url))
            urls.append(url);
    }
    return urls;
}

} // namespace OpenFileArguments
