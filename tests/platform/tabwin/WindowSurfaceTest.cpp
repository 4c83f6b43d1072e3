// The memory a window is drawn into is present before its first paint, which otherwise
// faulted it in page by page.

#include "Recording.h"

#include "tabwin/TabWindow.h"
#include "tabwin/WindowSurface.h"

#include <QBackingStore>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <vector>

using namespace tabwintest;

namespace {

// Pages of the window's drawing memory that are not present yet; -1 when it has none to ask about.
int absentSurfacePages(QWidget* window)
{
    QBackingStore* store = window->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return -1;
    const auto* image = static_cast<const QImage*>(device);
    const std::uintptr_t page = 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(image->constBits()) & ~(page - 1);
    const auto end =
        (reinterpret_cast<std::uintptr_t>(image->constBits()) + std::uintptr_t(image->sizeInBytes()) + page - 1)
        & ~(page - 1);
    std::vector<unsigned char> present((end - first) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, present.data()) != 0)
        return -1;
    int absent = 0;
    for (unsigned char p : present)
        absent += (p & 1) ? 0 : 1;
    return absent;
}

TEST(WindowSurface, AWindowsDrawingMemoryIsPresentBeforeItsFirstPaintAndAfterEachResize)
{
    Log log = std::make_shared<QStringList>();
    auto* controller = TabWindowController::create<RecordingController>(log);
    QWidget* window = controller->window();
    window->resize(1000, 760);

    // No event is handled between the show and the check: no paint has touched the memory.
    controller->showWindow();
    EXPECT_EQ(window->backingStore()->size(), QSize(1000, 760));
    EXPECT_EQ(absentSurfacePages(window), 0) << "shown";

    window->resize(1200, 800);
    EXPECT_EQ(window->backingStore()->size(), QSize(1200, 800));
    EXPECT_EQ(absentSurfacePages(window), 0) << "resized";

    // A hidden window has nothing to draw into yet, and is left alone.
    QWidget hidden;
    EXPECT_FALSE(prefaultWindowSurface(&hidden));
    EXPECT_FALSE(prefaultWindowSurface(nullptr));

    delete controller;
    drainEvents();
}

} // namespace
