#include "document/ZVFileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace {

ZVFileIdentity fromStat(const struct stat& st)
{
    ZVFileIdentity identity;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    identity.size = qint64(st.st_size);
    identity.modificationSeconds = qint64(st.st_mtim.tv_sec);
    identity.modificationNanoseconds = qint64(st.st_mtim.tv_nsec);
    return identity;
}

} // namespace

std::optional<ZVFileIdentity> ZVFileIdentity::ofPath(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return fromStat(st);
}

std::optional<ZVFileIdentity> ZVFileIdentity::ofDescriptor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return fromStat(st);
}
