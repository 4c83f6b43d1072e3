#pragma once

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <mutex>

// Small pictures of documents (the first page of a PDF) for lists of files. The drawing is
// done by a provider that the program sets, so this layer needs no PDF code; results are kept
// in memory per file version (path, modification time, size, inode) and requested size, so a
// changed file gets a new picture and an unchanged one is drawn once.
// Safe to use from several threads; the provider may then be called from any of them.
class FileThumbnails {
public:
    // Draws the document at `path` to fit within `size`; a null image when it cannot.
    using Provider = std::function<QImage(const QString& path, const QSize& size)>;

    static FileThumbnails& shared();
    FileThumbnails() = default;

    void setProvider(Provider provider);
    bool hasProvider() const;

    // The thumbnail of the local file at `url`, no larger than `size` and of the page's shape;
    // a null image when the URL names no readable regular file, the size is unreasonable, there
    // is no provider, or the provider could not draw it (remembered until the file changes).
    QImage thumbnail(const QUrl& url, const QSize& size);

    // The memory the kept pictures may use.
    void setCacheLimit(qint64 bytes);
    void clear();

    static constexpr int kMaxSide = 2048;

private:
    mutable std::mutex m_mutex;
    Provider m_provider;
    QCache<QString, QImage> m_cache{32 * 1024 * 1024};
};
