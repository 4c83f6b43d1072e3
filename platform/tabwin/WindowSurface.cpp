#include "tabwin/WindowSurface.h"

#include <QBackingStore>
#include <QResizeEvent>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

constexpr std::uintptr_t kPage = 4096;

// The window's drawing memory: its own bytes, and the whole pages they lie on.
struct Span {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::uintptr_t firstPage() const { return begin & ~(kPage - 1); }
    std::uintptr_t endPage() const { return (end + kPage - 1) & ~(kPage - 1); }
    bool isEmpty() const { return end <= begin; }
};

// The window's drawing memory, sized to the window first; empty where the window is not drawn
// into memory of its own.
Span surfaceOf(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return {};
    QBackingStore* store = window->backingStore();
    if (!store)
        return {};
    // The first paint sizes the store to the window; sized now, its memory can be made ready
    // before that paint, and the paint keeps it.
    if (store->size() != window->size())
        store->resize(window->size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    const auto* image = static_cast<const QImage*>(device);
    if (image->isNull())
        return {};
    const auto bits = reinterpret_cast<std::uintptr_t>(image->constBits());
    return {bits, bits + std::uintptr_t(image->sizeInBytes())};
}

bool populate(Span span)
{
    // Page tables only: what the memory holds is left as it is.
    return madvise(reinterpret_cast<void*>(span.firstPage()), span.endPage() - span.firstPage(), MADV_POPULATE_WRITE)
           == 0;
}

void touchEachPage(Span span)
{
    // A byte of the image's own on each page: the first page is shared with what lies before the
    // image, which is not the image's to write.
    for (std::uintptr_t page = span.firstPage(); page < span.end; page += kPage) {
        const std::uintptr_t byte = std::max(page, span.begin);
        // A write that keeps whatever the byte holds, even were it being drawn at that moment.
        std::atomic_ref<std::uint8_t>(*reinterpret_cast<std::uint8_t*>(byte)).fetch_or(0, std::memory_order_relaxed);
    }
}

} // namespace

bool prefaultWindowSurface(QWidget* window)
{
    const Span span = surfaceOf(window);
    return !span.isEmpty() && populate(span);
}

WindowSurfaceWarmer::WindowSurfaceWarmer(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("WindowSurfaceWarmer"));
    window->installEventFilter(this);
}

WindowSurfaceWarmer::~WindowSurfaceWarmer()
{
    wait();
}

bool WindowSurfaceWarmer::warm()
{
    wait();
    QWindow* handle = m_window->windowHandle();
    if (handle && handle != m_watchedHandle) {
        handle->installEventFilter(this);
        m_watchedHandle = handle;
    }
    const Span span = surfaceOf(m_window);
    if (span.isEmpty())
        return false;
    m_warmedSize = m_window->size();
    m_worker = std::async(std::launch::async, [span] {
        populate(span);
        touchEachPage(span);
    });
    return true;
}

void WindowSurfaceWarmer::wait()
{
    if (m_worker.valid())
        m_worker.get();
}

bool WindowSurfaceWarmer::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_worker.valid())
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        // The window system tells the size it gave the window, often the one it had.
        if (static_cast<QResizeEvent*>(event)->size() != m_warmedSize)
            wait();
        break;
    // What sizes the memory again or lets it go. A paint need not wait: the worker's writes keep
    // whatever the memory holds, so a paint meanwhile draws as it would have.
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::PlatformSurface:
    case QEvent::ScreenChangeInternal:
        wait();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
