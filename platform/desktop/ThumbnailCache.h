#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The desktop's shared cache of file thumbnails ($XDG_CACHE_HOME/thumbnails), as file managers
// and file choosers keep it: one PNG per file and size class, named by the MD5 of the file's
// URI, carrying the URI and the file's modification time ("Thumb::URI", "Thumb::MTime"). A
// thumbnail whose time differs from the file's is stale and not answered, so a changed file
// gets a new one. Files this program could not draw are noted under fail/<program>, so they are
// not tried again until they change.
//
// Writes go to a temporary file in the same folder that is renamed into place; folders are made
// readable by the user only. Every failure (unwritable cache, damaged PNG) only means no
// thumbnail. Safe to use from any thread.
class ThumbnailCache {
public:
    enum class Size { normal, large };

    explicit ThumbnailCache(const QString& root = defaultRoot());

    static QString defaultRoot();
    QString root() const { return m_root; }

    // The longest side of a thumbnail of that size class.
    static int pixelSize(Size size) { return size == Size::normal ? 128 : 256; }

    // The file's URI as the desktop writes it (GLib's escaping), and the cache file that holds
    // its thumbnail.
    static QByteArray fileURI(const QString& filePath);
    QString thumbnailPath(const QString& filePath, Size size) const;
    QString failurePath(const QString& filePath) const;

    // The cached thumbnail of the file as it is now; null when there is none, it is stale or
    // it cannot be read.
    QImage thumbnail(const QString& filePath, Size size) const;
    // Stores `image` (scaled down to the size class when larger) for the file as it is now.
    bool store(const QString& filePath, Size size, const QImage& image) const;

    // Whether drawing the file as it is now failed before; noting it stores that.
    bool hasFailed(const QString& filePath) const;
    bool noteFailure(const QString& filePath) const;

    static inline const QString kProgramName = QStringLiteral("zelvado");

private:
    bool writeImage(const QString& path, const QString& filePath, const QImage& image) const;

    QString m_root;
};
