#pragma once

#include "ZVErrors.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

// List-counter texts of numbers (i, ii, iii; a, b, c; α, β, γ) and small number steps.
namespace YExtensions {

qint64 numberByAddingOne(qint64 value);
qint64 numberBySubstractingOne(qint64 value);

// The name of the error that refuses a number too big for roman numerals.
inline constexpr char ZVRomanNumeralExceptionName[] = "Roman Numeral Exception";

// Lower-case roman numerals; 0 gives the empty string. Values of 5000 or more have no form in
// this notation, whose thousands stop at mmmm: they are refused with an error of the domain
// ZVRomanNumeralExceptionName whose description names the value.
std::variant<QString, ZVError> romanNumeralValue(quint64 value);

// a..z, then aa..zz, aaa.. (the letter repeated once more every 26); 0 gives the empty string.
// Values whose text would run past 1000 letters give none instead of an unbounded string.
std::optional<QString> alphaCounterValue(quint64 value);

// The same over the 24 lower-case Greek letters α..ω (final sigma left out).
std::optional<QString> greekCounterValue(quint64 value);

} // namespace YExtensions
