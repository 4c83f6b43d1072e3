#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// Deferred work on the main thread's event loop.
namespace MainQueue {

// Runs `work` on the main thread at the next turn of its event loop (after the current event).
// With a `context`, the work is dropped if the context has been destroyed by then.
void async(std::function<void()> work, QObject* context = nullptr);

// Runs `work` on the main thread as the next step of long work done in steps (a layout, a paste):
// after what reached the program meanwhile (a key press, a click, the window manager's ping) has
// been handled. Work posted as an event would run first, the input a whole step later. In order
// with other work queued this way; with a `context`, dropped if it is gone by then. From another
// thread, the same as async().
void afterInput(std::function<void()> work, QObject* context = nullptr);

// Runs `work` on the main thread after `delay`. With a `context`, dropped if it is gone by then.
void after(std::chrono::milliseconds delay, std::function<void()> work, QObject* context = nullptr);

// A delay written as seconds, truncated toward zero to whole milliseconds (0.0835 s is 83 ms).
constexpr std::chrono::milliseconds seconds(double s)
{
    return std::chrono::milliseconds(static_cast<long long>(s * 1000.0));
}

bool isMainThread();

} // namespace MainQueue
