#include "document/ZVAtomicFileWrite.h"

#include "foundation/FileNames.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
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

// Ownership first: a change of owner clears the set-user-ID and set-group-ID bits, so the mode
// set after it is the one that stays. Only root may give the file away; for anyone else the owner
// is already right.
void takeOverOwnerAndMode(int fd, const struct stat& old)
{
    [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
}

void syncFolder(const QString& path)
{
    const QByteArray folder = FileNames::bytesFromFileName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Read without changing it: umask() can only be read by setting it, which would race with other
// threads making files.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    return 022;
}

QString systemText(int errorNumber)
{
    return QString::fromStdString(std::generic_category().message(errorNumber));
}

// The temporary files of writes into `target`: "." + the target's name + ".zv-" and mkstemp's
// six letters and digits.
QString temporaryPrefix(const QFileInfo& target)
{
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".zv-");
}

constexpr int kTemporarySuffixLength = 6;

bool isTemporaryName(const char* name, const QByteArray& prefix)
{
    if (::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    const char* suffix = name + prefix.size();
    if (::strlen(suffix) != size_t(kTemporarySuffixLength))
        return false;
    for (const char* c = suffix; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// A write into the target that followed a link writes beside the file it points to.
QString resolvedTarget(const QString& path)
{
    struct stat st {};
    if (::lstat(FileNames::bytesFromFileName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    const QString canonical = FileNames::canonicalPath(path);
    return canonical.isEmpty() ? path : canonical;
}

// The new file beside the target, removed again unless it has been renamed over the target. Its
// writer holds a lock on it until it is done: a file of this name that can be locked was left by
// a writer that ended before it could remove it (ZVRemoveAbandonedTemporaryFiles).
class TemporaryFile {
public:
    explicit TemporaryFile(const QString& target)
    {
        const QFileInfo info(target);
        const QByteArray pattern =
            FileNames::bytesFromFileName(info.absolutePath() + QStringLiteral("/") + temporaryPrefix(info)
                                         + QString(kTemporarySuffixLength, QLatin1Char('X')));
        // A sweep of abandoned files may take the new file in the moment before it is locked;
        // it locks it first and removes it only while it holds the lock, so a file still linked
        // once locked is this writer's. Where the file system has no locks, a sweep cannot lock
        // the file either and leaves it alone.
        for (int attempt = 0; attempt < 8; ++attempt) {
            m_path = pattern;
            m_fd = ::mkostemp(m_path.data(), O_CLOEXEC);
            if (m_fd < 0)
                break;
            int locked = ::flock(m_fd, LOCK_EX);
            while (locked != 0 && errno == EINTR)
                locked = ::flock(m_fd, LOCK_EX);
            struct stat st {};
            if (locked != 0 || ::fstat(m_fd, &st) != 0 || st.st_nlink > 0)
                break;
            ::close(m_fd);
            m_fd = -1;
            errno = EAGAIN;
        }
        m_error = m_fd < 0 ? errno : 0;
    }
    ~TemporaryFile()
    {
        // Removed before the lock goes with the descriptor.
        if (!m_renamed && m_error == 0)
            ::unlink(m_path.constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return m_fd; }
    int openError() const { return m_error; }
    QString path() const { return FileNames::fileNameFromBytes(m_path); }
    int renameOver(const QByteArray& target)
    {
        if (::rename(m_path.constData(), target.constData()) != 0)
            return errno;
        m_renamed = true;
        return 0;
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    int m_error = 0;
    bool m_renamed = false;
};

// The file a rename replaces, held open across the rename: a rename that takes a file's last
// name frees its blocks and cached pages then and there (some 5 ms for a 10 MB file, the one an
// earlier save wrote), which another thread does instead once the save is done.
class ReplacedFile {
public:
    explicit ReplacedFile(const QByteArray& path)
        : m_fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~ReplacedFile()
    {
        // A thread of its own: writes run on any thread, and a worker pool made off the main
        // thread would have no owner.
        if (m_fd < 0)
            return;
        try {
            std::thread([fd = m_fd] { ::close(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(m_fd);
        }
    }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

private:
    int m_fd;
};

ZVAtomicWriteResult fail(QString* error, const QString& message,
                         ZVAtomicWriteResult result = ZVAtomicWriteResult::failed)
{
    if (error)
        *error = message;
    return result;
}

} // namespace

int ZVWriteAllBytes(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        left -= n;
    }
    return 0;
}

QString ZVWriteErrorText(const QString& path, int errorNumber)
{
    return QStringLiteral("Cannot write \"%1\": %2").arg(path, systemText(errorNumber));
}

namespace {

// Gives the new file the blocks of `prefix` where the file system shares them: answers how many
// of its first bytes it then holds (0 where it does not, with the file left empty).
qsizetype sharePrefix(int fd, const ZVSharedPrefix& prefix, qsizetype size)
{
    if (prefix.fd < 0 || prefix.length <= 0 || prefix.length > size || ::ioctl(fd, FICLONE, prefix.fd) != 0)
        return 0;
    // The other file may go on past the bytes shared.
    if (::ftruncate(fd, off_t(prefix.length)) == 0 && ::lseek(fd, off_t(prefix.length), SEEK_SET) == prefix.length)
        return qsizetype(prefix.length);
    ::ftruncate(fd, 0);
    ::lseek(fd, 0, SEEK_SET);
    return 0;
}

} // namespace

ZVAtomicWriteResult ZVWriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                                          const ZVAtomicWriteChecks& checks, std::optional<ZVFileIdentity>* written,
                                          const ZVSharedPrefix& prefix)
{
    // Renaming onto a link would replace the link by a plain file: write where it points.
    const QString target = resolvedTarget(path);
    const QByteArray nativeTarget = FileNames::bytesFromFileName(target);
    struct stat old {};
    const bool replacing = ::stat(nativeTarget.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return fail(error, QStringLiteral("\"%1\" is not a regular file.").arg(target));

    ZVRemoveAbandonedTemporaryFiles(target);
    // Never write into the target itself, even where no temporary file can be made beside it.
    TemporaryFile file(target);
    if (file.fd() < 0)
        return fail(error, ZVWriteErrorText(target, file.openError()));
    if (replacing) {
        takeOverOwnerAndMode(file.fd(), old);
        copyExtendedAttributes(nativeTarget, file.fd());
    } else {
        // A new file gets the modes any new file of this user gets.
        ::fchmod(file.fd(), 0666 & ~processUmask());
    }
    // A file that was not there before is not "replaced": it was never written.
    const QString notDone =
        replacing ? QStringLiteral("\"%1\" was not replaced: %2") : QStringLiteral("\"%1\" was not written: %2");
    const QString stopped = notDone.arg(target, QStringLiteral("the write was stopped."));
    // In parts, so that a stop is heard within a part's time however large the file. Each part
    // goes to the disk as soon as it is written, while the next is written and the new file is
    // checked: the flush that must end before the rename then has little left to wait for.
    constexpr qsizetype kPart = qsizetype(8) << 20;
    for (qsizetype at = sharePrefix(file.fd(), prefix, bytes.size()); at < bytes.size(); at += kPart) {
        if (checks.stop && checks.stop())
            return fail(error, stopped, ZVAtomicWriteResult::stopped);
        const qsizetype length = std::min(kPart, bytes.size() - at);
        if (const int failure = ZVWriteAllBytes(file.fd(), QByteArray::fromRawData(bytes.constData() + at, length)))
            return fail(error, ZVWriteErrorText(target, failure));
        ::sync_file_range(file.fd(), at, length, SYNC_FILE_RANGE_WRITE);
    }
    if (checks.stop && checks.stop())
        return fail(error, stopped, ZVAtomicWriteResult::stopped);
    QString why;
    if (checks.verify && !checks.verify(file.path(), &why))
        return fail(error, notDone.arg(target, why));
    if (checks.stop && checks.stop())
        return fail(error, stopped, ZVAtomicWriteResult::stopped);
    if (::fsync(file.fd()) != 0)
        return fail(error, ZVWriteErrorText(target, errno));
    const auto identity = ZVFileIdentity::ofDescriptor(file.fd());
    if (checks.mayReplace && !checks.mayReplace()) {
        if (error)
            *error = QStringLiteral("\"%1\" was not replaced.").arg(target);
        return ZVAtomicWriteResult::notReplaced;
    }
    const ReplacedFile replaced(nativeTarget);
    if (const int failure = file.renameOver(nativeTarget))
        return fail(error, QStringLiteral("Cannot replace \"%1\": %2").arg(target, systemText(failure)));
    syncFolder(target);
    if (written)
        *written = identity;
    return ZVAtomicWriteResult::written;
}

int ZVRemoveAbandonedTemporaryFiles(const QString& path)
{
    const QFileInfo target(resolvedTarget(path));
    const QByteArray prefix = FileNames::bytesFromFileName(temporaryPrefix(target));
    DIR* folder = ::opendir(FileNames::bytesFromFileName(target.absolutePath()).constData());
    if (!folder)
        return 0;
    const int folderFd = ::dirfd(folder);
    int removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // Locked: a live writer's. Removed while this holds the lock, and only when the name
        // still is the file that was locked.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino && ::unlinkat(folderFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(folder);
    return removed;
}
