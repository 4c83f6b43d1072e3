#pragma once

#include <QString>

#include <optional>

// What tells one state of a file from another without reading it: the file system's identity of
// the file (device and inode) and its size and modification time. A file replaced by renaming
// another over it gets a new inode; a file rewritten in place keeps its inode and changes size or
// time.
struct ZVFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modificationSeconds = 0;
    qint64 modificationNanoseconds = 0;

    bool operator==(const ZVFileIdentity&) const = default;
    bool isSameFile(const ZVFileIdentity& other) const { return device == other.device && inode == other.inode; }

    // Of the file at `path` (following links); none when there is none.
    static std::optional<ZVFileIdentity> ofPath(const QString& path);
    static std::optional<ZVFileIdentity> ofDescriptor(int fd);
};

// How a document's file changed on disk since the document last knew it.
enum class ZVFileChange {
    none,
    // Another program put other content at the path; the document can still be written out.
    replaced,
    // The very file the document reads from was rewritten in place: nothing can be written from
    // the document any more.
    rewrittenInPlace,
};
