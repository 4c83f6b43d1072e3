#!/usr/bin/env python3
"""Windows on a small screen at double scale (QT_SCALE_FACTOR=2 on the harness's 1600 × 1000
screen, 800 × 500 points), under a window manager: the first window, a window torn off by a tab
dropped near the screen's corner and windows restored from the last run (one of them stored at
full size at scale 1) each lie wholly on the screen, frame included, with the search field
inside them; and a window left partly past the screen's corner comes back in the corner with
its whole frame on the screen."""

import os
import re
import subprocess
import threading
import time

import handmade_pdfs
import zvharness as zv

DOUBLE = {"QT_SCALE_FACTOR": "2"}


def _frames_outside(session):
    """The program's windows that reach past the screen, as "title (x, y, w, h)"."""
    width, height = session.screen_size()
    return ["%s %s" % (title, frame) for title, frame in sorted(session.program_window_frames().items())
            if frame[0] < 0 or frame[1] < 0 or frame[0] + frame[2] > width or frame[1] + frame[3] > height]


def _assert_every_window_on_screen(session, titles, what):
    session.wait_until(lambda: sorted(session.program_window_frames()) == sorted(titles),
                       lambda: "%s: windows %s, expected %s" % (what, sorted(session.program_window_frames()),
                                                               sorted(titles)))
    # The window manager frames and places a window just after it appears.
    session.wait_until(lambda: not _frames_outside(session),
                       lambda: "%s: off the screen: %s" % (what, _frames_outside(session)))
    for frame in session.find_all(role="frame"):
        fx, fy, fw, fh = session.extents(frame)
        field = session.find("Search", "text", root=frame)
        if field is None:
            continue
        x, y, w, h = session.extents(field)
        if x < fx or y < fy or x + w > fx + fw or y + h > fy + fh:
            zv.fail("%s: the search field %s lies outside its window %s" % (what, (x, y, w, h), (fx, fy, fw, fh)))


def _quit(session):
    # By its key: at double scale the menus are not where the accessibility bus says, in points.
    session.key("ctrl+q")
    if session.wait_exit() != 0:
        zv.fail("the program did not end cleanly")


@zv.with_window_manager
def journey_windows_fit_a_small_screen_at_double_scale(session):
    first = handmade_pdfs.write(os.path.join(session.home, "first.pdf"), ["First file"])
    second = handmade_pdfs.write(os.path.join(session.home, "second.pdf"), ["Second file"])
    width, height = session.screen_size()

    # The first window of a fresh home: its default size is larger than the screen.
    session.start(first, second, environment=DOUBLE)
    session.wait_for("second", "page tab")
    _assert_every_window_on_screen(session, ["second"], "the first window")
    session.screenshot(session.journey + "-first")

    # A tab let go near the screen's bottom-right corner opens a window that still fits.
    tab = session.wait_for("second", "page tab")
    # The accessibility bus gives places in points: twice as many device pixels for the pointer.
    x, y, w, h = [2 * n for n in session.extents(tab)]
    session.drag_screen(x + w // 3, y + h // 2, width - 60, height - 60, steps=16)
    _assert_every_window_on_screen(session, ["first", "second"], "the torn-off window")
    session.screenshot(session.journey + "-torn-off")
    _quit(session)

    # At scale 1 one window is made as large as the screen; the next run at scale 2 restores it
    # twice as large in device pixels.
    session.start(environment={})
    _assert_every_window_on_screen(session, ["first", "second"], "the windows restored at scale 1")
    big = session.windows_named("first")
    if not big:
        zv.fail("missing: the window 'first'")
    session.xdotool("windowmove", "--sync", big[0], 0, 0)
    session.xdotool("windowsize", "--sync", big[0], width - 4, height - 30)
    session.wait_until(lambda: session.program_window_frames()["first"][2] >= width - 4,
                       lambda: "the window did not grow: %s" % session.program_window_frames())
    _quit(session)

    session.start(environment=DOUBLE)
    _assert_every_window_on_screen(session, ["first", "second"], "the windows restored at scale 2")
    session.screenshot(session.journey + "-restored")
    _quit(session)


def _frame_of(session, window):
    """Where the X window and the frame around it are, or None once it is gone."""
    info = subprocess.run(["xwininfo", "-id", str(window)], env=session.env, capture_output=True, text=True).stdout
    extents = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], env=session.env,
                             capture_output=True, text=True).stdout
    numbers = re.findall(r"(?:Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)
    found = re.findall(r"-?\d+", extents.split("=", 1)[1]) if "=" in extents else []
    if len(numbers) != 4 or len(found) != 4:
        return None
    x, y, w, h = [int(n) for n in numbers]
    left, right, top, bottom = [int(n) for n in found]
    return (x - left, y - top, w + left + right, h + top + bottom)


class _FrameWatch(threading.Thread):
    """Every frame the window titled `title` shows with, from the moment it is framed, while the
    journey goes on: a window put right only after it shows has been seen where it was first."""

    def __init__(self, session, title):
        super().__init__(daemon=True)
        self.session, self.title, self.frames, self.done = session, title, [], False

    def run(self):
        while not self.done:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % self.title],
                                   env=self.session.env, capture_output=True, text=True).stdout.split()
            frame = _frame_of(self.session, found[0]) if found else None
            if frame and (not self.frames or self.frames[-1] != frame):
                self.frames.append(frame)

    def stop(self):
        self.done = True
        self.join()


@zv.with_window_manager
def journey_window_restored_at_the_screens_corner_keeps_its_frame_on_screen(session):
    # Openbox frames a window with a title bar above it and thin borders on the other sides: a
    # window put back by the size of its inside alone would hang its frame past the edges.
    path = handmade_pdfs.write(os.path.join(session.home, "corner.pdf"), ["Corner file"])
    width, height = session.screen_size()
    session.start(path)
    session.wait_for("corner", "page tab")
    window = session.wait_until(lambda: session.windows_named("corner"), "the window did not show")[0]
    session.xdotool("windowsize", "--sync", window, 900, 600)
    # Partly past the bottom-right corner, as a window dragged there is.
    session.xdotool("windowmove", "--sync", window, width - 880, height - 570)
    session.wait_until(lambda: session.program_window_frames()["corner"][0] + 900 > width,
                       lambda: "the window did not move past the edge: %s" % session.program_window_frames())
    _quit(session)

    watch = _FrameWatch(session, "corner")
    watch.start()
    session.start(environment={})
    session.wait_for("corner", "page tab")
    _assert_every_window_on_screen(session, ["corner"], "the window restored at the corner")
    time.sleep(1.5)
    watch.stop()
    # On the screen from the first moment it showed, and settled there, in the corner.
    outside = [f for f in watch.frames if f[0] < 0 or f[1] < 0 or f[0] + f[2] > width or f[1] + f[3] > height]
    if outside:
        zv.fail("the restored window's frame reached past the %d x %d screen: %s (every frame seen: %s)"
                % (width, height, outside, watch.frames))
    x, y, w, h = session.program_window_frames()["corner"]
    if x + w < width - 8 or y + h < height - 8:
        zv.fail("the restored window left the corner: frame %s on a %d x %d screen" % ((x, y, w, h), width, height))
    session.screenshot(session.journey + "-restored")
    _quit(session)


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
