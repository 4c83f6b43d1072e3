#include "pdfkit/core/internal/BackingFile.h"

#include "foundation/WorkerPool.h"
#include "pdfkit/core/PDFFileDigest.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvmu {

struct BackingFile::Shared {
    int fd = -1;
    Stamp opened;
    // Where the file lies: a copy made there can share its blocks.
    QByteArray folder;
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable taken;
    bool started = false;
    bool done = false;
    QByteArray digest;
    // A later state of the file whose first bytes were found to be the opened ones.
    std::optional<Stamp> sameBytes;

    // The copy of the opened bytes (under `mutex`).
    enum class Copy { notAsked, taking, held, dropped };
    Copy copy = Copy::notAsked;
    std::condition_variable copySettled;
    // What the document reads: the file, or once held the copy. Reads share it (a save's check
    // reads the opened bytes on several threads at once, beside the packing); the switch waits
    // for the reads under way, so no read mixes the two.
    mutable std::shared_mutex readMutex;
    int readFd = -1;
    int copyFd = -1;
    // The updates taken after the opened bytes, one after another in one unlinked file of their
    // own, which holds what lies past the opened bytes up to `readable` (under `readMutex`). One
    // file, however many updates: a document whose saves each take one would otherwise hold as
    // many files open.
    int updatesFd = -1;
    off_t readable = 0;

    ~Shared()
    {
        if (fd >= 0)
            ::close(fd);
        if (copyFd >= 0)
            ::close(copyFd);
        if (updatesFd >= 0)
            ::close(updatesFd);
    }

    QByteArray waitForDigest()
    {
        std::unique_lock lock(mutex);
        if (!started)
            return {};
        taken.wait(lock, [this] { return done; });
        return digest;
    }
    int takeCopy();
    bool adoptCopy(int copied, const Stamp& copiedFrom);
    void settleCopy(bool held)
    {
        std::lock_guard lock(mutex);
        if (copy == Copy::taking)
            copy = held ? Copy::held : Copy::dropped;
        copySettled.notify_all();
    }

    std::optional<Stamp> currentStamp() const;
    bool knowsSameBytes(const Stamp& now)
    {
        std::lock_guard lock(mutex);
        return sameBytes == now;
    }
    void rememberSameBytes(const Stamp& now)
    {
        std::lock_guard lock(mutex);
        sameBytes = now;
    }
};

namespace {

BackingFile::Stamp stampOf(const struct stat& st)
{
    BackingFile::Stamp stamp;
    stamp.size = st.st_size;
    stamp.mtimeSeconds = st.st_mtim.tv_sec;
    stamp.mtimeNanoseconds = st.st_mtim.tv_nsec;
    stamp.ctimeSeconds = st.st_ctim.tv_sec;
    stamp.ctimeNanoseconds = st.st_ctim.tv_nsec;
    return stamp;
}

bool copyRange(int from, int to, off_t length, const std::atomic<bool>& cancel)
{
    // In parts, so that closing the document stops a long copy soon.
    constexpr size_t part = size_t(64) << 20;
    loff_t in = 0;
    loff_t out = 0;
    while (in < length) {
        if (cancel)
            return false;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, std::min(part, size_t(length - in)), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && in == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;
        if (n <= 0)
            return false;
    }
    if (in == length)
        return true;
    // Where the kernel cannot copy between these files, they are read and written here.
    std::vector<char> buffer(size_t(1) << 20);
    while (in < length) {
        if (cancel)
            return false;
        const ssize_t n = ::pread(from, buffer.data(), std::min(buffer.size(), size_t(length - in)), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(to, buffer.data() + written, size_t(n - written), in + written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            written += w;
        }
        in += n;
    }
    return true;
}

// An unlinked file in `folder` (nothing left behind, whatever ends the program) holding the first
// `length` bytes of `from`, or -1. Where `shareOnly`, only a copy that shares the original's blocks
// is made.
int copyInto(const QByteArray& folder, int from, off_t length, bool shareOnly, const std::atomic<bool>& cancel)
{
    if (folder.isEmpty())
        return -1;
    const int to = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (to < 0)
        return -1;
    if (::ioctl(to, FICLONE, from) == 0 || (!shareOnly && copyRange(from, to, length, cancel)))
        return to;
    ::close(to);
    return -1;
}

QByteArray cacheFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (path.isEmpty() || !QDir().mkpath(path))
        return {};
    return QFile::encodeName(path);
}

} // namespace

std::optional<BackingFile::Stamp> BackingFile::Shared::currentStamp() const
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

int BackingFile::Shared::takeCopy()
{
    const auto before = currentStamp();
    if (!before || before->size < opened.size)
        return -1;
    // Beside the file a reflink is free; the cache, on the user's own disk, takes a full copy.
    int copied = copyInto(folder, fd, opened.size, true, cancel);
    if (copied < 0)
        copied = copyInto(cacheFolder(), fd, opened.size, false, cancel);
    if (copied < 0)
        return -1;
    const auto after = currentStamp();
    bool opensAsRead = after && after == before && !cancel;
    // A file that moved since it was opened (touched, its attributes written) holds the opened
    // bytes only where their digest says so, or without one, where its size and contents time
    // are those it was opened with (as isRewritten judges).
    if (opensAsRead && *after != opened && !knowsSameBytes(*after)) {
        const QByteArray openedDigest = waitForDigest();
        opensAsRead = openedDigest.isEmpty()
                          ? after->hasSameContentTimes(opened)
                          : PDFFileDigest::ofDescriptor(copied, opened.size, &cancel) == openedDigest;
    }
    if (!opensAsRead || !adoptCopy(copied, *after)) {
        ::close(copied);
        return -1;
    }
    return copied;
}

bool BackingFile::Shared::adoptCopy(int copied, const Stamp& copiedFrom)
{
    // Under the read lock: once the file is found unmoved, no read of it can follow.
    std::lock_guard lock(readMutex);
    if (currentStamp() != copiedFrom)
        return false;
    readFd = copyFd = copied;
    return true;
}

std::unique_ptr<BackingFile> BackingFile::open(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<BackingFile> file(new BackingFile);
    file->m_shared = std::make_shared<Shared>();
    file->m_shared->fd = file->m_shared->readFd = fd;
    file->m_shared->opened = file->m_opened = stampOf(st);
    file->m_shared->readable = st.st_size;
    const QByteArray name(path);
    const qsizetype slash = name.lastIndexOf('/');
    file->m_shared->folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    return file;
}

BackingFile::~BackingFile()
{
    m_shared->cancel = true;
}

void BackingFile::keepOpenedBytes()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->copy != Shared::Copy::notAsked)
            return;
        m_shared->copy = Shared::Copy::taking;
    }
    // Settles the copy as dropped also where the pool drops the job unrun (the program ending),
    // so nobody waits for it for ever.
    struct Settle {
        std::shared_ptr<Shared> shared;
        bool held = false;
        ~Settle() { shared->settleCopy(held); }
    };
    auto settle = std::make_shared<Settle>();
    settle->shared = m_shared;
    WorkerPool::named(QStringLiteral("ZV.OpenedBytes"), 1)->start([settle] {
        WorkerPool::runAsBatchWork();
        settle->held = !settle->shared->cancel && settle->shared->takeCopy() >= 0;
    });
}

bool BackingFile::holdsOpenedBytes() const
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->copySettled.wait(lock, [this] { return m_shared->copy != Shared::Copy::taking; });
    return m_shared->copy == Shared::Copy::held;
}

int BackingFile::duplicateHeldCopy() const
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->copySettled.wait(lock, [this] { return m_shared->copy != Shared::Copy::taking; });
    if (m_shared->copy != Shared::Copy::held || m_shared->copyFd < 0)
        return -1;
    return ::fcntl(m_shared->copyFd, F_DUPFD_CLOEXEC, 0);
}

ssize_t BackingFile::readOpenedBytes(unsigned char* data, size_t size, off_t offset) const
{
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    std::shared_lock lock(m_shared->readMutex);
    int fd = m_shared->readFd;
    off_t end = m_opened.size;
    off_t at = offset;
    if (offset >= m_opened.size) {
        if (m_shared->updatesFd < 0 || offset >= m_shared->readable)
            return 0;
        fd = m_shared->updatesFd;
        end = m_shared->readable;
        at = offset - m_opened.size;
    }
    size = size_t(std::min<off_t>(off_t(size), end - offset));
    ssize_t n;
    do
        n = ::pread(fd, data, size, at);
    while (n < 0 && errno == EINTR);
    return n;
}

bool BackingFile::adoptUpdate(const char* data, size_t size)
{
    // Only this thread adds updates (under the document's lock); readers read below `readable`,
    // which moves once the bytes are written.
    int fd = m_shared->updatesFd;
    off_t at = 0;
    {
        std::shared_lock lock(m_shared->readMutex);
        at = m_shared->readable - m_opened.size;
    }
    const bool made = fd < 0;
    for (const QByteArray& folder : {cacheFolder(), m_shared->folder}) {
        if (folder.isEmpty() || fd >= 0)
            continue;
        fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return false;
    for (size_t written = 0; written < size;) {
        const ssize_t n = ::pwrite(fd, data + written, size - written, at + off_t(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (made)
                ::close(fd);
            return false;
        }
        written += size_t(n);
    }
    std::lock_guard lock(m_shared->readMutex);
    m_shared->updatesFd = fd;
    m_shared->readable += off_t(size);
    return true;
}

off_t BackingFile::readableSize() const
{
    std::shared_lock lock(m_shared->readMutex);
    return m_shared->readable;
}

void BackingFile::startDigest()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->started)
            return;
        m_shared->started = true;
    }
    // Tells the digest (none) also where the pool drops the job unrun as the program ends: a copy
    // of the opened bytes under way waits for it.
    struct Finish {
        std::shared_ptr<Shared> shared;
        QByteArray digest;
        ~Finish()
        {
            std::lock_guard lock(shared->mutex);
            shared->digest = digest;
            shared->done = true;
            shared->taken.notify_all();
        }
    };
    auto finish = std::make_shared<Finish>();
    finish->shared = m_shared;
    WorkerPool::named(QStringLiteral("ZV.FileDigest"), 1)->start([finish] {
        WorkerPool::runAsBatchWork();
        const auto& shared = finish->shared;
        if (shared->cancel)
            return;
        QByteArray digest = PDFFileDigest::ofDescriptor(shared->fd, shared->opened.size, &shared->cancel);
        // Bytes that moved before or while they were read are not the opened ones.
        const auto now = shared->currentStamp();
        if (now && now->hasSameContentTimes(shared->opened))
            finish->digest = std::move(digest);
    });
}

QByteArray BackingFile::openedDigest() const
{
    return m_shared->waitForDigest();
}

bool BackingFile::isRewrittenByStatus() const
{
    const auto now = m_shared->currentStamp();
    if (!now || now->size < m_opened.size) {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->copy != Shared::Copy::held && m_shared->copy != Shared::Copy::taking;
    }
    if (*now == m_opened)
        return false;
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->sameBytes == now)
        return false;
    // Whether a copy being taken holds the opened bytes is for isRewritten to wait for.
    if (m_shared->copy == Shared::Copy::held || m_shared->copy == Shared::Copy::taking)
        return false;
    // Without a digest to compare with (never asked for, or the file moved before it was
    // taken), the status is all there is to judge by, as isRewritten judges.
    if (!m_shared->started || (m_shared->done && m_shared->digest.isEmpty()))
        return !now->hasSameContentTimes(m_opened);
    return false;
}

bool BackingFile::isRewritten() const
{
    const auto now = m_shared->currentStamp();
    if (now && *now == m_opened)
        return false;
    if (holdsOpenedBytes())
        return false;
    if (!now || now->size < m_opened.size)
        return true;
    const QByteArray opened = openedDigest();
    // Without the digest only a write can be told, by the size and modification time; the
    // status-change time also moves when the file is renamed over, linked or given other
    // permissions.
    if (opened.isEmpty())
        return !now->hasSameContentTimes(m_opened);
    // A file that moved again while it was read (a save writing its attributes meanwhile) is
    // judged on its next state, a few times before it counts as rewritten.
    std::optional<Stamp> state = now;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!state || state->size < m_opened.size)
            return true;
        if (m_shared->knowsSameBytes(*state))
            return false;
        // Read without the lock: a status check on the main thread must never wait for this.
        const QByteArray digest = PDFFileDigest::ofDescriptor(m_shared->fd, m_opened.size);
        if (digest != opened)
            return true;
        const auto after = m_shared->currentStamp();
        if (after == state) {
            m_shared->rememberSameBytes(*state);
            return false;
        }
        state = after;
    }
    return true;
}

bool BackingFile::read(unsigned char* data, size_t size) const
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = readOpenedBytes(data + done, size - done, off_t(done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    // The copy holds the opened bytes, whatever became of the file; what was read from the file
    // before the document took the copy was read while the file held them too (the copy is taken
    // only from a file that has not moved since it was found to hold them). A copy still being
    // taken is not waited for: a save's first write would wait for all of it, a tenth of a second
    // for a large manual; the file is vouched for below instead.
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->copy == Shared::Copy::held)
            return true;
    }
    // The opened file whole, as a base for an update: where the file moved since it was opened,
    // what was read must still be the opened bytes (without the digest: judged as isRewritten
    // judges them). The updates taken after them are the document's own.
    if (off_t(size) < m_opened.size)
        return true;
    const auto now = m_shared->currentStamp();
    if (!now)
        return false;
    if (*now == m_opened)
        return true;
    const QByteArray opened = openedDigest();
    if (opened.isEmpty())
        return now->hasSameContentTimes(m_opened);
    if (m_shared->knowsSameBytes(*now))
        return true;
    if (PDFFileDigest::ofBytes(reinterpret_cast<const char*>(data), size_t(m_opened.size)) != opened
        || m_shared->currentStamp() != now)
        return false;
    // Once found, not digested again at every save: the file the document was opened from is
    // usually one a save has renamed another over, and never moves again.
    m_shared->rememberSameBytes(*now);
    return true;
}

} // namespace zvmu
