#pragma once

#include "pdfkit/view/PDFTileCache.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

// Renders tiles on at most two worker threads and files them in a cache on the main thread.
//
// The owner states what it wants after every scroll or zoom with setWanted(): the list replaces
// what was waiting, so work for pages that scrolled away is never started. Work already running
// finishes and its tile is kept (it is often wanted again a moment later).
class PDFTileRenderer : public QObject {
    Q_OBJECT
public:
    struct Result {
        QImage image;
        // Whatever the render held on to (a page, a display list): released on the main thread.
        std::shared_ptr<const void> keepAlive;
    };
    struct Request {
        PDFTileKey key;
        // Runs on a worker thread; must only touch thread-safe render state captured by value.
        std::function<Result()> render;
    };

    explicit PDFTileRenderer(PDFTileCache* cache, QObject* parent = nullptr);
    ~PDFTileRenderer() override;

    // Requests in order of priority, most wanted first. Tiles already cached or running are skipped.
    void setWanted(std::vector<Request> requests);
    void cancelAll();

    // Blocks until the running work is done and its results are filed (tests and teardown).
    void waitForIdle();

    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    bool isIdle() const { return m_pending.empty() && m_running.isEmpty(); }

    static constexpr int kWorkerCount = 2;

signals:
    // A tile arrived in the cache; `page` is the key's page serial.
    void tileReady(quint64 page, const PDFTileKey& key);

private:
    void startMore();
    void finished(const PDFTileKey& key, const Result& result);

    PDFTileCache* m_cache;
    QThreadPool m_pool;
    std::vector<Request> m_pending;
    QSet<PDFTileKey> m_running;
    // Shared with the jobs so a finished job never calls into a renderer that is gone.
    std::shared_ptr<PDFTileRenderer*> m_self;
};
