/*
 * Reduces a page's text to the 16 bytes of an MD5 over its UTF-16 units and a white space test, so
 * that two readings compare without either text being kept.
 */
#include "pdfkit/core/internal/TextDigest.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

namespace zvmu {

TextDigest TextDigest::of(const QString& text)
{
    TextDigest digest;
    const QByteArray md5 = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t))),
        QCryptographicHash::Md5);
    std::memcpy(digest.hash, md5.constData(), std::min(sizeof digest.hash, size_t(md5.size())));
    digest.hasText = !text.trimmed().isEmpty();
    return digest;
}

} // namespace zvmu
