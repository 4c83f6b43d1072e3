/*
 * Moves tile requests from a waiting list through a small thread pool and back to the renderer's
 * own thread. setWanted filters and stores the list, startMore hands requests to free workers, and
 * each worker posts its result to finished, which files the tile, announces it and calls startMore
 * again. The waiting list and the running set are touched on the renderer's thread alone, so they
 * need no lock; workers share just the m_self pointer, guarded by a mutex.
 */
#include "pdfkit/view/PDFTileRenderer.h"

#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QRunnable>

#include <mutex>

namespace {
std::mutex& selfMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

PDFTileRenderer::PDFTileRenderer(PDFTileCache* cache, QObject* parent)
    : QObject(parent)
    , m_cache(cache)
    , m_self(std::make_shared<PDFTileRenderer*>(this))
{
    m_pool.setMaxThreadCount(kWorkerCount);
    m_pool.setObjectName(QStringLiteral("PDFTileRenderer"));
}

PDFTileRenderer::~PDFTileRenderer()
{
    m_pending.clear();
    {
        std::lock_guard lock(selfMutex());
        *m_self = nullptr;
    }
    // The mutex must be released before this wait, since a worker ending its job takes it to read
    // m_self. Results already queued are discarded with the QObject.
    m_pool.waitForDone();
}

void PDFTileRenderer::setWanted(std::vector<Request> requests)
{
    m_pending.clear();
    m_pending.reserve(requests.size());
    QSet<PDFTileKey> seen;
    for (Request& request : requests) {
        if (!request.render || m_running.contains(request.key) || m_cache->contains(request.key)
            || seen.contains(request.key))
            continue;
        seen.insert(request.key);
        m_pending.push_back(std::move(request));
    }
    // Front of the list is taken first; keep it as a stack in reverse for cheap pops.
    std::reverse(m_pending.begin(), m_pending.end());
    startMore();
}

void PDFTileRenderer::cancelAll()
{
    m_pending.clear();
}

void PDFTileRenderer::startMore()
{
    // A key stays in m_running until finished has run, so a rendered tile not yet filed still
    // occupies one of the two slots.
    while (m_running.size() < kWorkerCount && !m_pending.empty()) {
        Request request = std::move(m_pending.back());
        m_pending.pop_back();
        // The tile may have been filed since setWanted checked.
        if (m_cache->contains(request.key))
            continue;
        m_running.insert(request.key);
        std::weak_ptr<PDFTileRenderer*> self = m_self;
        const PDFTileKey key = request.key;
        auto render = std::move(request.render);
        m_pool.start([self, key, render = std::move(render)] {
            WorkerPool::runAsBatchWork();
            Result result;
            try {
                result = render();
            } catch (...) {
                // A failed render leaves the tile blank; the page still shows its background.
                result = Result();
            }
            const auto owner = self.lock();
            if (!owner)
                return;
            // Held until the call is posted, so the destructor cannot clear the pointer and go on
            // between the check and the post.
            std::lock_guard lock(selfMutex());
            if (PDFTileRenderer* renderer = *owner) {
                QMetaObject::invokeMethod(
                    renderer, [renderer, key, result] { renderer->finished(key, result); }, Qt::QueuedConnection);
                return;
            }
        });
    }
}

void PDFTileRenderer::finished(const PDFTileKey& key, const Result& result)
{
    const QImage& image = result.image;
    m_running.remove(key);
    // A failed render is filed as a 1x1 image so it is not tried again on every paint.
    if (image.isNull()) {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        // The blank makes contains answer true, so setWanted skips this key while the entry stays
        // cached.
        m_cache->insert(key, blank);
    } else {
        m_cache->insert(key, image);
    }
    emit tileReady(key.page, key);
    startMore();
}

void PDFTileRenderer::waitForIdle()
{
    while (!isIdle()) {
        m_pool.waitForDone(50);
        // Waiting on the pool alone would never end the loop: m_running shrinks in finished, which
        // arrives as a posted event on this thread.
        QCoreApplication::sendPostedEvents(this);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
