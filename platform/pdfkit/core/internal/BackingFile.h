#pragma once

#include <sys/types.h>

#include <memory>

namespace zvmu {

// The file a document reads its objects from, lazily, at the byte offsets of its cross-reference
// table. Another program may replace that file by renaming a new one over it: the descriptor
// keeps the old file, and reading goes on safely. But a program that rewrites the file in place
// (cp, a truncating editor) pulls the bytes from under the offsets: from then on nothing may be
// read from it nor written out of it. This keeps a descriptor of the file as it was opened and
// tells when its size or modification time moved.
class BackingFile {
public:
    // Null when the file cannot be opened or inspected.
    static std::unique_ptr<BackingFile> open(const char* path);
    ~BackingFile();
    BackingFile(const BackingFile&) = delete;
    BackingFile& operator=(const BackingFile&) = delete;

    bool isRewritten() const;
    // The size the file had when it was opened.
    off_t size() const { return m_size; }
    // Reads the file's first `size` bytes into `data` (false on a short read or an error).
    bool read(unsigned char* data, size_t size) const;

private:
    BackingFile() = default;
    int m_fd = -1;
    off_t m_size = 0;
    long long m_mtimeSeconds = 0;
    long m_mtimeNanoseconds = 0;
};

} // namespace zvmu
