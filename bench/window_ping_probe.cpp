// An outside probe of a program's main thread: every 10 ms it sends the program's window the
// window manager's ping (_NET_WM_PING), which Qt answers from its main thread's event handling,
// and times each round trip. A main thread busy for 80 ms answers the ping sent at its start 80 ms
// late, whatever its own step log says; the X server and this probe add well under a millisecond.
//
//     window_ping_probe WINDOW_ID        (DISPLAY names the X server)
//
// Prints one line per answered ping, "ping <sent, monotonic ms> <round trip ms>", until it gets
// SIGTERM or SIGINT or the window goes; a ping still unanswered when the next is due is sent
// anyway (each carries its own serial), so a long stall shows as one long round trip.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

namespace {

volatile std::sig_atomic_t stopping = 0;

void stop(int)
{
    stopping = 1;
}

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

bool windowGone = false;

int onError(Display*, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        windowGone = true;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW_ID\n", argv[0]);
        return 2;
    }
    const Window window = Window(std::strtoul(argv[1], nullptr, 0));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_ping_probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(onError);
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    const Window root = DefaultRootWindow(display);
    // The answer is sent to the root window for whoever listens to its changes or redirects its
    // children's (a window manager; Qt versions differ in which): listening redirects nothing.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

    std::map<unsigned long, double> sent;
    unsigned long serial = 1;
    double nextPing = nowMs();
    while (!stopping && !windowGone) {
        const double now = nowMs();
        if (now >= nextPing) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(ping);
            // The timestamp slot carries the serial back.
            event.xclient.data.l[1] = long(serial);
            event.xclient.data.l[2] = long(window);
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            sent[serial++] = now;
            nextPing = now + 10.0;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || Atom(event.xclient.data.l[0]) != ping)
                continue;
            const auto found = sent.find((unsigned long)event.xclient.data.l[1]);
            if (found == sent.end())
                continue;
            std::printf("ping %.3f %.3f\n", found->second, nowMs() - found->second);
            sent.erase(found);
        }
        std::fflush(stdout);
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        const int wait = int(nextPing - nowMs());
        poll(&fd, 1, wait > 0 ? wait : 0);
    }
    XCloseDisplay(display);
    return 0;
}
