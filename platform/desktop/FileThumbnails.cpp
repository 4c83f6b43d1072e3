#include "desktop/FileThumbnails.h"

#include "foundation/FileNames.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// Identifies one version of a file at one size; empty when there is no regular file.
QString cacheKey(const QString& path, const QSize& size)
{
    struct stat st {};
    if (::stat(FileNames::bytesFromFileName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("%1\n%2.%3\n%4\n%5:%6\n%7x%8")
        .arg(path)
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_size))
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(size.width())
        .arg(size.height());
}

} // namespace

FileThumbnails& FileThumbnails::shared()
{
    static FileThumbnails instance;
    return instance;
}

void FileThumbnails::setProvider(Provider provider)
{
    std::lock_guard lock(m_mutex);
    m_provider = std::move(provider);
    m_cache.clear();
}

bool FileThumbnails::hasProvider() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_provider);
}

QImage FileThumbnails::thumbnail(const QUrl& url, const QSize& size)
{
    if (!url.isLocalFile() || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    const QString path = FileNames::pathFromFileURL(url);
    const QString key = cacheKey(path, size);
    if (key.isEmpty())
        return {};

    Provider provider;
    {
        std::lock_guard lock(m_mutex);
        if (const QImage* kept = m_cache.object(key))
            return *kept;
        provider = m_provider;
    }
    if (!provider)
        return {};

    // Drawn outside the lock: a slow document must not hold up lookups of others.
    QImage image = provider(path, size);
    if (!image.isNull() && (image.width() > size.width() || image.height() > size.height()))
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    std::lock_guard lock(m_mutex);
    // A failure is kept too (at a token cost), so a damaged file is not tried on every look.
    const qint64 cost = image.isNull() ? 1 : qMax<qint64>(1, image.sizeInBytes());
    m_cache.insert(key, new QImage(image), cost);
    return image;
}

void FileThumbnails::setCacheLimit(qint64 bytes)
{
    std::lock_guard lock(m_mutex);
    m_cache.setMaxCost(qMax<qint64>(0, bytes));
}

void FileThumbnails::clear()
{
    std::lock_guard lock(m_mutex);
    m_cache.clear();
}
