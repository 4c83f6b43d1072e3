#pragma once

#include <QStringView>

namespace YExtensions {

// Whether the code point is outside Unicode's white space and line ends (the separators, tab,
// line feed, vertical tab, form feed, carriage return and next line).
bool isNonWhitespaceAndNewline(char32_t codePoint);

// Whether the text holds at least one such character; surrogate pairs count as one character.
bool containsNonWhitespaceAndNewline(QStringView text);

} // namespace YExtensions
