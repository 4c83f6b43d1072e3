#pragma once

#include <QString>
#include <QtGlobal>

namespace zvmu {

// What the text of a page was when the document first read it, kept for as long as the document
// is open so that a save can tell that a page it wrote again still reads the same: a digest, as
// every page of a long document may have been read (by a search), and their text would take
// hundreds of megabytes.
struct TextDigest {
    quint64 hash[2] = {0, 0};
    bool hasText = false; // anything but white space

    static TextDigest of(const QString& text);
    bool operator==(const TextDigest& other) const
    {
        return hash[0] == other.hash[0] && hash[1] == other.hash[1] && hasText == other.hasText;
    }
};

} // namespace zvmu
