#include "shell/RecentThumbnails.h"

#include "desktop/ThumbnailCache.h"
#include "foundation/FileNames.h"
#include "foundation/WorkerPool.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <mutex>

namespace {

std::mutex g_settingsMutex;
RecentThumbnails::Renderer g_renderer = &RecentThumbnails::renderFirstPage;
int g_timeLimit = RecentThumbnails::kDefaultTimeLimit;

QThreadPool* workers()
{
    return WorkerPool::named(QStringLiteral("RecentThumbnails"), 2);
}

QImage thumbnailFor(const QString& path, const RecentThumbnails::Renderer& render)
{
    const ThumbnailCache cache;
    const ThumbnailCache::Size size = ThumbnailCache::Size::large;
    QImage image = cache.thumbnail(path, size);
    if (!image.isNull() || cache.hasFailed(path))
        return image;
    const int side = ThumbnailCache::pixelSize(size);
    image = render ? render(path, QSize(side, side)) : QImage();
    if (image.isNull())
        cache.noteFailure(path);
    else
        cache.store(path, size, image);
    return image;
}

} // namespace

RecentThumbnails::RecentThumbnails(QObject* parent)
    : QObject(parent)
{
}

RecentThumbnails::~RecentThumbnails() = default;

void RecentThumbnails::setRenderer(Renderer renderer)
{
    std::lock_guard lock(g_settingsMutex);
    g_renderer = std::move(renderer);
}

RecentThumbnails::Renderer RecentThumbnails::renderer()
{
    std::lock_guard lock(g_settingsMutex);
    return g_renderer;
}

void RecentThumbnails::setTimeLimit(int milliseconds)
{
    std::lock_guard lock(g_settingsMutex);
    g_timeLimit = qMax(0, milliseconds);
}

int RecentThumbnails::timeLimit()
{
    std::lock_guard lock(g_settingsMutex);
    return g_timeLimit;
}

QImage RecentThumbnails::renderFirstPage(const QString& path, const QSize& size)
{
    const std::shared_ptr<PDFDocument> document = PDFDocument::documentWithFile(path);
    if (!document || document->isLocked() || document->pageCount() < 1)
        return {};
    const std::shared_ptr<PDFPage> page = document->pageAtIndex(0);
    if (!page)
        return {};
    const QImage drawn = page->thumbnailOfSize(size, kPDFDisplayBoxCropBox);
    if (drawn.isNull())
        return {};
    // Pages are paper: what the page leaves transparent shows white, as in the view.
    QImage paper = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < paper.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(paper.scanLine(y));
        for (int x = 0; x < paper.width(); ++x) {
            const QRgb p = line[x];
            const int white = 255 - qAlpha(p);
            line[x] = qRgb(qRed(p) + white, qGreen(p) + white, qBlue(p) + white);
        }
    }
    return paper.convertToFormat(QImage::Format_RGB32);
}

void RecentThumbnails::request(const QUrl& url)
{
    const quint64 number = ++m_nextRequest;
    ++m_pending;
    m_open.append(number);
    if (!url.isLocalFile()) {
        QMetaObject::invokeMethod(
            this, [this, url, number] { deliver(url, {}, number); }, Qt::QueuedConnection);
        return;
    }

    // Made here, on the main thread; the worker only moves it along.
    auto onMain = [guard = QPointer<RecentThumbnails>(this), url, number](const QImage& image) {
        if (guard)
            guard->deliver(url, image, number);
    };
    const QString path = FileNames::pathFromFileURL(url);
    const Renderer render = renderer();
    workers()->start([path, render, onMain = std::move(onMain)]() mutable {
        WorkerPool::runAsBatchWork();
        const QImage image = thumbnailFor(path, render);
        // A picture finished while the program ends has nowhere to go.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [onMain = std::move(onMain), image] { onMain(image); }, Qt::QueuedConnection);
    });

    const int limit = timeLimit();
    QTimer::singleShot(limit, this, [this, url, number] { deliver(url, {}, number); });
}

void RecentThumbnails::deliver(const QUrl& url, const QImage& image, quint64 request)
{
    // The first answer counts: the picture, or the time limit running out before it.
    if (!m_open.removeOne(request))
        return;
    --m_pending;
    emit finished(url, image);
}
