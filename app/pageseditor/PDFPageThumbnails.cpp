/*
 * Draws page thumbnails on worker threads and remembers them by page and display generation. A
 * request answers a current cached image at once; otherwise it queues a drawing and answers the
 * older image or a null one. The result returns to the main thread, where the cache and the
 * pending table are used without locks, and a signal announces it.
 */
#include "pageseditor/PDFPageThumbnails.h"

#include "foundation/WorkerPool.h"
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFPage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

PDFPageThumbnails::PDFPageThumbnails(QSize size, QObject* parent)
    : QObject(parent)
    , m_size(size)
    , m_cache(240)
    , m_alive(std::make_shared<bool>(true))
{
}

PDFPageThumbnails::~PDFPageThumbnails() = default;

QImage PDFPageThumbnails::thumbnailFor(const std::shared_ptr<PDFPage>& page)
{
    if (!page)
        return {};
    const quint64 generation = page->displayGeneration();
    // The page's last picture stands in while its new one is drawn: a grid never flashes blank
    // where an annotation was added or undone.
    Entry* entry = m_cache.object(page.get());
    // The key is a bare address, which a new page can get after the old one is destroyed; the weak
    // pointer tells whether the entry is this page's.
    const bool ours = entry && entry->page.lock() == page;
    const QImage last = ours ? entry->image : QImage();
    if (ours && entry->generation == generation)
        return last;
    if (m_pending.value(page.get(), ~quint64(0)) == generation)
        return last;
    m_pending.insert(page.get(), generation);
    const QSize size = m_size;
    const QPointer<PDFPageThumbnails> self(this);
    WorkerPool::named(QStringLiteral("PDFPageThumbnails"), 2)->start([self, page, generation, size]() mutable {
        WorkerPool::runAsBatchWork();
        QImage image;
        if (auto list = page->displayList(true)) {
            const QSizeF pageSize = list->displaySize(kPDFDisplayBoxCropBox);
            if (pageSize.width() > 0 && pageSize.height() > 0) {
                PDFRenderRequest request;
                request.box = kPDFDisplayBoxCropBox;
                // The smaller ratio fits the whole page: 600 by 800 into 120 by 120 gives min(0.2,
                // 0.15), so 90 by 120.
                request.scale = std::min(size.width() / pageSize.width(), size.height() / pageSize.height());
                image = list->render(request);
            }
        }
        // The page goes back to the main thread with the image, so it is never released here.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, page = std::move(page), generation, image] {
                if (!self)
                    return;
                self->m_pending.remove(page.get());
                // A failed drawing is stored too, as a null image, so it is not tried again while
                // that entry and generation last.
                self->m_cache.insert(page.get(), new Entry{page, generation, image});
                emit self->thumbnailReady(page.get());
            },
            Qt::QueuedConnection);
    });
    return last;
}
