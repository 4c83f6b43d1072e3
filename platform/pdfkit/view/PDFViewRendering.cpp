// Painting of the view and its pages, and the tile requests behind it.

#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFPageView.h"
#include "pdfkit/view/PDFTileCache.h"
#include "pdfkit/view/PDFTileRenderer.h"
#include "pdfkit/view/PDFViewGeometry.h"
#include "pdfkit/view/PDFView.h"

#include <QCoreApplication>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Tiles are squares of this many device pixels.
constexpr int kTileSize = 512;
// A page's stand-in while its sharp tiles render is drawn with its longer side this long.
constexpr double kPreviewLongSide = 384.0;
// Pages render to four bytes a pixel (RGB32, or premultiplied ARGB32 on a see-through paper).
constexpr qint64 kBytesPerPixel = 4;
constexpr qint64 kTileBytes = qint64(kTileSize) * kTileSize * kBytesPerPixel;
// Screens of sharp tiles a shown view keeps: the one on screen, the one drawn ahead above and
// below it, and one for the way back.
constexpr int kScreensKept = 4;
// Tiles of an old zoom or an old version of the page stand in only until the new ones arrive:
// they count as this many screens farther away than they are.
constexpr double kStandInPenalty = 1.0;
// Distance of the tiles of pages no screen shows: farther than any other, but still the view's.
constexpr double kOffScreen = 1e9;

struct TileGrid {
    QSize imageSize;
    int columns = 0;
    int rows = 0;

    TileGrid(QSizeF pointSize, double scale)
        : imageSize(std::max(1, int(std::ceil(pointSize.width() * scale))),
                    std::max(1, int(std::ceil(pointSize.height() * scale))))
        , columns((imageSize.width() + kTileSize - 1) / kTileSize)
        , rows((imageSize.height() + kTileSize - 1) / kTileSize)
    {
    }

    QRect tileRect(int column, int row) const
    {
        const int x = column * kTileSize, y = row * kTileSize;
        return QRect(x, y, std::min(kTileSize, imageSize.width() - x), std::min(kTileSize, imageSize.height() - y));
    }

    // Cells meeting `area` (in image pixels), as [first, last] column and row ranges.
    bool cellsIn(const QRectF& area, int& c0, int& c1, int& r0, int& r1) const
    {
        const QRectF bounded = area.intersected(QRectF(QPointF(0, 0), QSizeF(imageSize)));
        if (bounded.isEmpty())
            return false;
        c0 = std::clamp(int(bounded.left()) / kTileSize, 0, columns - 1);
        c1 = std::clamp(int(std::ceil(bounded.right())) / kTileSize, 0, columns - 1);
        r0 = std::clamp(int(bounded.top()) / kTileSize, 0, rows - 1);
        r1 = std::clamp(int(std::ceil(bounded.bottom())) / kTileSize, 0, rows - 1);
        if (c1 * kTileSize >= std::ceil(bounded.right()) && c1 > c0)
            --c1;
        if (r1 * kTileSize >= std::ceil(bounded.bottom()) && r1 > r0)
            --r1;
        return true;
    }
};

double previewScaleFor(QSizeF pointSize)
{
    const double longSide = std::max(pointSize.width(), pointSize.height());
    return longSide > 0 ? kPreviewLongSide / longSide : 1.0;
}

// The part `tile` (in pixels of the whole page image at `scale`) of what the list draws.
QImage renderTile(const PDFDisplayList& list, PDFDisplayBox box, double scale, QRect tile)
{
    PDFRenderRequest request;
    request.box = box;
    request.scale = scale;
    request.tile = tile;
    return list.render(request);
}

// Draws `tile` again over a copy of `old` (its picture before the page changed), only within
// `patch` (both in pixels of the whole page image), from a list of the part of the page the change
// touched: a page crowded with annotations redraws an edit without recording all of them.
std::function<PDFTileRenderer::Result()> patchJob(const std::shared_ptr<PDFPage>& page, PDFDisplayBox box, double scale,
                                                  QRect tile, QImage old, QRect patch, QRectF pageArea)
{
    std::weak_ptr<PDFPage> weak = page;
    return [weak, box, scale, tile, old, patch, pageArea]() -> PDFTileRenderer::Result {
        const auto page = weak.lock();
        if (!page)
            return {};
        const auto list = page->displayListForView(pageArea);
        if (!list)
            return {QImage(), page};
        const QImage part = renderTile(*list, box, scale, patch);
        if (part.isNull())
            return {QImage(), page};
        QImage image = old.copy();
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(patch.topLeft() - tile.topLeft(), part);
        painter.end();
        return {image, page};
    };
}

std::function<PDFTileRenderer::Result()> renderJob(const std::shared_ptr<PDFPage>& page, PDFDisplayBox box,
                                                   double scale, QRect tile)
{
    std::weak_ptr<PDFPage> weak = page;
    return [weak, box, scale, tile]() -> PDFTileRenderer::Result {
        const auto page = weak.lock();
        if (!page)
            return {};
        const auto list = page->displayListForView();
        if (!list)
            return {QImage(), page};
        return {renderTile(*list, box, scale, tile), page};
    };
}

} // namespace

double PDFView::deviceScale() const
{
    return m_scaleFactor * viewport()->devicePixelRatioF();
}

qint64 PDFView::screenTileBytes() const
{
    // The most tiles a screen can meet: its size in tiles, plus one row and one column cut by
    // the grid on either side.
    const double ratio = viewport()->devicePixelRatioF();
    const int columns = int(std::ceil(viewport()->width() * ratio / kTileSize)) + 1;
    const int rows = int(std::ceil(viewport()->height() * ratio / kTileSize)) + 1;
    return qint64(columns) * rows * kTileBytes;
}

qint64 PDFView::tileBytesWanted() const
{
    if (!m_document || !isVisible())
        return 0;
    return kScreensKept * screenTileBytes() + m_previewBytesWanted;
}

double PDFView::tileDistance(const PDFTileKey& key) const
{
    const PDFPage* address = m_serialPages.value(key.page);
    // The page may have left the document since the last layout: only a live one is asked.
    const auto page = address ? m_pageSerials.value(address).page.lock() : nullptr;
    const int index = page ? pageIndex(address) : -1;
    if (index < 0)
        return PDFTileCache::kNotMine;
    const QRectF pageRect = pageRectInDocument(index);
    // A view in the background shows nothing, and a page of another row (the paged modes) is
    // off every screen: their tiles are as far as can be, yet still the view's.
    if (!isVisible() || pageRect.isEmpty())
        return kOffScreen;
    QRectF rect = pageRect;
    bool standIn = key.generation != quint32(page->displayGeneration());
    if (!key.isPreview()) {
        const double docPerPixel = m_scaleFactor / PDFTileCache::scaleForKey(key.scaleKey);
        rect = QRectF(pageRect.topLeft() + QPointF(key.column, key.row) * (kTileSize * docPerPixel),
                      QSizeF(kTileSize, kTileSize) * docPerPixel)
                   .intersected(pageRect);
        standIn = standIn || key.scaleKey != PDFTileCache::scaleKeyFor(deviceScale());
    }
    const QRectF visible = documentVisibleRect();
    const double dx = std::max({0.0, visible.left() - rect.right(), rect.left() - visible.right()});
    const double dy = std::max({0.0, visible.top() - rect.bottom(), rect.top() - visible.bottom()});
    const double distance = std::hypot(dx, dy) / std::max(1, viewport()->height());
    return standIn ? distance + kStandInPenalty : distance;
}

void PDFView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), m_backgroundColor);
    if (!m_document)
        return;
    if (viewport()->devicePixelRatioF() != m_paintedPixelRatio) {
        // Moved to a screen of another density: tiles at the new scale are wanted.
        m_paintedPixelRatio = viewport()->devicePixelRatioF();
        scheduleRenderUpdate();
    }
    if (layoutIsStale() && !m_relayoutQueued) {
        // Pages came, went, moved or turned behind the view's back: lay out again after this paint.
        m_relayoutQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_relayoutQueued = false;
                relayout(true);
            },
            Qt::QueuedConnection);
    }
    if (!displaysPageBreaks())
        return;
    // A thin frame and a soft drop shadow set each page off the background.
    painter.setPen(Qt::NoPen);
    for (const auto& page : visiblePages()) {
        const QRectF rect = pageRectInView(page.get());
        if (rect.isNull())
            continue;
        painter.fillRect(rect.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 70));
        painter.fillRect(rect.adjusted(1, rect.height(), 1, 3), QColor(0, 0, 0, 40));
        painter.fillRect(rect.adjusted(rect.width(), 1, 3, 1), QColor(0, 0, 0, 40));
    }
}

bool PDFView::layoutIsStale() const
{
    if (m_document->pageCount() != m_layout.pageCount())
        return true;
    // Only the pages on screen are checked: cheap, and the ones whose change would show.
    const QRectF shown = m_layout.shownRect(m_currentRow);
    const QRectF visible = documentVisibleRect().translated(-documentOrigin());
    const QRectF layoutRect(visible.topLeft() / m_scaleFactor + shown.topLeft(), visible.size() / m_scaleFactor);
    for (int index : m_layout.pagesIn(layoutRect, m_currentRow)) {
        const auto page = m_document->pageAtIndex(index);
        if (!page || page.get() != m_layoutPages[index])
            return true;
        const QSizeF size = page->displaySize(m_displayBox);
        const QRectF laidOut = m_layout.pageRect(index);
        if (std::abs(size.width() - laidOut.width()) > 0.01 || std::abs(size.height() - laidOut.height()) > 0.01)
            return true;
    }
    return false;
}

void PDFView::paintPageView(PDFPageView* view, QPainter* painter, const QRect& exposed)
{
    const auto page = view->page();
    if (!page || pageIndex(page.get()) < 0) {
        painter->fillRect(exposed, Qt::white);
        return;
    }
    painter->setClipRect(exposed);
    painter->setTransform(view->pageTransform());
    drawPage(page, painter);
    drawPagePost(page, painter);
}

void PDFView::drawPage(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    if (!page)
        return;
    painter->save();
    // From here on the painter speaks display space: points, y down, the page turned.
    const QTransform displayToPainter = page->transformForBox(m_displayBox).inverted() * painter->transform();
    painter->setTransform(displayToPainter);
    const QSizeF size = page->displaySize(m_displayBox);
    painter->fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    drawTiles(page, painter);
    painter->restore();
}

void PDFView::drawTiles(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    const QSizeF size = page->displaySize(m_displayBox);
    const quint32 scaleKey = PDFTileCache::scaleKeyFor(deviceScale());
    const double scale = PDFTileCache::scaleForKey(scaleKey);
    const quint32 generation = quint32(page->displayGeneration());
    const TileGrid grid(size, scale);
    const quint64 serial = tileSerialForPage(page.get());

    // Work in the sharp grid's pixels.
    painter->scale(1.0 / scale, 1.0 / scale);
    QRectF area = painter->hasClipping() ? painter->clipBoundingRect() : QRectF();
    if (area.isEmpty())
        area = QRectF(QPointF(0, 0), QSizeF(grid.imageSize));
    int c0, c1, r0, r1;
    if (!grid.cellsIn(area, c0, c1, r0, r1))
        return;

    std::vector<std::pair<QRect, QImage>> sharp;
    bool complete = true;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const QImage tile = m_tileCache->find({serial, generation, scaleKey, c, r});
            if (tile.isNull())
                complete = false;
            else
                sharp.emplace_back(grid.tileRect(c, r), tile);
        }
    }

    if (!complete) {
        // Stand-ins first: the low-resolution preview, then whatever was sharp before the last
        // zoom or change, so the page never shows blank while its tiles render.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRectF whole(QPointF(0, 0), QSizeF(size.width() * scale, size.height() * scale));
        const quint32 previewKey = PDFTileCache::scaleKeyFor(previewScaleFor(size));
        QImage preview = m_tileCache->find({serial, generation, previewKey, -1, -1});
        const auto last = m_lastSharp.value(page.get(), {0, 0});
        if (preview.isNull() && last.second != 0)
            preview = m_tileCache->find({serial, quint32(last.first), previewKey, -1, -1});
        if (!preview.isNull())
            painter->drawImage(whole, preview);
        if (last.second != 0 && (last.first != generation || last.second != scaleKey)) {
            const double oldScale = PDFTileCache::scaleForKey(last.second);
            const double ratio = scale / oldScale;
            const TileGrid oldGrid(size, oldScale);
            int oc0, oc1, or0, or1;
            if (oldGrid.cellsIn(QRectF(area.topLeft() / ratio, area.size() / ratio), oc0, oc1, or0, or1)) {
                for (int r = or0; r <= or1; ++r) {
                    for (int c = oc0; c <= oc1; ++c) {
                        const QImage tile = m_tileCache->find({serial, quint32(last.first), last.second, c, r});
                        if (!tile.isNull()) {
                            const QRectF target(QRectF(oldGrid.tileRect(c, r)).topLeft() * ratio,
                                                QSizeF(oldGrid.tileRect(c, r).size()) * ratio);
                            painter->drawImage(target, tile);
                        }
                    }
                }
            }
        }
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    // Tiles were drawn at the scale key's scale, a hair from the view's: unless zoom is under
    // way they go on whole device pixels unscaled, which is both sharper and a plain copy for
    // the paint engine instead of a resampling.
    const QTransform toDevice = painter->transform();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool unscaled = toDevice.type() <= QTransform::TxScale && std::abs(toDevice.m11() * ratio - 1) < 0.01
                          && std::abs(toDevice.m22() * ratio - 1) < 0.01;
    QPoint gridOrigin;
    if (unscaled) {
        gridOrigin = (toDevice.map(QPointF(0, 0)) * ratio).toPoint();
        painter->setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    }
    for (const auto& [rect, tile] : sharp) {
        if (tile.size() != rect.size())
            painter->drawImage(unscaled ? QRectF(rect.translated(gridOrigin)) : QRectF(rect),
                               tile); // a failed render's blank stand-in
        else
            painter->drawImage(unscaled ? rect.topLeft() + gridOrigin : rect.topLeft(), tile);
    }
    // Only a picture whole on screen stands in after the next change or zoom; a repaint of a part
    // may have met only the tiles that arrived.
    if (complete && isPageSharp(page.get(), generation, scaleKey))
        m_lastSharp.insert(page.get(), {generation, scaleKey});
}

void PDFView::drawPagePost(const std::shared_ptr<PDFPage>& page, QPainter* painter)
{
    if (!m_selection || !page)
        return;
    const auto quads = m_selection->quadsForPage(page.get());
    if (quads.empty())
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    highlight = highlight.lighter(160);
    painter->setBrush(highlight);
    for (const QPolygonF& quad : quads)
        painter->drawPolygon(quad);
    painter->restore();
}

void PDFView::scheduleRenderUpdate()
{
    if (!m_renderTimer.isActive())
        m_renderTimer.start();
}

// The pictures one update asks the renderer for: previews and sharp tiles of the pages on screen,
// those just beyond and those further off, and the parts of changed pages to draw again.
class PDFView::RenderWishes {
public:
    using Requests = std::vector<PDFTileRenderer::Request>;

    explicit RenderWishes(PDFView& view)
        : m_view(view)
        , m_scaleKey(PDFTileCache::scaleKeyFor(view.deviceScale()))
        , m_scale(PDFTileCache::scaleForKey(m_scaleKey))
        , m_docToPixels(m_scale / view.m_scaleFactor)
        , m_visible(view.documentVisibleRect())
        , m_centre(m_visible.center())
    {
    }

    // Previews of the pages on screen, within a screen and within three screens of it; sharp tiles
    // of the parts on screen and within a screen of it.
    void gather()
    {
        const double reach = m_view.viewport()->height();
        const QRectF near = m_visible.adjusted(0, -reach, 0, reach);
        const QRectF far = m_visible.adjusted(0, -3 * reach, 0, 3 * reach);
        const std::vector<int> visiblePages = pagesIn(m_visible);
        for (int index : visiblePages) {
            addPreview(m_previews, index);
            addTiles(m_tiles, index, m_visible);
        }
        for (int index : pagesIn(near)) {
            if (std::find(visiblePages.begin(), visiblePages.end(), index) != visiblePages.end())
                continue;
            addPreview(m_nearPreviews, index);
            addTiles(m_nearTiles, index, near);
        }
        for (int index : pagesIn(far))
            addPreview(m_farPreviews, index);
    }

    // The memory the previews asked for take.
    qint64 previewBytes() const { return m_previewBytes; }

    // Previews first, near and far: they are cheap, and a page with a preview never shows blank
    // however fast the reader scrolls. Then the sharp tiles on screen, then those just beyond.
    // Work ahead is asked for only while it fits in half the cache, so prefetching never pushes
    // out the tiles being looked at.
    // Sharp tiles on screen beyond three quarters of the budget would push each other out and
    // be drawn again forever; past that point the previews stand in.
    // The view's share of the cache follows from its size: the previews asked for here, and
    // kScreensKept screens of sharp tiles, which hold the screen and those just beyond it.
    // The parts an edit drew on go first of all: they are small, and until they arrive the
    // edit shows only in the overlays.
    Requests inOrder(qint64 allowance)
    {
        Requests all = std::move(m_patches);
        all.reserve(all.size() + m_previews.size() + m_tiles.size() + m_nearPreviews.size() + m_nearTiles.size()
                    + m_farPreviews.size());
        for (auto* list : {&m_previews, &m_nearPreviews, &m_farPreviews})
            for (auto& request : *list)
                all.push_back(std::move(request));
        for (auto& request : m_tiles)
            all.push_back(std::move(request));
        qint64 estimate = qint64(m_tiles.size()) * kTileBytes;
        for (auto& request : m_nearTiles) {
            estimate += kTileBytes;
            if (estimate > allowance)
                break;
            all.push_back(std::move(request));
        }
        return all;
    }

private:
    // After an edit, a page's last sharp picture stands for the current one wherever the edit
    // did not reach (what changed is only redrawn, over a copy of the old tile): one annotation
    // changed on a crowded page redraws a few square points, not the page and all its
    // annotations. Anything else (a change of the whole page, a picture too old to tell what
    // changed since, a tile the cache let go) is drawn afresh.
    struct Carry {
        bool usable = false;
        quint32 oldGeneration = 0;
        QRectF pageArea;    // page space
        QRectF displayArea; // display space of the box
    };

    std::vector<int> pagesIn(const QRectF& docRect) const
    {
        const QRectF shown = m_view.m_layout.shownRect(m_view.m_currentRow);
        const QRectF local = docRect.translated(-m_view.documentOrigin());
        const double scaleFactor = m_view.m_scaleFactor;
        return m_view.m_layout.pagesIn(
            QRectF(local.topLeft() / scaleFactor + shown.topLeft(), local.size() / scaleFactor), m_view.m_currentRow);
    }

    Carry carryFor(const std::shared_ptr<PDFPage>& page)
    {
        if (const auto it = m_carries.constFind(page.get()); it != m_carries.constEnd())
            return *it;
        Carry carry;
        const auto last = m_view.m_lastSharp.value(page.get(), {0, 0});
        if (last.second != 0 && quint32(last.first) != quint32(page->displayGeneration())) {
            if (const auto change = page->displayChangeSince(last.first)) {
                carry.usable = true;
                carry.oldGeneration = quint32(last.first);
                carry.pageArea = *change;
                if (!change->isEmpty())
                    carry.displayArea = page->transformForBox(m_view.m_displayBox).mapRect(*change);
            }
        }
        m_carries.insert(page.get(), carry);
        return carry;
    }

    // Files the tile of `key` from the old picture, or asks for the part the change drew on; false
    // when there is no old tile to start from. `tile` is the cell in pixels of the whole page image.
    bool carried(const std::shared_ptr<PDFPage>& page, const PDFTileKey& key, QRect tile, double tileScale)
    {
        PDFTileCache& cache = *m_view.m_tileCache;
        if (cache.contains(key))
            return false;
        const Carry carry = carryFor(page);
        if (!carry.usable)
            return false;
        PDFTileKey oldKey = key;
        oldKey.generation = carry.oldGeneration;
        const QImage old = cache.find(oldKey);
        if (old.isNull() || old.size() != tile.size())
            return false;
        // A pixel more on every side takes in the edges smoothing spreads.
        const QRect patch = QRectF(carry.displayArea.topLeft() * tileScale, carry.displayArea.size() * tileScale)
                                .toAlignedRect()
                                .adjusted(-1, -1, 1, 1)
                                .intersected(tile);
        if (carry.displayArea.isEmpty() || patch.isEmpty())
            cache.insert(key, old);
        else
            m_patches.push_back(
                {key, patchJob(page, m_view.m_displayBox, tileScale, tile, old, patch, carry.pageArea)});
        return true;
    }

    void addPreview(Requests& into, int index)
    {
        const auto page = m_view.m_document->pageAtIndex(index);
        if (!page)
            return;
        const QSizeF size = page->displaySize(m_view.m_displayBox);
        const double previewScale = previewScaleFor(size);
        if (previewScale >= m_scale)
            return; // the sharp tile is no bigger than a preview would be
        const quint32 key = PDFTileCache::scaleKeyFor(previewScale);
        const QSize pixels = TileGrid(size, PDFTileCache::scaleForKey(key)).imageSize;
        m_previewBytes += qint64(pixels.width()) * pixels.height() * kBytesPerPixel;
        const PDFTileKey tileKey{m_view.tileSerialForPage(page.get()), quint32(page->displayGeneration()), key, -1, -1};
        if (carried(page, tileKey, QRect(QPoint(0, 0), pixels), PDFTileCache::scaleForKey(key)))
            return;
        into.push_back({tileKey, renderJob(page, m_view.m_displayBox, PDFTileCache::scaleForKey(key), QRect())});
    }

    // The sharp tiles of the page's part in `docArea`, nearest the screen's centre first.
    void addTiles(Requests& into, int index, const QRectF& docArea)
    {
        const auto page = m_view.m_document->pageAtIndex(index);
        if (!page)
            return;
        const QRectF pageRect = m_view.pageRectInDocument(index);
        const QRectF part = pageRect.intersected(docArea);
        if (part.isEmpty())
            return;
        const TileGrid grid(page->displaySize(m_view.m_displayBox), m_scale);
        const QRectF pixels((part.topLeft() - pageRect.topLeft()) * m_docToPixels, part.size() * m_docToPixels);
        int c0, c1, r0, r1;
        if (!grid.cellsIn(pixels, c0, c1, r0, r1))
            return;
        std::vector<std::pair<double, PDFTileRenderer::Request>> cells;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const QRect tile = grid.tileRect(c, r);
                const PDFTileKey key{m_view.tileSerialForPage(page.get()), quint32(page->displayGeneration()),
                                     m_scaleKey, c, r};
                if (carried(page, key, tile, m_scale))
                    continue;
                const QPointF tileCentre = pageRect.topLeft() + QPointF(tile.center()) / m_docToPixels;
                const QPointF d = tileCentre - m_centre;
                cells.push_back(
                    {d.x() * d.x() + d.y() * d.y(), {key, renderJob(page, m_view.m_displayBox, m_scale, tile)}});
            }
        }
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& cell : cells)
            into.push_back(std::move(cell.second));
    }

    PDFView& m_view;
    const quint32 m_scaleKey;
    const double m_scale;
    const double m_docToPixels;
    const QRectF m_visible;
    const QPointF m_centre;
    QHash<const PDFPage*, Carry> m_carries;
    Requests m_patches, m_previews, m_tiles, m_nearPreviews, m_nearTiles, m_farPreviews;
    qint64 m_previewBytes = 0;
};

void PDFView::updateRenderRequests()
{
    if (!m_renderer)
        return;
    if (!m_document || m_layout.pageCount() == 0) {
        m_renderer->setWanted({});
        return;
    }
    RenderWishes wishes(*this);
    wishes.gather();
    m_previewBytesWanted = wishes.previewBytes();
    std::vector<PDFTileRenderer::Request> wanted = wishes.inOrder((kScreensKept - 1) * screenTileBytes());
    m_tileCache->clientsChanged();
    m_renderer->setWanted(std::move(wanted));
}

bool PDFView::isSharp() const
{
    if (!m_document)
        return true;
    const quint32 scaleKey = PDFTileCache::scaleKeyFor(deviceScale());
    for (const auto& page : visiblePages())
        if (!isPageSharp(page.get(), quint32(page->displayGeneration()), scaleKey))
            return false;
    return true;
}

bool PDFView::isPageSharp(const PDFPage* page, quint32 generation, quint32 scaleKey) const
{
    const int index = pageIndex(page);
    if (index < 0)
        return true;
    const double scale = PDFTileCache::scaleForKey(scaleKey);
    const double docToPixels = scale / m_scaleFactor;
    const QRectF pageRect = pageRectInDocument(index);
    const QRectF part = pageRect.intersected(documentVisibleRect());
    const TileGrid grid(page->displaySize(m_displayBox), scale);
    int c0, c1, r0, r1;
    if (!grid.cellsIn(QRectF((part.topLeft() - pageRect.topLeft()) * docToPixels, part.size() * docToPixels), c0, c1,
                      r0, r1))
        return true;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (!m_tileCache->contains({tileSerialForPage(page), generation, scaleKey, c, r}))
                return false;
    return true;
}

void PDFView::tileArrived(const PDFTileKey& key)
{
    const PDFPage* address = m_serialPages.value(key.page);
    PDFPageView* view = m_pageViews.value(address);
    if (!view)
        return;
    const auto page = view->page();
    if (!page) {
        view->update();
        return;
    }
    const auto last = m_lastSharp.value(page.get(), {0, 0});
    PDFTileKey standIn = key;
    standIn.generation = quint32(last.first);
    const quint32 current = quint32(page->displayGeneration());
    // On a page already shown sharp, a preview shows nothing that is not on screen where it was
    // made before the page last changed (the one for the page as it is now follows) or where the
    // sharp picture of the page as it is now, at this zoom, came first.
    if (key.isPreview() && last.second != 0
        && (key.generation != current
            || (standIn.generation == key.generation && last.second == PDFTileCache::scaleKeyFor(deviceScale()))))
        return;
    // A picture of the page after an edit differs from the old one standing in for it only where
    // the edit drew: a page view repaints its overlays too, which may draw thousands of
    // annotations. A preview differs only there from the sharp picture shown before the edit too,
    // whether or not the old preview is still at hand (never made, or let go).
    const bool afterChange = standIn.generation != key.generation && key.generation == current;
    const bool comparable = key.isPreview() ? last.second != 0 || m_tileCache->contains(standIn)
                                            : last.second == key.scaleKey && m_tileCache->contains(standIn);
    const auto change = afterChange && comparable ? page->displayChangeSince(last.first) : std::nullopt;
    QRectF area;
    if (key.isPreview()) {
        if (!change) {
            view->update();
            return;
        }
        area = *change;
    } else {
        const double perPoint = PDFTileCache::scaleForKey(key.scaleKey);
        const QRectF display(QPointF(key.column, key.row) * (kTileSize / perPoint),
                             QSizeF(kTileSize, kTileSize) / perPoint);
        area = page->transformForBox(m_displayBox).inverted().mapRect(display);
        if (change)
            area = area.intersected(*change);
    }
    if (!area.isEmpty())
        setNeedsDisplayInRect(area, page.get());
}

void PDFView::waitForRendering()
{
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents();
        updateRenderRequests();
        if (m_renderer->isIdle())
            break; // nothing more can be had (all cached, or more than the cache can hold)
        m_renderer->waitForIdle();
        if (isSharp())
            break;
    }
    QCoreApplication::processEvents();
}

void PDFView::annotationsChangedOnPage(const std::shared_ptr<PDFPage>& page)
{
    if (!page)
        return;
    // The page tells its views the part each change of an annotation draws on; this redraw
    // adds none of its own, so the tiles beside an edit are kept.
    page->invalidateDisplay(QRectF());
    redrawChangedPart(page.get());
}

void PDFView::redrawChangedPart(const PDFPage* page)
{
    m_linkCache.remove(page);
    // Only what changed since the picture on screen, where the page can tell: a page view
    // repaints its overlays too, which may draw thousands of annotations.
    const auto last = m_lastSharp.value(page, {0, 0});
    const auto change = last.second != 0 ? page->displayChangeSince(last.first) : std::nullopt;
    if (!change)
        setNeedsDisplayForPage(page);
    else if (!change->isEmpty())
        setNeedsDisplayInRect(*change, page);
    scheduleRenderUpdate();
}

void PDFView::setNeedsDisplayForPage(const PDFPage* page)
{
    if (PDFPageView* view = m_pageViews.value(page))
        view->update();
}

void PDFView::setNeedsDisplayInRect(const QRectF& pageRect, const PDFPage* page)
{
    PDFPageView* view = m_pageViews.value(page);
    if (!view)
        return;
    const QRectF rect = view->pageTransform().mapRect(pageRect.normalized()).adjusted(-1, -1, 1, 1);
    view->update(PDFAlignedRectWithin(rect, view->rect()));
}
