#include "pdfkit/core/internal/BackingFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvmu {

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
    file->m_fd = fd;
    file->m_size = st.st_size;
    file->m_mtimeSeconds = st.st_mtim.tv_sec;
    file->m_mtimeNanoseconds = st.st_mtim.tv_nsec;
    return file;
}

BackingFile::~BackingFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool BackingFile::isRewritten() const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return true;
    return st.st_size != m_size || st.st_mtim.tv_sec != m_mtimeSeconds || st.st_mtim.tv_nsec != m_mtimeNanoseconds;
}

bool BackingFile::read(unsigned char* data, size_t size) const
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace zvmu
