#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>

// The thumbnails of the start tab's recent files: the first page of each PDF, drawn on a
// worker thread and kept in the desktop's shared thumbnail cache, so a later start (and other
// programs) reuse them until the file changes. A file that cannot be drawn (damaged, locked by
// a password) is noted in the cache's failure folder and answered with a null image. A file
// whose drawing outlasts the time limit is answered with a null image too; its late picture
// still goes to the cache for next time. Nothing here ever waits on the main thread.
class RecentThumbnails : public QObject {
    Q_OBJECT
public:
    // Draws page 1 of the PDF at `path` to fit within `size`; a null image when it cannot.
    // Called on a worker thread.
    using Renderer = std::function<QImage(const QString& path, const QSize& size)>;

    explicit RecentThumbnails(QObject* parent = nullptr);
    ~RecentThumbnails() override;

    // Starts drawing (or reading from the cache) the thumbnail of the local file at `url`;
    // `finished` follows on the main thread, once per request, unless this object is gone.
    void request(const QUrl& url);
    int pendingCount() const { return m_pending; }

    // Page 1 through the PDF layer, on white.
    static QImage renderFirstPage(const QString& path, const QSize& size);

    // What new loaders use; tests put in renderers of their own and short limits.
    static void setRenderer(Renderer renderer);
    static Renderer renderer();
    static void setTimeLimit(int milliseconds);
    static int timeLimit();
    static constexpr int kDefaultTimeLimit = 10000; // ms

signals:
    // `image` is null when the file has no thumbnail.
    void finished(const QUrl& url, const QImage& image);

private:
    void deliver(const QUrl& url, const QImage& image, quint64 request);

    int m_pending = 0;
    quint64 m_nextRequest = 0;
    QList<quint64> m_open;
};
