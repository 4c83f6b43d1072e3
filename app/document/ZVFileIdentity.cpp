#include "document/ZVFileIdentity.h"

#include "foundation/FileNames.h"
#include "pdfkit/core/PDFFileDigest.h"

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
    identity.statusChangeSeconds = qint64(st.st_ctim.tv_sec);
    identity.statusChangeNanoseconds = qint64(st.st_ctim.tv_nsec);
    return identity;
}

} // namespace

std::optional<ZVFileIdentity> ZVFileIdentity::ofPath(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(FileNames::bytesFromFileName(path).constData(), &st) != 0)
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

bool ZVFileChangedSince(const QString& path, const ZVFileIdentity& known, const ZVFileDigestSource& knownDigest,
                        std::optional<ZVFileIdentity>* now)
{
    auto current = ZVFileIdentity::ofPath(path);
    // A file whose status keeps moving while its bytes are read (a save writing its attributes
    // meanwhile) is judged on its next state a few times before it counts as changed.
    for (int attempt = 0;; ++attempt) {
        if (now)
            *now = current;
        if (!current || *current == known)
            return false;
        if (current->size != known.size)
            return true;
        const QByteArray digest = knownDigest ? knownDigest() : QByteArray();
        // Without the digest only a write can be told, by the file and its modification time;
        // the status-change time also moves when the file is linked or given other permissions.
        if (digest.isEmpty())
            return !current->isSameFile(known) || current->modificationSeconds != known.modificationSeconds
                   || current->modificationNanoseconds != known.modificationNanoseconds;
        if (PDFFileDigest::ofPath(path) != digest)
            return true;
        // The bytes were read after the identity was taken: a file that moved meanwhile is
        // judged on its next state.
        const auto after = ZVFileIdentity::ofPath(path);
        if (after == current)
            return false;
        if (attempt == 2)
            return true;
        current = after;
    }
}
