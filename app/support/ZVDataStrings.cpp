/*
 * Converts between bytes and hexadecimal text; md5String passes its digest through hexString, so
 * both share one output form.
 */
#include "ZVDataStrings.h"

#include <QCryptographicHash>

namespace YExtensions {

QByteArray dataWithHexString(QStringView text)
{
    QByteArray digits;
    digits.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))
            digits.append(char(u));
    }
    // fromHex pairs digits from the end, so "ABC" would become 0A BC; cutting the last digit first
    // gives AB.
    if (digits.size() % 2)
        digits.chop(1);
    return QByteArray::fromHex(digits);
}

QString hexString(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex().toUpper());
}

QString md5String(const QByteArray& data)
{
    return hexString(QCryptographicHash::hash(data, QCryptographicHash::Md5));
}

} // namespace YExtensions
