// The memory a window is drawn into is present before its first paint, which otherwise
// faulted it in page by page.

#include "Recording.h"

#include "tabwin/TabWindow.h"
#include "tabwin/WindowSurface.h"

#include <QApplication>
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

TEST(WindowSurface, AWindowsDrawingMemoryIsReadyBeforeItsFirstPaintAndAfterEachResize)
{
    Log log = std::make_shared<QStringList>();
    auto* controller = TabWindowController::create<RecordingController>(log);
    QWidget* window = controller->window();
    window->resize(1000, 760);
    auto* warmer = window->findChild<WindowSurfaceWarmer*>();
    ASSERT_TRUE(warmer);

    // No event is handled between the show and the check: no paint has touched the memory. The
    // worker readies it meanwhile, and a paint would wait for it as the check does.
    controller->showWindow();
    EXPECT_EQ(window->backingStore()->size(), QSize(1000, 760));
    warmer->wait();
    EXPECT_EQ(absentSurfacePages(window), 0) << "shown";

    window->resize(1200, 800);
    EXPECT_EQ(window->backingStore()->size(), QSize(1200, 800));
    warmer->wait();
    EXPECT_EQ(absentSurfacePages(window), 0) << "resized";

    // A hidden window has nothing to draw into yet, and is left alone.
    QWidget hidden;
    EXPECT_FALSE(prefaultWindowSurface(&hidden));
    EXPECT_FALSE(prefaultWindowSurface(nullptr));
    WindowSurfaceWarmer hiddenWarmer(&hidden);
    EXPECT_FALSE(hiddenWarmer.warm());

    delete controller;
    drainEvents();
}

// The memory is readied while the window goes on: sizes changed, paints and the window closed
// meanwhile wait for the worker, which neither touches memory that is gone nor changes a frame.
TEST(WindowSurface, ResizingPaintingAndClosingAWindowWhileItsMemoryIsReadiedKeepItsFrames)
{
    Log log = std::make_shared<QStringList>();
    auto* controller = TabWindowController::create<RecordingController>(log);
    QWidget* window = controller->window();
    window->resize(600, 400);
    controller->showWindow();
    for (int step = 0; step < 12; ++step) {
        window->resize(600 + 40 * step, 400 + 30 * step);
        QApplication::processEvents();
        window->repaint();
        QPaintDevice* device = window->backingStore()->paintDevice();
        ASSERT_TRUE(device && device->devType() == QInternal::Image);
        const QImage& frame = *static_cast<const QImage*>(device);
        ASSERT_FALSE(frame.isNull());
        // What the paint drew is what the memory holds.
        const QImage drawn = window->grab().toImage();
        for (const QPoint at : {QPoint(1, 1), QPoint(frame.width() / 2, frame.height() / 2),
                                QPoint(frame.width() - 2, frame.height() - 2)})
            EXPECT_EQ(frame.pixel(at), drawn.pixel(at)) << "after size " << step;
    }
    window->resize(1300, 900);
    delete controller;
    drainEvents();
}

} // namespace
