/*
 * Packs paths and launch tokens into one length-prefixed message and takes such a message apart
 * again as its bytes arrive. encode() writes the fields in the order in which Reader::append()
 * takes them, and both apply acceptablePath(), acceptableEntry() and the same size limits, so a
 * rule changed for one side has to hold for the other. Reader resumes where the last piece stopped
 * through m_offset, m_pendingLength and the lists filled so far, so pieces must be appended in
 * order. decode() is a Reader fed once.
 */
#include "desktop/OpenFileMessage.h"

#include "foundation/FileNames.h"

#include <QDir>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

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

// Tokens are opaque printable text; anything else (spaces, controls, other scripts) is not one.
bool acceptableEntryValue(QStringView value)
{
    // Passing characters are ASCII from 0x21 to 0x7e, one byte each, so the size in characters is
    // also the size in bytes.
    if (value.isEmpty() || value.size() > qsizetype(kMaxEntryBytes))
        return false;
    return std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

// The text before the first '=': "A=b=c" gives "A". A missing '=' and one in first place both give
// an empty name, which acceptableEntry() refuses.
QString entryName(const QString& entry)
{
    const qsizetype equals = entry.indexOf(u'=');
    return equals > 0 ? entry.left(equals) : QString();
}

bool acceptableEntry(const QString& entry)
{
    const QString name = entryName(entry);
    // The name is checked first because sliced() must stay inside the entry: a known name proves
    // that an '=' follows it. The limit covers the whole entry, so after the 21 characters of
    // "XDG_ACTIVATION_TOKEN=" a value may have 4075.
    return kLaunchEnvironmentNames.contains(name) && acceptableEntryValue(QStringView(entry).sliced(name.size() + 1))
           && entry.toUtf8().size() <= qsizetype(kMaxEntryBytes);
}

void appendItem(QByteArray& out, const QByteArray& utf8)
{
    appendUInt32(out, quint32(utf8.size()));
    out.append(utf8);
}

} // namespace

QByteArray encode(const QStringList& paths, const QStringList& launchEnvironment)
{
    if (paths.size() > qsizetype(kMaxPaths))
        return {};
    QStringList entries;
    for (const QString& entry : launchEnvironment) {
        if (!acceptableEntry(entry)) {
            qWarning("Not passing on the launch variable %s: not a usable token", qUtf8Printable(entryName(entry)));
            continue;
        }
        // The first entry of a name wins; Reader refuses a message that repeats one.
        if (std::none_of(entries.begin(), entries.end(),
                         [&](const QString& e) { return entryName(e) == entryName(entry); }))
            entries.append(entry);
    }
    // The second form needs at least one entry, since Reader refuses an entry count of zero. The
    // sizes are passed because the magic arrays have no terminating NUL.
    QByteArray out = entries.isEmpty() ? QByteArray(kMagic, sizeof kMagic)
                                       : QByteArray(kMagicWithEnvironment, sizeof kMagicWithEnvironment);
    appendUInt32(out, quint32(paths.size()));
    for (const QString& path : paths) {
        const QByteArray bytes = FileNames::bytesFromFileName(path);
        if (!acceptablePath(path) || bytes.size() > qsizetype(kMaxPathBytes))
            return {};
        appendItem(out, bytes);
        if (out.size() > kMaxMessageBytes)
            return {};
    }
    if (!entries.isEmpty()) {
        appendUInt32(out, quint32(entries.size()));
        for (const QString& entry : entries)
            appendItem(out, entry.toUtf8());
        if (out.size() > kMaxMessageBytes)
            return {};
    }
    return out;
}

QStringList currentLaunchEnvironment()
{
    QStringList entries;
    for (const QString& name : kLaunchEnvironmentNames) {
        const QString value = qEnvironmentVariable(qPrintable(name));
        if (!value.isEmpty())
            entries.append(name + u'=' + value);
    }
    return entries;
}

// Returns the new state so that append() can fail and return in one statement. What was read so
// far is discarded, so paths() does not show part of a refused message.
Reader::State Reader::fail(const QString& why)
{
    m_state = State::Malformed;
    m_error = why;
    m_buffer.clear();
    m_offset = 0;
    m_paths.clear();
    m_environment.clear();
    return m_state;
}

bool Reader::takeUInt32(quint32& value)
{
    // Takes nothing when fewer than four bytes are left, so the same field is tried again from its
    // start with the next piece.
    if (m_buffer.size() - m_offset < 4)
        return false;
    value = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    m_offset += 4;
    return true;
}

bool Reader::takeItem(quint32 maxBytes, ItemKind kind, QString& item)
{
    // The length outlives the call: if it says 10 and 6 bytes are here, the next call skips the
    // length and waits for the same 10.
    if (!m_pendingLength) {
        quint32 length = 0;
        if (!takeUInt32(length))
            return false;
        // Refused before any of the item is waited for. The false returned here looks like "not
        // yet", so append() returns m_state, which fail() has set to Malformed.
        if (length == 0 || length > maxBytes) {
            fail(QStringLiteral("item length out of range"));
            return false;
        }
        m_pendingLength = length;
    }
    if (m_buffer.size() - m_offset < qsizetype(*m_pendingLength))
        return false;
    const QByteArrayView bytes = QByteArrayView(m_buffer).sliced(m_offset, *m_pendingLength);
    if (kind == ItemKind::FileName) {
        item = FileNames::fileNameFromBytes(bytes);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        item = utf8(bytes);
        if (utf8.hasError()) {
            fail(QStringLiteral("item is not valid UTF-8"));
            return false;
        }
    }
    m_offset += *m_pendingLength;
    m_pendingLength.reset();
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
        // Both forms start with four magic bytes and a four-byte count, so once 8 bytes are here
        // takeUInt32() below cannot fail.
        if (m_buffer.size() < qsizetype(sizeof kMagic + 4))
            return m_state;
        if (m_buffer.startsWith(QByteArray(kMagicWithEnvironment, sizeof kMagicWithEnvironment)))
            m_hasEnvironment = true;
        else if (!m_buffer.startsWith(QByteArray(kMagic, sizeof kMagic)))
            return fail(QStringLiteral("not an open-files message"));
        m_offset = sizeof kMagic;
        takeUInt32(m_count);
        if (m_count > kMaxPaths)
            return fail(QStringLiteral("too many paths"));
        m_headerRead = true;
    }

    // A count of zero passes straight through, so a message of just 8 bytes in the first form is
    // complete with no paths.
    while (qsizetype(m_paths.size()) < qsizetype(m_count)) {
        QString path;
        if (!takeItem(kMaxPathBytes, ItemKind::FileName, path))
            return m_state;
        if (!acceptablePath(path))
            return fail(QStringLiteral("path is not absolute"));
        m_paths.append(path);
    }

    if (m_hasEnvironment) {
        if (!m_environmentCount) {
            quint32 count = 0;
            if (!takeUInt32(count))
                return m_state;
            if (count == 0 || count > quint32(kLaunchEnvironmentNames.size()))
                return fail(QStringLiteral("launch environment count out of range"));
            m_environmentCount = count;
        }
        while (qsizetype(m_environment.size()) < qsizetype(*m_environmentCount)) {
            QString entry;
            if (!takeItem(kMaxEntryBytes, ItemKind::Text, entry))
                return m_state;
            if (!acceptableEntry(entry))
                return fail(QStringLiteral("launch environment entry not accepted"));
            const QString name = entryName(entry);
            if (std::any_of(m_environment.begin(), m_environment.end(),
                            [&](const QString& e) { return entryName(e) == name; }))
                return fail(QStringLiteral("launch environment entry repeated"));
            m_environment.append(entry);
        }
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
