#pragma once

#include "document/ZVFileIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What a write must pass before its new file may replace the target.
struct ZVAtomicWriteChecks {
    // Runs on the complete new file (by its temporary path) while it is flushed to disk: false
    // keeps the target, with the reason in *error.
    std::function<bool(const QString& temporaryPath, QString* error)> verify;
    // Runs last, right before the rename: false keeps the target, and the write answers
    // notReplaced.
    std::function<bool()> mayReplace;
    // Asked between parts of the bytes and before the flush: true gives the write up at once,
    // the target kept and the new file removed (the write answers stopped). A program quitting
    // without waiting for its saves would otherwise wait for a large file to be written and
    // flushed.
    std::function<bool()> stop;
};

// notReplaced: refused by ZVAtomicWriteChecks::mayReplace; stopped: given up at
// ZVAtomicWriteChecks::stop. The target is untouched in every case but written.
enum class ZVAtomicWriteResult { written, failed, stopped, notReplaced };

// The first `length` bytes of a write as another file (`fd`, not changed meanwhile) holds them at
// its start: where the file system shares blocks between files (Btrfs, XFS), the new file takes
// them from there, and only the rest is written and flushed. Anywhere else every byte is written.
struct ZVSharedPrefix {
    int fd = -1;
    qint64 length = 0;
};

// Replaces the file at `path` with `bytes` so that, whatever happens meanwhile (a crash, a kill,
// a full disk), the path holds either the old file or the new one, whole. The bytes go into a new
// file beside the target, which takes over the target's owner, permissions and extended
// attributes, passes the checks, is flushed to disk and is then renamed over the target; the
// folder is flushed after. Temporary files that earlier writes into the target abandoned go
// first. A symbolic link is kept: the file it points to is replaced. On failure
// the target is untouched and *error (when given) says why; on success *written (when given)
// receives the identity of the new file. Any thread.
ZVAtomicWriteResult ZVWriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                                          const ZVAtomicWriteChecks& checks,
                                          std::optional<ZVFileIdentity>* written = nullptr,
                                          const ZVSharedPrefix& prefix = {});
inline bool ZVWriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr)
{
    return ZVWriteFileAtomically(path, bytes, error, {}) == ZVAtomicWriteResult::written;
}

// Removes the temporary files that writes into `path` left beside it when their process ended
// in the middle (killed, crashed): files of that write's name pattern that no live writer holds.
// Answers how many went. Any thread.
int ZVRemoveAbandonedTemporaryFiles(const QString& path);

// Writes all of `bytes` to `fd`, going on after interruptions and short writes. Answers 0, or the
// errno of the failure (ENOSPC for a full disk).
int ZVWriteAllBytes(int fd, const QByteArray& bytes);
// "Cannot write "path": " and the system's text for `errorNumber`.
QString ZVWriteErrorText(const QString& path, int errorNumber);
