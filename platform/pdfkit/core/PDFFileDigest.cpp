#include "pdfkit/core/PDFFileDigest.h"

#include "foundation/FileNames.h"
#include "pdfkit/core/internal/Mu.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray finish(fz_md5& state)
{
    unsigned char digest[16];
    fz_md5_final(&state, digest);
    return QByteArray(reinterpret_cast<const char*>(digest), int(sizeof digest));
}

} // namespace

namespace PDFFileDigest {

QByteArray ofBytes(const char* data, size_t size)
{
    fz_md5 state;
    fz_md5_init(&state);
    // fz_md5_update takes its length as a size_t but works in blocks; large buffers go in parts
    // to stay clear of any narrower count inside.
    constexpr size_t part = size_t(1) << 30;
    for (size_t done = 0; done < size; done += part)
        fz_md5_update(&state, reinterpret_cast<const unsigned char*>(data) + done, std::min(part, size - done));
    return finish(state);
}

QByteArray ofDescriptor(int fd, off_t length, const std::atomic<bool>* cancel)
{
    fz_md5 state;
    fz_md5_init(&state);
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
        fz_md5_update(&state, buffer.data(), size_t(n));
        done += n;
    }
    return finish(state);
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
