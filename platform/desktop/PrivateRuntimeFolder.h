#pragma once

#include <QString>

// Where the program keeps per-user runtime files that other local users must not reach (the
// single-instance socket and its lock): a folder nobody else can write to, so nobody else can
// put a file at one of our names in advance.
namespace PrivateRuntimeFolder {

// $XDG_RUNTIME_DIR when it is usable (a directory, not a link, owned by this user, writable by
// nobody else); otherwise a folder of our own named with the user id under `sharedFolder`
// (the temporary folder by default), made 0700 when missing. Empty when neither is safe: an
// existing folder at our name that is a link, not a directory, another user's, or open to
// others is never used, changed or followed.
QString folder(const QString& sharedFolder = QString());

// A directory, not a symbolic link, owned by this user and not writable by group or others.
bool isUsableRuntimeFolder(const QString& path);
// As above, and closed to group and others altogether.
bool isPrivateFolderOfThisUser(const QString& path);

} // namespace PrivateRuntimeFolder
