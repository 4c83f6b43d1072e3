#pragma once

#include "ArchiveValue.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The platform's old non-keyed object archive (the "typedstream" format), for exactly the
// values the program keeps in files: dictionaries with string keys, strings and numbers.
//
// Reading is strict and bounded: the input is at most maxArchiveSize bytes, dictionaries nest
// at most maxDictionaryDepth deep, at most maxValueCount values come out (back-references
// count every time they are used), and every count and length is checked against the bytes
// that are really there. Anything else (other classes, unknown class versions, trailing
// bytes, malformed UTF-8, duplicate keys, a reference to something not yet complete) is
// rejected with a message, never half-read.
namespace NonKeyedArchive {

inline constexpr int maxArchiveSize = 64 * 1024;
inline constexpr int maxDictionaryDepth = 8;
inline constexpr int maxValueCount = 4096;

// Archives a value the way the platform's archiver writes a root object: little-endian,
// numbers that are equal in type and value shared as one object (the platform shares such
// numbers too). Answers an empty array, with a message in *error, when the value has none in
// it, a number whose type code is not supported, or an integer outside its type's range.
QByteArray encode(const ArchiveValue& root, QString* error = nullptr);
QByteArray encodeDictionary(const ArchiveValue::Dictionary& entries, QString* error = nullptr);

// Reads an archive whose root is a string, a number or a dictionary (either byte order).
std::optional<ArchiveValue> decode(const QByteArray& data, QString* error = nullptr);
// As decode, and the root must be a dictionary.
std::optional<ArchiveValue::Dictionary> decodeDictionary(const QByteArray& data, QString* error = nullptr);

} // namespace NonKeyedArchive
