// What the clipboard offers is asked once after each change of the clipboard, whether this
// program or another one made it.

#include "desktop/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Each change follows a query, so an answer kept from the previous content would fail the next
// expectation: first text, then only the private type, then nothing.
TEST(ClipboardFormatsTest, WhatThisProgramPutsOnTheClipboardIsOfferedAtOnce)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("words"));
    EXPECT_TRUE(ClipboardFormats::offersText());

    // The clipboard takes ownership of the data in setMimeData, so it must not be deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-zelvado-test"), "x");
    clipboard->setMimeData(data);
    EXPECT_TRUE(ClipboardFormats::offers(QStringLiteral("application/x-zelvado-test")));
    EXPECT_FALSE(ClipboardFormats::offersText());

    clipboard->clear();
    EXPECT_FALSE(ClipboardFormats::offers(QStringLiteral("application/x-zelvado-test")));
}

// Another X client that owns the clipboard, offering UTF-8 text, and counts how often it is
// asked what it offers.
class OtherProgramsCopy {
public:
    // The atoms and the ownership are settled before the thread starts, so answer() can read
    // m_targets and m_text without a lock.
    OtherProgramsCopy()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // A selection is owned by a window, so one is made but never mapped.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_text = atom("UTF8_STRING");
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
        // xcb keeps requests in a buffer, and polling for events does not send them. Without the
        // flush the ownership request could stay unsent.
        xcb_flush(m_connection);
        m_answering = std::thread([this] { answer(); });
    }
    // The thread uses the connection until it ends, so the join comes before the disconnect.
    // Closing the connection also destroys the window, and with it the ownership of the clipboard.
    ~OtherProgramsCopy()
    {
        m_stop = true;
        m_answering.join();
        xcb_disconnect(m_connection);
    }
    int timesAsked() const { return m_asked; }

private:
    xcb_atom_t atom(const char* name)
    {
        // Waits for the server's reply. The 0 is only_if_exists, so an unknown name is created
        // rather than refused. The reply belongs to the caller and is freed, and no reply gives
        // XCB_ATOM_NONE.
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // Runs on m_answering. It polls instead of blocking for an event, so that m_stop is noticed
    // within a few milliseconds even when no one asks anything.
    void answer()
    {
        while (!m_stop) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            // The top bit only marks an event sent by another client, so it is masked off before
            // the type is compared.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                // A notification without a property tells the requestor that its target was
                // refused. That is the answer to all targets but TARGETS, even to the text itself.
                xcb_atom_t property = XCB_ATOM_NONE;
                if (request->target == m_targets) {
                    // Counted before the answer goes out, so whoever has received the list already
                    // finds its request in timesAsked().
                    ++m_asked;
                    const xcb_atom_t offered[] = {m_targets, m_text};
                    property = request->property;
                    // The list must be in the requestor's property before the notification is
                    // sent, because the requestor reads it on being notified.
                    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                        XCB_ATOM_ATOM, 32, 2, offered);
                }
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = property;
                xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                xcb_flush(m_connection);
            }
            std::free(event);
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0, m_targets = 0, m_text = 0;
    // Written by one thread and read by the other, as is m_asked, hence atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_asked{0};
    std::thread m_answering;
};

// Another client that grabs the X server, which then answers no one else, until it is told to
// let go or two seconds have passed.
class ServerGrab {
public:
    ServerGrab()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        xcb_grab_server(m_connection);
        // Grabbing has no reply of its own. Requests of one connection are handled in order, so
        // the reply to this unrelated one shows that the grab is in force before the constructor
        // returns.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_holding = std::thread([this] {
            std::unique_lock lock(m_mutex);
            // The condition is tested before waiting too, so a letGo() that comes before this
            // thread gets here is not missed.
            m_told.wait_for(lock, std::chrono::seconds(2), [this] { return m_letGo; });
            // Still false after the wait means that the two seconds ran out.
            m_wentByItself = !m_letGo;
            xcb_ungrab_server(m_connection);
            xcb_flush(m_connection);
        });
    }
    ~ServerGrab() { letGo(); xcb_disconnect(m_connection); }

    // Whether the grab had already ended by itself.
    bool letGo()
    {
        {
            // The lock is released before the join, since the thread needs the mutex to leave its
            // wait and would otherwise never end. Once joined, a later call, such as the
            // destructor's, returns the same result.
            std::lock_guard lock(m_mutex);
            if (!m_holding.joinable())
                return m_wentByItself;
            m_letGo = true;
        }
        m_told.notify_one();
        m_holding.join();
        return m_wentByItself;
    }

private:
    xcb_connection_t* m_connection;
    std::mutex m_mutex;
    std::condition_variable m_told;
    bool m_letGo = false;
    bool m_wentByItself = false;
    std::thread m_holding;
};

TEST(ClipboardFormatsTest, RealWindowAnotherProgramsCopyIsSeenAndAskedAboutOnce)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-zelvado-test"), "x");
    QGuiApplication::clipboard()->setMimeData(data);
    // Asks while this program still owns the clipboard, so that there is an earlier answer for the
    // other program's copy to replace.
    ASSERT_FALSE(ClipboardFormats::offersText());

    OtherProgramsCopy copy;
    // News of the new owner arrives through the event loop, which runs between the attempts.
    QTRY_VERIFY_WITH_TIMEOUT(ClipboardFormats::offersText(), 5000);
    EXPECT_FALSE(ClipboardFormats::offers(QStringLiteral("application/x-zelvado-test")));
    // One request has served the repeated attempts above and the question about the other format.
    EXPECT_EQ(copy.timesAsked(), 1);

    // Asked again with the clipboard unchanged, the answer comes without the X server.
    ServerGrab grab;
    // An answer that needed the server would wait until the grab ends after two seconds, and
    // letGo() would then return true. An answer already held returns at once, and letGo() returns
    // false.
    EXPECT_TRUE(ClipboardFormats::offersText());
    EXPECT_FALSE(grab.letGo()) << "the clipboard was asked again";
}

} // namespace
