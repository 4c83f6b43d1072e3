#include "document/ZVAtomicFileWrite.h"

#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Attributes of the old file (ours and other programs') must not vanish with it. Copies what it
// can; an attribute the new file cannot take (a namespace closed to this user) is left behind.
void copyExtendedAttributes(const QByteArray& from, int toFd)
{
    ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(size_t(size) + 1, '\0');
    size = ::listxattr(from.constData(), names.data(), names.size() - 1);
    if (size <= 0)
        return;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size; name += ::strlen(name) + 1) {
        const ssize_t length = ::getxattr(from.constData(), name, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(size_t(length) + 1);
        const ssize_t got = ::getxattr(from.constData(), name, value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(toFd, name, value.data(), size_t(got), 0);
    }
}

void syncFolder(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool ZVWriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    // Renaming onto a link would replace the link by a plain file: write where it points.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    const QByteArray nativeTarget = QFile::encodeName(target);
    struct stat old {};
    const bool replacing = ::stat(nativeTarget.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return fail(error, QStringLiteral("\"%1\" is not a regular file.").arg(target));

    QSaveFile file(target);
    // Never write into the target itself, even where no temporary file can be made beside it.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("Cannot write \"%1\": %2").arg(target, file.errorString()));
    const int fd = file.handle();
    if (replacing) {
        ::fchmod(fd, old.st_mode & 07777);
        // Only root may give the file away; for anyone else the owner is already right.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        copyExtendedAttributes(nativeTarget, fd);
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(fd) == 0;
    if (!written) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit();
        return fail(error, QStringLiteral("Cannot write \"%1\": %2").arg(target, reason));
    }
    if (!file.commit())
        return fail(error, QStringLiteral("Cannot replace \"%1\": %2").arg(target, file.errorString()));
    syncFolder(target);
    return true;
}
