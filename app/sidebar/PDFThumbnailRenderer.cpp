/*
 * Looks up page thumbnails in the shared tile cache and has the missing ones rendered. Each page
 * gets an entry with a serial of its own, which goes into the cache keys and leads a finished tile
 * back to its page. thumbnail() only reads the cache and starts no render; setWantedPages() is
 * what queues work and states the cache share wanted. When a tile arrives, onTileReady() records
 * its key as the page's last one and emits thumbnailReady, after which thumbnail() can find the
 * image.
 */
#include "sidebar/PDFThumbnailRenderer.h"

#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFTileRenderer.h"

#include <algorithm>
#include <cmath>

namespace {

// Thumbnails share the views' cache under page serials of their own; this cell marks them.
constexpr int kThumbnailCell = -2;
// Thumbnails kept for every one shown, so scrolling back finds them.
constexpr int kThumbnailsKeptPerShown = 2;
// Thumbnails of pages that scrolled out of the list count as this many screens away.
constexpr double kScrolledAwayDistance = 2.0;

// Pixels per page point that make the longer side fit: a page of 600 by 800 at longSide 240 and
// pixelRatio 2 gives 480 / 800 = 0.6. A page without size falls back to pixelRatio, which avoids a
// division by zero.
double scaleFor(QSizeF displaySize, qreal longSide, qreal pixelRatio)
{
    const double pageLongSide = std::max(displaySize.width(), displaySize.height());
    return pageLongSide > 0 ? longSide * pixelRatio / pageLongSide : pixelRatio;
}

} // namespace

PDFThumbnailRenderer::PDFThumbnailRenderer(PDFTileCache* cache, QObject* parent)
    : QObject(parent)
    , m_cache(cache)
    , m_renderer(std::make_unique<PDFTileRenderer>(cache))
{
    connect(m_renderer.get(), &PDFTileRenderer::tileReady, this, &PDFThumbnailRenderer::onTileReady);
    m_cache->addClient(this);
}

PDFThumbnailRenderer::~PDFThumbnailRenderer()
{
    // The tile renderer goes first, so no tileReady can reach this object while the rest of it is
    // taken down.
    m_renderer.reset();
    m_cache->removeClient(this);
}

// Keys without the thumbnail cell or with a serial not known here belong to other clients of the
// cache. Pages of the last wanted list are at distance 0.
double PDFThumbnailRenderer::tileDistance(const PDFTileKey& key) const
{
    if (key.column != kThumbnailCell || !m_pageBySerial.contains(key.page))
        return PDFTileCache::kNotMine;
    return m_shownSerials.contains(key.page) ? 0.0 : kScrolledAwayDistance;
}

// The reference points into m_pages, so use it before the next call, which may insert and move the
// entries.
PDFThumbnailRenderer::PageEntry& PDFThumbnailRenderer::entryFor(const std::shared_ptr<PDFPage>& page)
{
    auto found = m_pages.find(page.get());
    // A page object at the address of one that has gone is another page.
    if (found != m_pages.end() && found->page.lock() == page)
        return *found;
    // Dropping the old serial makes a late render for the page that has gone find no address in
    // onTileReady, so it is not taken for the new page's.
    if (found != m_pages.end())
        m_pageBySerial.remove(found->serial);
    PageEntry entry;
    entry.page = page;
    entry.serial = PDFTileCache::newPageSerial();
    m_pageBySerial.insert(entry.serial, page.get());
    return *m_pages.insert(page.get(), entry);
}

// The display generation is in the key, so a changed page misses the cache here while its older
// image stays reachable through lastRendered.
PDFTileKey PDFThumbnailRenderer::keyFor(const std::shared_ptr<PDFPage>& page, PageEntry& entry, PDFDisplayBox box,
                                        qreal longSide, qreal pixelRatio) const
{
    const double scale = scaleFor(page->displaySize(box), longSide, pixelRatio);
    // The box is part of the cell so that thumbnails of two boxes never stand for each other.
    return {entry.serial, quint32(page->displayGeneration()), PDFTileCache::scaleKeyFor(scale), kThumbnailCell,
            int(box)};
}

QImage PDFThumbnailRenderer::thumbnail(const std::shared_ptr<PDFPage>& page, PDFDisplayBox box, qreal longSide,
                                       qreal pixelRatio, bool* isCurrent)
{
    if (isCurrent)
        *isCurrent = false;
    if (!page)
        return {};
    PageEntry& entry = entryFor(page);
    QImage image = m_cache->find(keyFor(page, entry, box, longSide, pixelRatio));
    if (!image.isNull()) {
        if (isCurrent)
            *isCurrent = true;
    } else if (entry.hasRendered) {
        // This image may be of an older generation or of another size or box, so isCurrent stays
        // false; it is null if the cache has let it go.
        image = m_cache->find(entry.lastRendered);
    }
    if (!image.isNull()) {
        // An image one pixel wide keeps ratio 1; at ratio 2 it would measure only half a point.
        image.setDevicePixelRatio(image.width() > 1 ? pixelRatio : 1.0);
    }
    return image;
}

void PDFThumbnailRenderer::setWantedPages(const std::vector<std::shared_ptr<PDFPage>>& pages, PDFDisplayBox box,
                                          qreal longSide, qreal pixelRatio, const QSet<const PDFPage*>& keepLast)
{
    std::vector<PDFTileRenderer::Request> requests;
    requests.reserve(pages.size());
    m_shownSerials.clear();
    qint64 shownBytes = 0;
    for (const auto& page : pages) {
        if (!page)
            continue;
        PageEntry& entry = entryFor(page);
        const PDFTileKey key = keyFor(page, entry, box, longSide, pixelRatio);
        m_shownSerials.insert(entry.serial);
        const QSizeF pixels = page->displaySize(box) * PDFTileCache::scaleForKey(key.scaleKey);
        // Counted before the cached pages are skipped, since those need their room too. Each side
        // is rounded up with a pixel to spare: 180 by 240 pixels count as 181 * 241 * 4 = 174484
        // bytes.
        shownBytes +=
            qint64(std::ceil(pixels.width()) + 1) * qint64(std::ceil(pixels.height()) + 1) * 4; // four bytes a pixel
        if (m_cache->contains(key))
            continue;
        // Without a cached last image there is nothing to stand in, so even a page in keepLast is
        // then rendered.
        if (entry.hasRendered && keepLast.contains(page.get()) && m_cache->contains(entry.lastRendered))
            continue;
        const double scale = PDFTileCache::scaleForKey(key.scaleKey);
        // A waiting request holds the page weakly and so does not keep it alive; if the page has
        // gone, the result is empty. The scale comes back out of the key, so the image matches the
        // key it is filed under.
        std::weak_ptr<PDFPage> weak = page;
        requests.push_back({key, [weak, box, scale]() -> PDFTileRenderer::Result {
                                const auto page = weak.lock();
                                if (!page)
                                    return {};
                                const auto list = page->displayList();
                                if (!list)
                                    return {QImage(), page};
                                PDFRenderRequest request;
                                request.box = box;
                                request.scale = scale;
                                return {list->render(request), page};
                            }});
    }
    // The byte count and the shown serials must be up to date before the cache is told, because it
    // learns them through tileBytesWanted and tileDistance.
    m_bytesWanted = kThumbnailsKeptPerShown * shownBytes;
    m_cache->clientsChanged();
    m_renderer->setWanted(std::move(requests));
}

// A serial that no longer leads to a matching entry is ignored. If the page died after its render,
// the count still rises but no signal goes out.
void PDFThumbnailRenderer::onTileReady(quint64 serial, const PDFTileKey& key)
{
    const PDFPage* address = m_pageBySerial.value(serial);
    auto found = m_pages.find(address);
    if (!address || found == m_pages.end() || found->serial != serial)
        return;
    ++m_renderCount;
    found->lastRendered = key;
    found->hasRendered = true;
    if (const auto page = found->page.lock())
        emit thumbnailReady(page);
}

bool PDFThumbnailRenderer::isIdle() const
{
    return m_renderer->isIdle();
}

void PDFThumbnailRenderer::waitForIdle()
{
    m_renderer->waitForIdle();
}
