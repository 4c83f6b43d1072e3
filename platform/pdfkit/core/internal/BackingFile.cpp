#include "pdfkit/core/internal/BackingFile.h"

#include "foundation/WorkerPool.h"
#include "pdfkit/core/PDFFileDigest.h"

#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvmu {

struct BackingFile::Shared {
    int fd = -1;
    Stamp opened;
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable taken;
    bool started = false;
    bool done = false;
    QByteArray digest;
    // A later state of the file whose first bytes were found to be the opened ones.
    std::optional<Stamp> sameBytes;

    ~Shared()
    {
        if (fd >= 0)
            ::close(fd);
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

} // namespace

std::optional<BackingFile::Stamp> BackingFile::Shared::currentStamp() const
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return stampOf(st);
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
    file->m_shared->fd = fd;
    file->m_shared->opened = file->m_opened = stampOf(st);
    return file;
}

BackingFile::~BackingFile()
{
    m_shared->cancel = true;
}

void BackingFile::startDigest()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->started)
            return;
        m_shared->started = true;
    }
    WorkerPool::named(QStringLiteral("ZV.FileDigest"), 1)->start([shared = m_shared] {
        WorkerPool::runAsBatchWork();
        QByteArray digest;
        if (!shared->cancel) {
            digest = PDFFileDigest::ofDescriptor(shared->fd, shared->opened.size, &shared->cancel);
            // Bytes that moved before or while they were read are not the opened ones.
            const auto now = shared->currentStamp();
            if (!now || !now->hasSameContentTimes(shared->opened))
                digest.clear();
        }
        std::lock_guard lock(shared->mutex);
        shared->digest = digest;
        shared->done = true;
        shared->taken.notify_all();
    });
}

QByteArray BackingFile::openedDigest() const
{
    std::unique_lock lock(m_shared->mutex);
    if (!m_shared->started)
        return {};
    m_shared->taken.wait(lock, [this] { return m_shared->done; });
    return m_shared->digest;
}

bool BackingFile::isRewrittenByStatus() const
{
    const auto now = m_shared->currentStamp();
    if (!now || now->size < m_opened.size)
        return true;
    if (*now == m_opened)
        return false;
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->sameBytes == now)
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
    if (!now || now->size < m_opened.size)
        return true;
    if (*now == m_opened)
        return false;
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
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_shared->fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    // The opened file whole, as a base for an update: where the file moved since it was opened,
    // what was read must still be the opened bytes (without the digest: judged as isRewritten
    // judges them).
    if (off_t(size) != m_opened.size)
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
    if (PDFFileDigest::ofBytes(reinterpret_cast<const char*>(data), size) != opened || m_shared->currentStamp() != now)
        return false;
    // Once found, not digested again at every save: the file the document was opened from is
    // usually one a save has renamed another over, and never moves again.
    m_shared->rememberSameBytes(*now);
    return true;
}

} // namespace zvmu
