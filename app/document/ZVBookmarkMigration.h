#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

// The older bookmark attribute and the name its bytes move to once they have been read.
inline const QString ZVLegacyBookmarksXAttrName = QStringLiteral("com.calvorenth.bookmarks");
inline const QString ZVMigratedBookmarksXAttrName = QStringLiteral("com.calvorenth.bookmarks.migrated");

using ZVStringDictionary = std::map<QString, QString>;

// Decodes a keyed archive (binary or XML property list) whose root object is an array of
// dictionaries from strings to strings. None for anything else: other bytes, other object
// graphs, or input beyond the limits (size, number of objects, length of texts).
std::optional<std::vector<ZVStringDictionary>> ZVDecodeKeyedStringDictionaryArray(const QByteArray& bytes);

struct ZVLegacyBookmark {
    QString title;
    int pageIndex = -1;
};

// The usable entries, in order: those with a "name" and a "page" that is a base-10 integer.
std::vector<ZVLegacyBookmark> ZVLegacyBookmarksFromDictionaries(const std::vector<ZVStringDictionary>& dictionaries);

// The one-time migration of the file's older bookmark attribute. When the file carries one that
// decodes, its bytes are written under the ".migrated" name, read back and compared, and only
// then is the older attribute removed; the answer is its usable entries, also when the copy
// cannot be made or the original cannot be removed (a read-only file, another user's file): the
// older attribute then stays, and the move is tried again at the next reading. Nothing when there
// is no attribute or it does not decode.
std::vector<ZVLegacyBookmark> ZVMigrateLegacyBookmarks(const QUrl& fileURL);
