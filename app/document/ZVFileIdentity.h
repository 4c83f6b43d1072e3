#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What tells one state of a file from another without reading it: the file system's identity of
// the file (device and inode) and its size, modification and status-change times. A file replaced
// by renaming another over it gets a new inode; a file rewritten in place keeps its inode and
// changes its times (the status-change time also when the modification time is set back).
struct ZVFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modificationSeconds = 0;
    qint64 modificationNanoseconds = 0;
    qint64 statusChangeSeconds = 0;
    qint64 statusChangeNanoseconds = 0;

    bool operator==(const ZVFileIdentity&) const = default;
    bool isSameFile(const ZVFileIdentity& other) const { return device == other.device && inode == other.inode; }

    // Of the file at `path` (following links); none when there is none.
    static std::optional<ZVFileIdentity> ofPath(const QString& path);
    static std::optional<ZVFileIdentity> ofDescriptor(int fd);
};

// Answers the digest (PDFFileDigest) of a known file's bytes, or empty when they are unknown;
// asked only when the identity alone cannot tell.
using ZVFileDigestSource = std::function<QByteArray()>;

// Whether the file at `path` holds other bytes than the file `known` describes. Size and times
// that did not move tell that it does not; where they moved (touched, written over or replaced
// with the same bytes) the same size and digest tell it too. Without a digest, another file or
// another size or modification time is a change. No file at the path is no change: saving writes it anew. `now` (when given) receives
// the file's identity.
bool ZVFileChangedSince(const QString& path, const ZVFileIdentity& known, const ZVFileDigestSource& knownDigest,
                        std::optional<ZVFileIdentity>* now = nullptr);

// How a document's file changed on disk since the document last knew it.
enum class ZVFileChange {
    none,
    // Another program put other content at the path (or added to the file); the document can
    // still be written out.
    replaced,
    // The very bytes the document reads from were rewritten in place: nothing can be written
    // from the document any more.
    rewrittenInPlace,
};
