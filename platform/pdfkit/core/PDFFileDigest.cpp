#include "pdfkit/core/PDFFileDigest.h"

#include "foundation/FileNames.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

namespace {

// XXH3's 128-bit hash: it tells contents apart as well as a cryptographic digest does where
// nobody forges them, and runs at the speed memory is read, so a save or a check of a large file
// costs the reading of its bytes, not tens of milliseconds of hashing on top.
using HashState = std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)>;

HashState newState()
{
    HashState state(XXH3_createState(), &XXH3_freeState);
    if (state && XXH3_128bits_reset(state.get()) != XXH_OK)
        state.reset();
    return state;
}

QByteArray finish(XXH3_state_t* state)
{
    XXH128_canonical_t digest;
    XXH128_canonicalFromHash(&digest, XXH3_128bits_digest(state));
    return QByteArray(reinterpret_cast<const char*>(digest.digest), int(sizeof digest.digest));
}

} // namespace

namespace PDFFileDigest {

QByteArray ofBytes(const char* data, size_t size)
{
    XXH128_canonical_t digest;
    XXH128_canonicalFromHash(&digest, XXH3_128bits(data, size));
    return QByteArray(reinterpret_cast<const char*>(digest.digest), int(sizeof digest.digest));
}

QByteArray ofDescriptor(int fd, off_t length, const std::atomic<bool>* cancel)
{
    const HashState state = newState();
    if (!state)
        return {};
    std::vector<unsigned char> buffer(size_t(1) << 20);
    off_t done = 0;
    while (done < length) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return {};
        const size_t want = size_t(std::min<off_t>(off_t(buffer.size()), length - done));
        const ssize_t n = ::pread(fd, buffer.data(), want, done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        XXH3_128bits_update(state.get(), buffer.data(), size_t(n));
        done += n;
    }
    return finish(state.get());
}

QByteArray ofPath(const QString& path)
{
    const int fd = ::open(FileNames::bytesFromFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    QByteArray digest;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        digest = ofDescriptor(fd, st.st_size);
    ::close(fd);
    return digest;
}

} // namespace PDFFileDigest
