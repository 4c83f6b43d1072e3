#pragma once

#include <QObject>
#include <QSize>

#include <future>

class QWidget;

// Makes the memory a visible top-level widget is drawn into present now, for its current size,
// in one call. Otherwise that memory, fresh whenever the window appears or changes size, is
// faulted in 4 KiB at a time by the first paint: on a virtual machine that cost 15-30 ms for a
// window of 1000 by 760, most of the window's first paint. False where the window is not drawn
// into memory of its own (or the system cannot do it); nothing is lost then but the time.
bool prefaultWindowSurface(QWidget* window);

// Readies a window's drawing memory on a worker, so the window's first paint after it shows or
// changes size finds it ready. Present memory is not yet enough on a virtual machine whose
// hypervisor keeps page tables of its own: the program's first write to each page still costs
// there (5-7 ms for a window of 1000 by 760, most of the first paint's time), and a write from a
// worker of the same program pays it as well. The worker's writes keep what the memory holds,
// so a paint need not wait for it; the window's resizes, hiding and closing do, so the memory
// is never freed while the worker is on it. A child of the window.
class WindowSurfaceWarmer : public QObject {
    Q_OBJECT
public:
    explicit WindowSurfaceWarmer(QWidget* window);
    ~WindowSurfaceWarmer() override;

    // Starts readying the memory for the window's current size; false where there is none of
    // the window's own (then nothing is started).
    bool warm();
    // Until the worker is done.
    void wait();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QObject* m_watchedHandle = nullptr;
    QSize m_warmedSize;
    std::future<void> m_worker;
};
