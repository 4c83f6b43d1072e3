#include "desktop/ThumbnailCache.h"

#include "foundation/FileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <optional>

#include <sys/stat.h>

namespace {

constexpr char kURIKey[] = "Thumb::URI";
constexpr char kMTimeKey[] = "Thumb::MTime";
constexpr char kSizeKey[] = "Thumb::Size";
constexpr char kSoftwareKey[] = "Software";

struct FileVersion {
    qint64 mtime = -1;
    qint64 size = -1;
};

// The regular file's modification time in whole seconds and its size; none for anything else.
std::optional<FileVersion> versionOf(const QString& filePath)
{
    struct stat st {};
    if (::stat(FileNames::bytesFromFileName(filePath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileVersion{qint64(st.st_mtim.tv_sec), qint64(st.st_size)};
}

bool makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// Whether the image's text describes this version of this file.
bool describes(const QImage& image, const QByteArray& uri, const FileVersion& version)
{
    if (image.text(QString::fromLatin1(kURIKey)).toUtf8() != uri)
        return false;
    bool ok = false;
    const qint64 mtime = image.text(QString::fromLatin1(kMTimeKey)).trimmed().toLongLong(&ok);
    if (!ok || mtime != version.mtime)
        return false;
    const QString size = image.text(QString::fromLatin1(kSizeKey));
    return size.isEmpty() || size.trimmed().toLongLong() == version.size;
}

QImage readImage(const QString& path)
{
    QImageReader reader(path, "png");
    // A cache file is someone else's output too: refuse absurd sizes before decoding.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 1024 || size.height() > 1024)
        return {};
    return reader.read();
}

} // namespace

ThumbnailCache::ThumbnailCache(const QString& root)
    : m_root(root)
{
}

QString ThumbnailCache::defaultRoot()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/thumbnails");
}

QByteArray ThumbnailCache::fileURI(const QString& filePath)
{
    // GLib's g_filename_to_uri: these bytes stay, every other byte is %-escaped in upper case.
    static const QByteArray kept = QByteArrayLiteral("!$&'()*+,-./:=@_~");
    const QByteArray path = FileNames::bytesFromFileName(QFileInfo(filePath).absoluteFilePath());
    QByteArray uri = QByteArrayLiteral("file://");
    for (const char c : path) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(c);
        if (plain)
            uri += c;
        else
            uri += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
    }
    return uri;
}

QString ThumbnailCache::thumbnailPath(const QString& filePath, Size size) const
{
    const QByteArray hash = QCryptographicHash::hash(fileURI(filePath), QCryptographicHash::Md5).toHex();
    return QStringLiteral("%1/%2/%3.png")
        .arg(m_root, size == Size::normal ? QStringLiteral("normal") : QStringLiteral("large"),
             QString::fromLatin1(hash));
}

QString ThumbnailCache::failurePath(const QString& filePath) const
{
    const QByteArray hash = QCryptographicHash::hash(fileURI(filePath), QCryptographicHash::Md5).toHex();
    return QStringLiteral("%1/fail/%2/%3.png").arg(m_root, kProgramName, QString::fromLatin1(hash));
}

QImage ThumbnailCache::thumbnail(const QString& filePath, Size size) const
{
    const std::optional<FileVersion> version = versionOf(filePath);
    if (!version)
        return {};
    const QImage image = readImage(thumbnailPath(filePath, size));
    if (image.isNull() || !describes(image, fileURI(filePath), *version))
        return {};
    return image;
}

bool ThumbnailCache::store(const QString& filePath, Size size, const QImage& image) const
{
    if (image.isNull())
        return false;
    const int side = pixelSize(size);
    QImage scaled = image;
    if (image.width() > side || image.height() > side)
        scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return writeImage(thumbnailPath(filePath, size), filePath, scaled);
}

bool ThumbnailCache::hasFailed(const QString& filePath) const
{
    const std::optional<FileVersion> version = versionOf(filePath);
    if (!version)
        return false;
    const QImage image = readImage(failurePath(filePath));
    return !image.isNull() && describes(image, fileURI(filePath), *version);
}

bool ThumbnailCache::noteFailure(const QString& filePath) const
{
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    return writeImage(failurePath(filePath), filePath, empty);
}

bool ThumbnailCache::writeImage(const QString& path, const QString& filePath, const QImage& image) const
{
    const std::optional<FileVersion> version = versionOf(filePath);
    if (!version)
        return false;
    // Every folder up from the root is private, as other programs make them.
    const QString folder = QFileInfo(path).absolutePath();
    if (!makePrivateFolder(m_root) || !makePrivateFolder(folder))
        return false;

    QImage tagged = image.convertToFormat(QImage::Format_ARGB32);
    tagged.setText(QString::fromLatin1(kURIKey), QString::fromUtf8(fileURI(filePath)));
    tagged.setText(QString::fromLatin1(kMTimeKey), QString::number(version->mtime));
    tagged.setText(QString::fromLatin1(kSizeKey), QString::number(version->size));
    tagged.setText(QString::fromLatin1(kSoftwareKey), QStringLiteral("Zelvado"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    if (!writer.write(tagged)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}
