/*
 * Tests code points with QChar::isSpace; the text search stops at the first one that is not space,
 * so empty text gives false.
 */
#include "ZVCharacterSets.h"

#include <QChar>
#include <QList>

namespace YExtensions {

bool isNonWhitespaceAndNewline(char32_t codePoint)
{
    return !QChar::isSpace(codePoint);
}

bool containsNonWhitespaceAndNewline(QStringView text)
{
    for (uint codePoint : text.toUcs4()) {
        if (isNonWhitespaceAndNewline(char32_t(codePoint)))
            return true;
    }
    return false;
}

} // namespace YExtensions
