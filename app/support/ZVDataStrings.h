#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace YExtensions {

// Bytes from hexadecimal text. Characters that are not hex digits are skipped (so "0a ff" and
// "0A:FF" both give 0x0A 0xFF); digits pair up from the start, and a lone last digit is dropped.
QByteArray dataWithHexString(QStringView text);

// Upper-case hexadecimal, two digits per byte.
QString hexString(const QByteArray& data);

// The MD5 digest as 32 upper-case hexadecimal digits.
QString md5String(const QByteArray& data);

} // namespace YExtensions
