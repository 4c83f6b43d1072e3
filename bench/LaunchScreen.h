// The screen of an X server as the launch benchmark watches it: read through shared memory
// (MIT-SHM) and kept as the darkest and the lightest pixel of each 4x4 block, with the tests
// that find a page's ink in it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
// The screen is kept as the darkest pixel of each 4x4 block: thin text strokes survive.
constexpr int kBlock = 4;
constexpr int kCols = kScreenWidth / kBlock;
constexpr int kRows = kScreenHeight / kBlock;

struct Frame {
    double ms = 0;
    std::vector<uint8_t> darkest; // per block
    std::vector<uint8_t> lightest;
};

// Reads the screen through shared memory (MIT-SHM): a copy of the whole screen costs a few
// milliseconds, so the poll sees a change within about 5 ms without starving the programs.
class ScreenReader {
public:
    explicit ScreenReader(Display* display)
        : m_display(display)
        , m_root(DefaultRootWindow(display))
    {
        const int screen = DefaultScreen(display);
        m_image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                  nullptr, &m_shm, kScreenWidth, kScreenHeight);
        m_shm.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * m_image->height, IPC_CREAT | 0600);
        m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        XShmAttach(display, &m_shm);
        XSync(display, False);
        shmctl(m_shm.shmid, IPC_RMID, nullptr); // gone once both sides detach
    }
    ~ScreenReader()
    {
        XShmDetach(m_display, &m_shm);
        XDestroyImage(m_image);
        shmdt(m_shm.shmaddr);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    Frame grab(double ms) const
    {
        Frame frame;
        frame.ms = ms;
        frame.darkest.assign(size_t(kCols) * kRows, 255);
        frame.lightest.assign(size_t(kCols) * kRows, 0);
        if (!XShmGetImage(m_display, m_root, m_image, 0, 0, AllPlanes))
            return frame;
        for (int y = 0; y < kScreenHeight; ++y) {
            const auto* line = reinterpret_cast<const uint32_t*>(m_image->data + size_t(y) * m_image->bytes_per_line);
            uint8_t* dark = frame.darkest.data() + size_t(y / kBlock) * kCols;
            uint8_t* light = frame.lightest.data() + size_t(y / kBlock) * kCols;
            for (int x = 0; x < kScreenWidth; ++x) {
                const uint32_t p = line[x];
                const uint8_t lum = uint8_t((((p >> 16) & 255) * 30 + ((p >> 8) & 255) * 59 + (p & 255) * 11) / 100);
                uint8_t& d = dark[x / kBlock];
                uint8_t& l = light[x / kBlock];
                d = std::min(d, lum);
                l = std::max(l, lum);
            }
        }
        return frame;
    }

    // The largest mapped top-level window (no window manager: the programs' windows are the
    // root's children).
    Window largestWindow() const
    {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window best = 0;
        long bestArea = 0;
        if (XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable
                    && long(a.width) * a.height > bestArea) {
                    bestArea = long(a.width) * a.height;
                    best = children[i];
                }
            }
            XFree(children);
        }
        return best;
    }

private:
    Display* m_display;
    Window m_root;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm{};
};

inline bool sameBlocks(const Frame& a, const Frame& b)
{
    return a.darkest == b.darkest && a.lightest == b.lightest;
}

// Blocks of a page's ink in the final picture: a dark detail on a white ground within the
// block. Pages are white; the program's own bars and lists sit on grey grounds, so their labels
// do not count (only the page is waited for).
inline std::vector<size_t> inkBlocks(const Frame& final)
{
    std::vector<size_t> ink;
    for (size_t i = 0; i < final.darkest.size(); ++i)
        if (final.darkest[i] < 110 && final.lightest[i] >= 250)
            ink.push_back(i);
    return ink;
}

// The share of the final picture's ink the frame shows alike: the same dark detail on a white
// ground (the bare screen is black, which alone would pass for dark text).
inline double inkShown(const Frame& frame, const Frame& final, const std::vector<size_t>& ink)
{
    if (ink.empty())
        return 0;
    size_t alike = 0;
    for (size_t i : ink)
        alike += frame.lightest[i] >= 250 && std::abs(int(frame.darkest[i]) - int(final.darkest[i])) <= 40 ? 1 : 0;
    return double(alike) / double(ink.size());
}
