#pragma once

#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/view/PDFTileCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <memory>
#include <vector>

class PDFPage;
class PDFTileRenderer;

// Page thumbnails for long lists: rendered on the PDF layer's render workers from the pages'
// display lists, kept in the cache the PDF views share (so their memory counts against the
// views' budget), and asked for only for the rows on screen. A list paints what is cached and
// states after each scroll which pages it shows; the renderer then drops work for pages that
// scrolled away and reports each finished page. The list's share of the cache is the
// thumbnails it shows (and as many again for the way back). Main thread only.
class PDFThumbnailRenderer : public QObject, private PDFTileCacheClient {
    Q_OBJECT
public:
    explicit PDFThumbnailRenderer(PDFTileCache* cache = &PDFTileCache::shared(), QObject* parent = nullptr);
    ~PDFThumbnailRenderer() override;

    // The page drawn to fit `longSide` points on its longer side, at `pixelRatio` device pixels
    // per point (the image carries that ratio). When the page changed since its last render the
    // last image is answered until the new one arrives; null when the page was never rendered.
    // `isCurrent` tells whether the answer shows the page as it is now.
    QImage thumbnail(const std::shared_ptr<PDFPage>& page, PDFDisplayBox box, qreal longSide, qreal pixelRatio,
                     bool* isCurrent = nullptr);

    // The pages to render, most wanted first; replaces what was waiting. Pages whose current
    // thumbnail is cached are skipped, and so are those of `keepLast` that have a thumbnail at
    // all: their last one stands for them until they are wanted without it (a page being edited,
    // whose every change would otherwise draw it again; a page just off the screen).
    void setWantedPages(const std::vector<std::shared_ptr<PDFPage>>& pages, PDFDisplayBox box, qreal longSide,
                        qreal pixelRatio, const QSet<const PDFPage*>& keepLast = {});

    qint64 tileBytesWanted() const override { return m_bytesWanted; }

    // Renders finished since the renderer was made.
    int renderCount() const { return m_renderCount; }
    bool isIdle() const;
    // Blocks until every started render is filed (tests).
    void waitForIdle();

signals:
    // A thumbnail of the page arrived.
    void thumbnailReady(const std::shared_ptr<PDFPage>& page);

private:
    struct PageEntry {
        std::weak_ptr<PDFPage> page;
        quint64 serial = 0;
        PDFTileKey lastRendered;
        bool hasRendered = false;
    };
    PageEntry& entryFor(const std::shared_ptr<PDFPage>& page);
    PDFTileKey keyFor(const std::shared_ptr<PDFPage>& page, PageEntry& entry, PDFDisplayBox box, qreal longSide,
                      qreal pixelRatio) const;
    void onTileReady(quint64 serial, const PDFTileKey& key);
    double tileDistance(const PDFTileKey& key) const override;

    PDFTileCache* m_cache;
    std::unique_ptr<PDFTileRenderer> m_renderer;
    QHash<const PDFPage*, PageEntry> m_pages;
    QHash<quint64, const PDFPage*> m_pageBySerial;
    int m_renderCount = 0;
    QSet<quint64> m_shownSerials; // pages of the last wanted list
    qint64 m_bytesWanted = 0;
};
