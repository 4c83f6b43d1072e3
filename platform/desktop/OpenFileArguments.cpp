#include "desktop/OpenFileArguments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sys/stat.h>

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
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        qWarning("Not opening %s: no such file", qUtf8Printable(path));
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        qWarning("Not opening %s: not a regular file", qUtf8Printable(path));
        return {};
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        qWarning("Not opening %s: %s", qUtf8Printable(path), qUtf8Printable(probe.errorString()));
        return {};
    }
    return QUrl::fromLocalFile(path);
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
        // toLocalFile() would turn a "localhost" authority into a network path.
        const QString path = url.path(QUrl::FullyDecoded);
        return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
    }
    // A name that exists is a file whatever it looks like ("notes:2024.pdf"); one that does
    // not and starts with a scheme is some other kind of URL and is not ours to open.
    const QString path = QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument));
    if (QFileInfo::exists(path))
        return path;
    const qsizetype colon = argument.indexOf(u':');
    if (colon > 1 && !argument.left(colon).contains(u'/')) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return {};
    }
    return path;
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
