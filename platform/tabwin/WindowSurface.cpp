#include "tabwin/WindowSurface.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <sys/mman.h>

#include <cstdint>

bool prefaultWindowSurface(QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return false;
    QBackingStore* store = window->backingStore();
    if (!store)
        return false;
    // The first paint sizes the store to the window; sized now, its memory can be made present
    // before that paint, and the paint keeps it.
    if (store->size() != window->size())
        store->resize(window->size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    const auto* image = static_cast<const QImage*>(device);
    if (image->isNull())
        return false;
    constexpr std::uintptr_t kPage = 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(image->constBits()) & ~(kPage - 1);
    const auto end =
        (reinterpret_cast<std::uintptr_t>(image->constBits()) + std::uintptr_t(image->sizeInBytes()) + kPage - 1)
        & ~(kPage - 1);
    // Page tables only: what the memory holds is left as it is.
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
}
