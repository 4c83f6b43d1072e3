#include "foundation/FileNames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace FileNames {

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

// A raw byte is a lone low surrogate: the same unit after a high surrogate is the second half
// of a character beyond U+FFFF ("💀" is U+D83D U+DC80).
bool isEscapeAt(QStringView name, qsizetype i)
{
    const char16_t unit = name[i].unicode();
    return unit >= kFirstEscape && unit <= kLastEscape && (i == 0 || !name[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence starting at `at`, or 0 when its first byte is not one
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
qsizetype validSequenceLength(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return quint8(bytes[i]); };
    const quint8 lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    quint8 low = 0x80;
    quint8 high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

bool isLocalHost(const QUrl& url)
{
    const QString host = url.host();
    return host.isEmpty() || host.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

} // namespace

QString fileNameFromBytes(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The longest valid run goes through Qt's decoder in one piece.
        qsizetype end = at;
        while (end < bytes.size()) {
            const qsizetype length = validSequenceLength(bytes, end);
            if (length == 0)
                break;
            end += length;
        }
        if (end > at)
            name += QString::fromUtf8(bytes.sliced(at, end - at));
        if (end < bytes.size()) {
            const quint8 raw = quint8(bytes[end]);
            // An ASCII byte is always valid, so a raw byte is at least 0x80.
            name += QChar(char16_t(kFirstEscape + (raw - 0x80)));
            ++end;
        }
        at = end;
    }
    return name;
}

QByteArray bytesFromFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype at = 0;
    while (at < name.size()) {
        qsizetype end = at;
        while (end < name.size() && !isEscapeAt(name, end))
            ++end;
        if (end > at)
            bytes += name.sliced(at, end - at).toUtf8();
        if (end < name.size()) {
            bytes += char(0x80 + (name[end].unicode() - kFirstEscape));
            ++end;
        }
        at = end;
    }
    return bytes;
}

bool holdsRawBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscapeAt(name, i))
            return true;
    }
    return false;
}

QString displayedFileName(QStringView name)
{
    QString shown = name.toString();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscapeAt(name, i))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QUrl fileURLFromPath(const QString& path)
{
    if (!holdsRawBytes(path))
        return QUrl::fromLocalFile(path);
    // Every byte outside the unreserved set is percent-encoded, the raw ones included, and
    // QUrl keeps a percent-encoded byte that is not UTF-8 as it is.
    // A relative path has no authority, as in QUrl::fromLocalFile.
    const QByteArray encoded = bytesFromFileName(path).toPercentEncoding("/");
    return QUrl::fromEncoded((path.startsWith(u'/') ? QByteArray("file://") : QByteArray("file:")) + encoded,
                             QUrl::StrictMode);
}

QString pathFromFileURL(const QUrl& url)
{
    if (!url.isLocalFile() || !isLocalHost(url))
        return url.isLocalFile() ? url.toLocalFile() : QString();
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return fileNameFromBytes(bytes);
}

QString currentDirectory()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return fileNameFromBytes(QByteArrayView(buffer.data()));
}

bool exists(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(bytesFromFileName(path).constData(), &st) == 0;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(bytesFromFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isReadable(const QString& path)
{
    return !path.isEmpty() && ::access(bytesFromFileName(path).constData(), R_OK) == 0;
}

QString canonicalPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    char* resolved = ::realpath(bytesFromFileName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString canonical = fileNameFromBytes(QByteArrayView(resolved));
    std::free(resolved);
    return canonical;
}

namespace {

// The one entry of `folder` that shows as `shown`; empty when there is none, or more than one.
QString entryShownAs(const QString& folder, const QString& shown)
{
    DIR* dir = ::opendir(bytesFromFileName(folder.isEmpty() ? QStringLiteral("/") : folder).constData());
    if (!dir)
        return {};
    QString found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = fileNameFromBytes(QByteArrayView(entry->d_name));
        if (displayedFileName(name) == shown) {
            found = name;
            ++matches;
        }
    }
    ::closedir(dir);
    return matches == 1 ? found : QString();
}

} // namespace

QString pathForShownPath(const QString& shown)
{
    if (!shown.startsWith(u'/') || exists(shown) || !shown.contains(QChar::ReplacementCharacter))
        return shown;
    QString resolved;
    for (const QString& part : shown.split(u'/', Qt::SkipEmptyParts)) {
        QString next = resolved + u'/' + part;
        if (part.contains(QChar::ReplacementCharacter) && !exists(next)) {
            const QString entry = entryShownAs(resolved, part);
            if (!entry.isEmpty())
                next = resolved + u'/' + entry;
        }
        resolved = next;
    }
    return resolved;
}

} // namespace FileNames
