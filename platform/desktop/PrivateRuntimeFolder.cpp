#include "desktop/PrivateRuntimeFolder.h"

#include "foundation/FileNames.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace PrivateRuntimeFolder {

namespace {

// lstat, never stat: a link at the name is someone else's redirection, whatever it points at.
bool isOwnDirectory(const QString& path, mode_t forbiddenBits)
{
    struct stat st {};
    if (path.isEmpty() || !QDir::isAbsolutePath(path)
        || ::lstat(FileNames::bytesFromFileName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & forbiddenBits) == 0;
}

} // namespace

bool isUsableRuntimeFolder(const QString& path)
{
    return isOwnDirectory(path, S_IWGRP | S_IWOTH);
}

bool isPrivateFolderOfThisUser(const QString& path)
{
    return isOwnDirectory(path, S_IRWXG | S_IRWXO);
}

QString folder(const QString& sharedFolder)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isUsableRuntimeFolder(runtime))
        return QDir::cleanPath(runtime);
    if (!runtime.isEmpty())
        qWarning("Not using XDG_RUNTIME_DIR %s: not a folder of this user closed to others", qUtf8Printable(runtime));

    const QString shared = sharedFolder.isEmpty() ? QDir::tempPath() : sharedFolder;
    const QString own = QDir(shared).filePath(QStringLiteral("zelvado-%1").arg(::geteuid()));
    // mkdir never follows a link at the name and fails on anything already there; whatever is
    // there is then checked as it stands.
    if (::mkdir(FileNames::bytesFromFileName(own).constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("Cannot make %s: %s", qUtf8Printable(own), strerror(errno));
        return {};
    }
    if (!isPrivateFolderOfThisUser(own)) {
        qWarning("Not using %s: not a private folder of this user", qUtf8Printable(own));
        return {};
    }
    return own;
}

} // namespace PrivateRuntimeFolder
