#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Extended attributes of files, kept beside a file's bytes (the last reading position, the
// older bookmark list). Names are given without a namespace ("com.Morvantide.PDFView.LastPosition")
// and live in Linux's `user.` namespace; a name that already starts with "user." is used as is.
// Symbolic links are followed. These functions keep no state and may run on any thread.

enum class ZVXAttrStatus {
    Ok,
    NoSuchAttribute,  // ENODATA: the file is there but carries no such attribute
    NotSupported,     // ENOTSUP: the file system (tmpfs, some network mounts) keeps no user attributes
    NoSuchFile,       // ENOENT / ENOTDIR
    PermissionDenied, // EACCES / EPERM / EROFS
    ValueTooLarge,    // over the kernel's 64 KiB limit, or more than the file system has room for
    InvalidName,      // empty, or longer than the kernel's 255-byte limit with the "user." prefix
    NotAFileURL,
    Failed, // anything else; errno is in the result
};

struct ZVXAttrResult {
    ZVXAttrStatus status = ZVXAttrStatus::Ok;
    int error = 0; // errno of the failing call, 0 when none was made or it succeeded

    bool ok() const { return status == ZVXAttrStatus::Ok; }
    QString message() const;
};

// Sets (creates or replaces) the attribute to `value`.
ZVXAttrResult ZVSetXAttr(const QUrl& fileURL, const QString& name, const QByteArray& value);

// The attribute's bytes, or none when it is missing, empty or unreadable; `status` (when given)
// tells those cases apart (an empty value is none with status Ok).
std::optional<QByteArray> ZVGetXAttr(const QUrl& fileURL, const QString& name, ZVXAttrResult* status = nullptr);

// Removes the attribute. True when the file no longer carries it (removing a missing attribute
// succeeds); false when it could not be removed, with the reason in `status`.
bool ZVRemoveXAttr(const QUrl& fileURL, const QString& name, ZVXAttrResult* status = nullptr);

// The name as the kernel sees it ("user." + name).
QByteArray ZVXAttrSystemName(const QString& name);
