#include "desktop/OpenFileMessage.h"

#include <QDir>
#include <QStringDecoder>
#include <QtEndian>

namespace OpenFileMessage {

namespace {

void appendUInt32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

bool acceptablePath(const QString& path)
{
    return !path.isEmpty() && !path.contains(QChar(u'\0')) && QDir::isAbsolutePath(path);
}

} // namespace

QByteArray encode(const QStringList& paths)
{
    if (paths.size() > qsizetype(kMaxPaths))
        return {};
    QByteArray out(kMagic, sizeof kMagic);
    appendUInt32(out, quint32(paths.size()));
    for (const QString& path : paths) {
        const QByteArray utf8 = path.toUtf8();
        if (!acceptablePath(path) || utf8.size() > qsizetype(kMaxPathBytes))
            return {};
        appendUInt32(out, quint32(utf8.size()));
        out.append(utf8);
        if (out.size() > kMaxMessageBytes)
            return {};
    }
    return out;
}

Reader::State Reader::fail(const QString& why)
{
    m_state = State::Malformed;
    m_error = why;
    m_buffer.clear();
    m_offset = 0;
    m_paths.clear();
    return m_state;
}

bool Reader::takeUInt32(quint32& value)
{
    if (m_buffer.size() - m_offset < 4)
        return false;
    value = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    m_offset += 4;
    return true;
}

Reader::State Reader::append(const QByteArray& bytes)
{
    if (m_state == State::Malformed)
        return m_state;
    if (m_state == State::Complete)
        return bytes.isEmpty() ? m_state : fail(QStringLiteral("bytes after the end of the message"));

    m_received += bytes.size();
    if (m_received > kMaxMessageBytes)
        return fail(QStringLiteral("message too large"));
    // Consumed bytes are dropped once per piece, not once per field.
    m_buffer.remove(0, m_offset);
    m_offset = 0;
    m_buffer.append(bytes);

    if (!m_headerRead) {
        if (m_buffer.size() < qsizetype(sizeof kMagic + 4))
            return m_state;
        if (!m_buffer.startsWith(QByteArray(kMagic, sizeof kMagic)))
            return fail(QStringLiteral("not an open-files message"));
        m_offset = sizeof kMagic;
        takeUInt32(m_count);
        if (m_count > kMaxPaths)
            return fail(QStringLiteral("too many paths"));
        m_headerRead = true;
    }

    while (qsizetype(m_paths.size()) < qsizetype(m_count)) {
        if (!m_pendingLength) {
            quint32 length = 0;
            if (!takeUInt32(length))
                return m_state;
            if (length == 0 || length > kMaxPathBytes)
                return fail(QStringLiteral("path length out of range"));
            m_pendingLength = length;
        }
        if (m_buffer.size() - m_offset < qsizetype(*m_pendingLength))
            return m_state;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8(QByteArrayView(m_buffer).sliced(m_offset, *m_pendingLength));
        if (utf8.hasError())
            return fail(QStringLiteral("path is not valid UTF-8"));
        if (!acceptablePath(path))
            return fail(QStringLiteral("path is not absolute"));
        m_offset += *m_pendingLength;
        m_pendingLength.reset();
        m_paths.append(path);
    }

    if (m_offset != m_buffer.size())
        return fail(QStringLiteral("bytes after the end of the message"));
    m_buffer.clear();
    m_offset = 0;
    m_state = State::Complete;
    return m_state;
}

std::optional<QStringList> decode(const QByteArray& message)
{
    Reader reader;
    if (reader.append(message) != Reader::State::Complete)
        return std::nullopt;
    return reader.paths();
}

} // namespace OpenFileMessage
