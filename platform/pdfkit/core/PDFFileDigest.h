#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

#include <sys/types.h>

class PDFDocument;

// A digest of a file's bytes, to tell a file whose bytes changed from one only touched or written
// over with the same bytes, where size and times cannot tell. Not a defence against a forger: it
// tells content apart, nothing more. Empty where the bytes could not be read. Any thread.
namespace PDFFileDigest {

QByteArray ofBytes(const char* data, size_t size);
inline QByteArray ofBytes(const QByteArray& bytes)
{
    return ofBytes(bytes.constData(), size_t(bytes.size()));
}
// Of the first `length` bytes read through `fd` (a file shorter than that has none). Stops, with
// none, once `cancel` (when given) is set.
QByteArray ofDescriptor(int fd, off_t length, const std::atomic<bool>* cancel = nullptr);
// Of the whole file at `path`.
QByteArray ofPath(const QString& path);

// The bytes a document was opened from. Without their digest, any change of the file's size or
// times makes PDFDocument::isFileRewrittenSinceOpening true; with it, only a change of those bytes
// does (a file touched, written over with the same bytes or appended to still reads as opened).
//
// Has the digest taken in the background, for a document that may be saved. Idempotent; does
// nothing for a document made from data.
void startOpenedFileDigest(PDFDocument& document);
// Answers that digest, waiting for it; empty when there is none (a document from data, no digest
// asked for, or the file moved before it was taken). Runs on any thread, also after the document
// is gone.
std::function<QByteArray()> openedFileDigestSource(const PDFDocument& document);
// As much of PDFDocument::isFileRewrittenSinceOpening as the file's status tells, reading none
// of its bytes and not waiting for the digest: where the file kept at least its size but moved
// otherwise and the digest could tell, it shows as not rewritten. The serialiser compares the
// bytes before it writes anything (and refuses with PDFErrorKind::FileRewritten), so the main
// thread's part of a save asks this, at any size of file.
bool isOpenedFileRewrittenByStatus(const PDFDocument& document);
// For a document with changes: has the bytes it was opened from copied in the background (a
// reflink where the file system shares blocks, else a copy in the user's cache, unlinked), and
// from then on read from that copy, so that another program rewriting the file in place takes
// nothing from the document: PDFDocument::isFileRewrittenSinceOpening stays false, and it can
// still be written over the other program's file or into another one. The copy is used only
// where the file is found to hold the opened bytes still. Idempotent; does nothing for a
// document made from data.
void keepOpenedFileBytes(PDFDocument& document);
// Waits for that copy, and answers whether the document reads from it.
bool readsKeptFileBytes(const PDFDocument& document);
// Answers PDFDocument::isFileRewrittenSinceOpening on any thread, also after the document is
// gone. A save's worker asks it once the file at the path is replaced: renaming the new file over
// the opened one moved that one's status, and its bytes are compared there, once, so the window's
// later questions find them known and read nothing.
std::function<bool()> openedFileRewrittenCheck(const PDFDocument& document);

} // namespace PDFFileDigest
