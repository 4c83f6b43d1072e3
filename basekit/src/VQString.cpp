#include "VQString.h"

QString plain(const QString& text)
{
    // Every UTF-16 unit above U+D7FF is either a surrogate (a character outside the BMP, or an
    // invalid unit that decodes to U+FFFD) or a BMP character from U+E000 up: all are dropped.
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() <= 0xD7FF)
            result.append(c);
    return result;
}
