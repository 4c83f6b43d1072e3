#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>

class QWidget;
class QWindow;
struct xcb_connection_t;

// Keeps a window's paint from waiting on the X server. A window's pixels go to the server
// through memory both share, and before Qt draws into that memory again it waits, in a round
// trip, until the server has copied the last frame out of it: right after the window's first
// frame, and on a loaded machine, that wait held the main thread 25-300 ms. The pacer asks the
// server to answer once it has taken a frame, without waiting for the answer, and holds the
// window's next paint until the answer comes: the main thread goes on with other work meanwhile,
// and the paint, when it comes, finds the server idle. Expose events (the server asking for
// pixels) are never held, and a held paint is never dropped.
class FramePacer final : public QObject, public QAbstractNativeEventFilter {
public:
    // Paces every window of the application; false, with nothing done, where the windows are
    // not drawn by an X server (the offscreen and Wayland platforms).
    static bool install();
    static FramePacer* instance();

    ~FramePacer() override;

    // Whether a frame of `window` went to the server that the server has not yet answered for.
    bool isFrameInFlight(const QWindow* window) const;
    // Paints held so far (for tests and benchmarks).
    int heldPaints() const { return m_heldPaints; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Frames {
        QPointer<QWindow> window;
        QPointer<QWidget> heldWidget; // whose paint is held, to be asked for again
        bool unfenced = false;        // a frame went out since the last fence was sent
        std::uint32_t fence = 0;      // the fence the server has not answered yet, or 0
        qint64 fenceSentMs = 0;
    };

    FramePacer(xcb_connection_t* connection, std::uint32_t fenceWindow, std::uint32_t fenceAtom);

    Frames& framesOf(QWindow* window);
    void scheduleFences();
    void sendFences();
    void sendFence(Frames& frames);
    void fenceAnswered(std::uint32_t fence);
    void releaseStale();

    xcb_connection_t* m_connection;
    std::uint32_t m_fenceWindow;
    std::uint32_t m_fenceAtom;
    std::uint32_t m_lastFence = 0;
    bool m_fencesScheduled = false;
    int m_heldPaints = 0;
    QElapsedTimer m_clock;
    QTimer m_staleTimer;
    QHash<const QWindow*, Frames> m_frames;
};
