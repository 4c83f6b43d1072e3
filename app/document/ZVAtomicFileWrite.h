#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` so that, whatever happens meanwhile (a crash, a kill,
// a full disk), the path holds either the old file or the new one, whole. The bytes go into a new
// file beside the target, which takes over the target's permissions, owner and extended
// attributes, is flushed to disk and then renamed over the target; the folder is flushed after.
// A symbolic link is kept: the file it points to is replaced. On failure the target is untouched
// and *error (when given) says why. Any thread.
bool ZVWriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
