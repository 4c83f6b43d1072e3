/*
 * Turns counts into list labels and steps counters without overflow. romanNumeralValue splits a
 * number into decimal digits and hands each to romanDigit with the symbols of its place. The two
 * alphabetic counters share repeatedLetter and differ in alphabet size and letter function.
 */
#include "ZVCounterStrings.h"

#include <array>
#include <limits>

namespace {

constexpr quint64 kMaxRepeats = 1000;

// One decimal digit written with the symbols for one, five and ten of its place.
QString romanDigit(unsigned digit, const char* one, const char* five, const char* ten)
{
    // Indexed by the digit, which must be 0 to 9. In a pattern '1' and '5' select the symbols for
    // one and five, and the remaining mark selects ten: 4 in the tens place is "15", giving "xl".
    static const char* const patterns[] = {"", "1", "11", "111", "15", "5", "51", "511", "5111", "1X"};
    QString out;
    for (const char* p = patterns[digit]; *p; ++p)
        out += QLatin1String(*p == '1' ? one : *p == '5' ? five : ten);
    return out;
}

std::optional<QString> repeatedLetter(quint64 value, quint64 alphabetSize, char32_t (*letter)(quint64))
{
    if (value == 0)
        return QString();
    // Counting from zero keeps the last letter in its own round: 26 gives 25 / 26 + 1 = 1 repeat
    // of 'z', 27 gives 2 repeats of 'a'.
    const quint64 repeats = (value - 1) / alphabetSize + 1;
    if (repeats > kMaxRepeats)
        return std::nullopt;
    const QString one = QString::fromUcs4(std::array<char32_t, 1>{letter((value - 1) % alphabetSize)}.data(), 1);
    return one.repeated(qsizetype(repeats));
}

} // namespace

namespace YExtensions {

qint64 numberByAddingOne(qint64 value)
{
    // Stays at the maximum, because signed overflow is undefined behaviour.
    return value == std::numeric_limits<qint64>::max() ? value : value + 1;
}

qint64 numberBySubstractingOne(qint64 value)
{
    return value == std::numeric_limits<qint64>::min() ? value : value - 1;
}

std::variant<QString, ZVError> romanNumeralValue(quint64 value)
{
    if (value >= 5000)
        return ZVError{QString::fromLatin1(ZVRomanNumeralExceptionName), 0,
                       QStringLiteral("The number %1 is too big to represent as a roman numeral.").arg(value),
                       nullptr};
    const auto v = unsigned(value);
    // For thousands the "five" symbol is "mmm", so the digit 4, pattern "15", comes out as "mmmm".
    // 1994 joins "m", "cm", "xc" and "iv".
    return romanDigit(v / 1000 % 10, "m", "mmm", "") + romanDigit(v / 100 % 10, "c", "d", "m")
           + romanDigit(v / 10 % 10, "x", "l", "c") + romanDigit(v % 10, "i", "v", "x");
}

std::optional<QString> alphaCounterValue(quint64 value)
{
    return repeatedLetter(value, 26, [](quint64 k) { return char32_t(U'a' + k); });
}

std::optional<QString> greekCounterValue(quint64 value)
{
    // α is U+03B1; U+03C2 (final sigma) is skipped, so letters from the 18th on move up one.
    return repeatedLetter(value, 24, [](quint64 k) { return char32_t(0x03B1 + k + (k >= 17 ? 1 : 0)); });
}

} // namespace YExtensions
