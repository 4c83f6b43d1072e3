// A window's paint does not wait on the X server: one asked for while the server has not yet
// taken the window's last frame is held, without blocking the main thread, and drawn once the
// server has taken it.

#include "desktop/FramePacer.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class CountingWindow : public QWidget {
public:
    int paints = 0;
    std::atomic<bool> handlingPaintRequest{false};

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return QWidget::event(event);
        handlingPaintRequest = true;
        const bool handled = QWidget::event(event);
        handlingPaintRequest = false;
        return handled;
    }

    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        QPainter(this).fillRect(event->rect(), paints % 2 ? Qt::darkCyan : Qt::darkYellow);
    }
};

// Another client that grabs the X server: until it lets go, the server does nothing another
// client asks, so a frame the window puts meanwhile stays unread. Should the window wait on the
// server inside a paint, the grab is let go after a while, so the test ends and tells of it
// instead of hanging.
class ServerGrab {
public:
    explicit ServerGrab(const CountingWindow& window)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_window(window)
    {
        xcb_grab_server(m_connection);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_watch = std::thread([this] { watch(); });
    }

    ~ServerGrab()
    {
        release();
        m_watch.join();
        xcb_disconnect(m_connection);
    }

    bool valid() const { return !xcb_connection_has_error(m_connection); }
    // Whether the window sat in a paint, waiting on the grabbed server, until the grab was let go.
    bool windowWaitedInAPaint() const { return m_windowWaited; }

    void release()
    {
        std::lock_guard lock(m_mutex);
        if (m_released)
            return;
        m_released = true;
        xcb_ungrab_server(m_connection);
        xcb_flush(m_connection);
        m_changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_released) {
            if (m_window.handlingPaintRequest) {
                // A paint needs a few milliseconds of the main thread; one still going a while
                // later waits for the server, which answers nothing until the grab ends.
                if (!m_changed.wait_for(lock, std::chrono::seconds(2), [this] { return m_released; })
                    && m_window.handlingPaintRequest) {
                    m_windowWaited = true;
                    lock.unlock();
                    release();
                    return;
                }
                continue;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

    xcb_connection_t* m_connection;
    const CountingWindow& m_window;
    std::thread m_watch;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::atomic<bool> m_windowWaited{false};
};

TEST(FramePacer, RealWindowAPaintAskedForBeforeTheServerTookTheLastFrameWaitsWithoutBlockingAndIsDrawnAfter)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    ASSERT_TRUE(FramePacer::install());
    FramePacer* pacer = FramePacer::instance();

    CountingWindow window;
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    const auto settled = [&] { return window.paints > 0 && !pacer->isFrameInFlight(handle); };
    ASSERT_TRUE(QTest::qWaitFor(settled));

    // The last frame the server was given is a corner, and the next one does not touch it: Qt
    // draws that one without a round trip of its own, so it goes out while the server is grabbed.
    window.update(QRect(0, 0, 10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && window.paints >= 2; }));
    const int before = window.paints;
    const int heldBefore = pacer->heldPaints();
    {
        ServerGrab grab(window);
        ASSERT_TRUE(grab.valid());
        window.update(QRect(100, 0, 100, 120));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.paints == before + 1; }));
        EXPECT_TRUE(pacer->isFrameInFlight(handle)) << "the server has not taken the frame";

        // Drawing the same part again means writing where the server may still be reading.
        window.update(QRect(100, 0, 100, 120));
        QTest::qWait(300);
        EXPECT_FALSE(grab.windowWaitedInAPaint()) << "the main thread waited on the X server";
        EXPECT_EQ(window.paints, before + 1) << "drawn before the server took the last frame";
        EXPECT_EQ(pacer->heldPaints(), heldBefore + 1);

        // Once the server has taken the frame, the held paint is drawn, and nothing more is held.
        grab.release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.paints == before + 2; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pacer->isFrameInFlight(handle); }));
    }
}

} // namespace
