#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <memory>

namespace zvmu {

// The file a document reads its objects from, lazily, at the byte offsets of its cross-reference
// table. Another program may replace that file by renaming a new one over it: the descriptor
// keeps the old file, and reading goes on safely. But a program that rewrites the file in place
// (cp, a truncating editor) pulls the bytes from under the offsets: from then on nothing may be
// read from it nor written out of it. A program that only touches the file, writes the same bytes
// again or appends to it leaves every offset's bytes as they were: the document reads on and an
// update appended to those bytes is still whole.
//
// Size and times tell at once that nothing moved. Where they moved, the file's first bytes are
// compared with a digest of the bytes as they were opened, which a worker takes once asked to
// (only documents that may be saved need it, and reading the whole file while MuPDF opens it
// lazily would slow every opening). Bytes that moved before that digest was taken cannot be
// vouched for, nor can any without it: they count as rewritten.
//
// A document with changes must outlive such a rewrite: its user decides then whether it goes over
// the other program's file or into another one, and both need every object it has not read yet.
// For it, a copy of the opened bytes is kept (keepOpenedBytes) in an unlinked file, shared with
// the original's blocks where the file system can (a reflink costs neither time nor room), else
// copied by the kernel; from then on the document reads that copy, and a rewrite of the file no
// longer touches it. The copy is taken on a worker and used only once the file is found to hold
// the opened bytes still; one that cannot be vouched for is dropped, and the document is as
// rewritten as it would be without it.
//
// An update the document wrote for those bytes can be taken after them (adoptUpdate), in an
// unlinked file that holds every update taken, one after another: the document then reads the objects the update holds from there, and
// no longer keeps them parsed (see AdoptedUpdate.cpp). Whether the file was rewritten is still
// told by the opened bytes alone.
class BackingFile {
public:
    // Null when the file cannot be opened or inspected.
    static std::unique_ptr<BackingFile> open(const char* path);
    // Stops the digest and the copy, if they are still being taken.
    ~BackingFile();
    // Has the digest of the opened bytes taken in the background. Idempotent.
    void startDigest();
    // Has a copy of the opened bytes taken in the background, for the document to read from
    // instead of the file. Idempotent.
    void keepOpenedBytes();
    // Waits for the copy asked for by keepOpenedBytes and answers whether the document reads
    // from it now (false where it was never asked for or could not be vouched for). Any thread.
    bool holdsOpenedBytes() const;
    // A descriptor of its own (closed by the caller) for the copy of the opened bytes, which begins
    // with them and which no other program changes; -1 where no copy is held. Waits as
    // holdsOpenedBytes does. Any thread.
    int duplicateHeldCopy() const;
    // Reads up to `size` of the opened bytes at `offset`, from the copy once it is held, else from
    // the file; nothing past the opened size. The document's stream reads through this. Answers
    // the count read, 0 at the end, -1 on an error (errno set). Any thread.
    // Past them, the updates the document took as part of its bytes (adoptUpdate).
    ssize_t readOpenedBytes(unsigned char* data, size_t size, off_t offset) const;
    // Takes `size` bytes as following the bytes read so far (an update written for them, whose
    // objects the document reads from here from now on), into the unlinked file of the updates
    // taken, which no other program changes (one file, however many updates): false, and nothing
    // taken, where it cannot be written. Under the document's lock.
    bool adoptUpdate(const char* data, size_t size);
    // The opened bytes and the updates taken after them. Any thread.
    off_t readableSize() const;
    BackingFile(const BackingFile&) = delete;
    BackingFile& operator=(const BackingFile&) = delete;

    // Whether the bytes the document was opened from are no longer at the start of the file, nor
    // in a copy it holds.
    // Where the file moved, reads all of it once: a worker's question, or one asked where a wait
    // is expected. Any thread.
    bool isRewritten() const;
    // As much of isRewritten() as the file's status tells, without reading a byte and without
    // waiting for the digest: false where only the bytes could tell (the file moved, but a
    // digest of the opened bytes is there or being taken to compare with, or a copy of them is
    // held or being taken). Any thread.
    bool isRewrittenByStatus() const;
    // The size the file had when it was opened.
    off_t size() const { return m_opened.size; }
    // Reads the first `size` bytes (at most readableSize()) into `data`, through readOpenedBytes:
    // false on a short read or an error, and when they hold the whole opened file read from the
    // file but no longer its bytes. Any thread.
    bool read(unsigned char* data, size_t size) const;
    // The digest (PDFFileDigest) of the bytes as the file was opened; empty when it cannot be
    // had or was never asked for. Waits for the digest to be taken. Any thread.
    QByteArray openedDigest() const;

    // What tells, without reading, that a file has not moved: size, modification and
    // status-change times (the last is set by every write and by setting the others).
    struct Stamp {
        off_t size = 0;
        long long mtimeSeconds = 0;
        long mtimeNanoseconds = 0;
        long long ctimeSeconds = 0;
        long ctimeNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
        bool hasSameContentTimes(const Stamp& other) const
        {
            return size == other.size && mtimeSeconds == other.mtimeSeconds
                   && mtimeNanoseconds == other.mtimeNanoseconds;
        }
    };

private:
    struct Shared;
    BackingFile() = default;

    // Shared with the worker taking the digest, which may outlive the file.
    std::shared_ptr<Shared> m_shared;
    Stamp m_opened;
};

} // namespace zvmu
