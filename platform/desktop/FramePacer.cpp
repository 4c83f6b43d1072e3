#include "desktop/FramePacer.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

FramePacer* g_pacer = nullptr;

constexpr char kFenceAtomName[] = "_ZELVADO_FRAME_FENCE";
// A fence answers within a frame or two, or a few hundred milliseconds on a loaded machine. One
// that never comes (it cannot be lost, but a server may misbehave) must not hold paints for good.
constexpr int kStaleFenceMs = 1000;

} // namespace

bool FramePacer::install()
{
    if (g_pacer)
        return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return false;
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(kFenceAtomName)), kFenceAtomName);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!atom)
        return false;
    const std::uint32_t fenceAtom = atom->atom;
    std::free(atom);
    // The fences are sent to a window of the program's own that lives as long as it: an event
    // sent to no client in particular goes to the window's maker, and a document window may be
    // gone by the time the server reaches its fence.
    const std::uint32_t fenceWindow = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, fenceWindow, screens.data->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_flush(connection);
    g_pacer = new FramePacer(connection, fenceWindow, fenceAtom);
    return true;
}

FramePacer* FramePacer::instance()
{
    return g_pacer;
}

FramePacer::FramePacer(xcb_connection_t* connection, std::uint32_t fenceWindow, std::uint32_t fenceAtom)
    : QObject(qApp)
    , m_connection(connection)
    , m_fenceWindow(fenceWindow)
    , m_fenceAtom(fenceAtom)
{
    qApp->installEventFilter(this);
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->installNativeEventFilter(this);
    m_clock.start();
    m_staleTimer.setSingleShot(true);
    connect(&m_staleTimer, &QTimer::timeout, this, &FramePacer::releaseStale);
}

FramePacer::~FramePacer()
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
    if (g_pacer == this)
        g_pacer = nullptr;
}

bool FramePacer::isFrameInFlight(const QWindow* window) const
{
    const auto it = m_frames.constFind(window);
    return it != m_frames.cend() && (it->fence != 0 || it->unfenced);
}

FramePacer::Frames& FramePacer::framesOf(QWindow* window)
{
    auto it = m_frames.find(window);
    if (it == m_frames.end()) {
        it = m_frames.insert(window, Frames{});
        it->window = window;
        connect(window, &QObject::destroyed, this, [this, window] { m_frames.remove(window); });
    }
    return *it;
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::UpdateRequest && type != QEvent::Expose)
        return false;
    if (watched->isWindowType()) {
        // The server asking for pixels, or a paint asked of the window itself: drawn at once.
        Frames& frames = framesOf(static_cast<QWindow*>(watched));
        frames.unfenced = true;
        scheduleFences();
        return false;
    }
    if (type != QEvent::UpdateRequest || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWindow* window = widget->isWindow() ? widget->windowHandle() : nullptr;
    if (!window)
        return false;
    Frames& frames = framesOf(window);
    // A frame that went out since the last fence (its fence not sent yet) is fenced now.
    if (frames.unfenced)
        sendFence(frames);
    if (frames.fence != 0) {
        // Asked again when the server has answered; the widget's own bookkeeping still counts
        // this request as sent, so it asks for no other meanwhile.
        frames.heldWidget = widget;
        ++m_heldPaints;
        if (!m_staleTimer.isActive())
            m_staleTimer.start(kStaleFenceMs);
        return true;
    }
    frames.unfenced = true;
    scheduleFences();
    return false;
}

void FramePacer::scheduleFences()
{
    if (m_fencesScheduled)
        return;
    m_fencesScheduled = true;
    // After the paint that is being let through has gone to the server.
    QMetaObject::invokeMethod(this, &FramePacer::sendFences, Qt::QueuedConnection);
}

void FramePacer::sendFences()
{
    m_fencesScheduled = false;
    for (Frames& frames : m_frames) {
        if (frames.unfenced)
            sendFence(frames);
    }
}

void FramePacer::sendFence(Frames& frames)
{
    frames.unfenced = false;
    if (++m_lastFence == 0)
        ++m_lastFence;
    frames.fence = m_lastFence;
    frames.fenceSentMs = m_clock.elapsed();
    // The server answers requests in order: once it sends this event back, it has taken every
    // frame put before it.
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = m_fenceWindow;
    message.type = m_fenceAtom;
    message.data.data32[0] = frames.fence;
    xcb_send_event(m_connection, 0, m_fenceWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection);
}

bool FramePacer::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->window != m_fenceWindow || client->type != m_fenceAtom)
        return false;
    fenceAnswered(client->data.data32[0]);
    return true;
}

void FramePacer::fenceAnswered(std::uint32_t fence)
{
    for (Frames& frames : m_frames) {
        if (frames.fence != fence)
            continue;
        frames.fence = 0;
        if (QWidget* widget = frames.heldWidget.data()) {
            frames.heldWidget.clear();
            QCoreApplication::postEvent(widget, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
        return;
    }
}

void FramePacer::releaseStale()
{
    qint64 nextDueMs = -1;
    for (Frames& frames : m_frames) {
        if (frames.fence == 0 || !frames.heldWidget)
            continue;
        const qint64 dueMs = frames.fenceSentMs + kStaleFenceMs;
        if (dueMs <= m_clock.elapsed())
            fenceAnswered(frames.fence);
        else if (nextDueMs < 0 || dueMs < nextDueMs)
            nextDueMs = dueMs;
    }
    if (nextDueMs >= 0)
        m_staleTimer.start(int(std::max<qint64>(1, nextDueMs - m_clock.elapsed())));
}
