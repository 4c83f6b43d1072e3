#include "ZVXAttr.h"

#include "foundation/FileNames.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <linux/limits.h>
#include <sys/xattr.h>

namespace {

ZVXAttrStatus statusForErrno(int e)
{
    switch (e) {
    case ENODATA:
        return ZVXAttrStatus::NoSuchAttribute;
    case ENOTSUP:
        return ZVXAttrStatus::NotSupported;
    case ENOENT:
    case ENOTDIR:
        return ZVXAttrStatus::NoSuchFile;
    case EACCES:
    case EPERM:
    case EROFS:
        return ZVXAttrStatus::PermissionDenied;
    case E2BIG:
    case ENOSPC:
    case EDQUOT:
    case ERANGE: // from setxattr: over the file system's own limit (names are checked before)
        return ZVXAttrStatus::ValueTooLarge;
    default:
        return ZVXAttrStatus::Failed;
    }
}

ZVXAttrResult failure(ZVXAttrStatus status, int e = 0)
{
    return {status, e};
}

ZVXAttrResult lastError()
{
    const int e = errno;
    return {statusForErrno(e), e};
}

// Checks the URL and the name and gives the path and full attribute name to use.
ZVXAttrResult prepare(const QUrl& fileURL, const QString& name, QByteArray* path, QByteArray* systemName)
{
    if (!fileURL.isLocalFile() || FileNames::pathFromFileURL(fileURL).isEmpty())
        return failure(ZVXAttrStatus::NotAFileURL);
    *systemName = ZVXAttrSystemName(name);
    if (name.isEmpty() || systemName->size() > XATTR_NAME_MAX || systemName->contains('\0'))
        return failure(ZVXAttrStatus::InvalidName);
    *path = FileNames::bytesFromFileName(FileNames::pathFromFileURL(fileURL));
    if (path->contains('\0'))
        return failure(ZVXAttrStatus::NoSuchFile);
    return {};
}

void report(ZVXAttrResult* out, ZVXAttrResult result)
{
    if (out)
        *out = result;
}

} // namespace

QString ZVXAttrResult::message() const
{
    switch (status) {
    case ZVXAttrStatus::Ok:
        return QStringLiteral("OK");
    case ZVXAttrStatus::NoSuchAttribute:
        return QStringLiteral("The file has no such extended attribute.");
    case ZVXAttrStatus::NotSupported:
        return QStringLiteral("The file system does not support extended attributes.");
    case ZVXAttrStatus::NoSuchFile:
        return QStringLiteral("The file does not exist.");
    case ZVXAttrStatus::PermissionDenied:
        return QStringLiteral("No permission to change the file's extended attributes.");
    case ZVXAttrStatus::ValueTooLarge:
        return QStringLiteral("The extended attribute is too large for the file system.");
    case ZVXAttrStatus::InvalidName:
        return QStringLiteral("The extended attribute's name is empty or too long.");
    case ZVXAttrStatus::NotAFileURL:
        return QStringLiteral("The location is not a local file.");
    case ZVXAttrStatus::Failed:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray ZVXAttrSystemName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    return utf8.startsWith("user.") ? utf8 : "user." + utf8;
}

ZVXAttrResult ZVSetXAttr(const QUrl& fileURL, const QString& name, const QByteArray& value)
{
    QByteArray path, systemName;
    if (ZVXAttrResult r = prepare(fileURL, name, &path, &systemName); !r.ok())
        return r;
    if (value.size() > XATTR_SIZE_MAX)
        return failure(ZVXAttrStatus::ValueTooLarge, E2BIG);
    if (::setxattr(path.constData(), systemName.constData(), value.constData(), size_t(value.size()), 0) != 0)
        return lastError();
    return {};
}

std::optional<QByteArray> ZVGetXAttr(const QUrl& fileURL, const QString& name, ZVXAttrResult* status)
{
    QByteArray path, systemName;
    if (ZVXAttrResult r = prepare(fileURL, name, &path, &systemName); !r.ok()) {
        report(status, r);
        return std::nullopt;
    }
    // Another writer may change the value between asking its size and reading it; the kernel
    // then answers ERANGE (it grew) and we ask again. A read that fits is one consistent value.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(path.constData(), systemName.constData(), nullptr, 0);
        if (size < 0) {
            report(status, lastError());
            return std::nullopt;
        }
        if (size == 0) {
            report(status, {});
            return std::nullopt;
        }
        QByteArray value(qsizetype(size), Qt::Uninitialized);
        const ssize_t read = ::getxattr(path.constData(), systemName.constData(), value.data(), size_t(value.size()));
        if (read < 0 && errno == ERANGE)
            continue;
        if (read < 0) {
            report(status, lastError());
            return std::nullopt;
        }
        report(status, {});
        if (read == 0)
            return std::nullopt;
        value.truncate(qsizetype(read));
        return value;
    }
    report(status, failure(ZVXAttrStatus::Failed, ERANGE));
    return std::nullopt;
}

bool ZVRemoveXAttr(const QUrl& fileURL, const QString& name, ZVXAttrResult* status)
{
    QByteArray path, systemName;
    if (ZVXAttrResult r = prepare(fileURL, name, &path, &systemName); !r.ok()) {
        report(status, r);
        return false;
    }
    if (::removexattr(path.constData(), systemName.constData()) != 0) {
        const ZVXAttrResult r = lastError();
        report(status, r);
        return r.status == ZVXAttrStatus::NoSuchAttribute;
    }
    report(status, {});
    return true;
}
