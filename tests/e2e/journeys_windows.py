#!/usr/bin/env python3
"""Tabs and windows under a window manager: a tab dragged out of the strip opens in a window of
its own and dragged onto another window's strip joins it; the Window menu does the same from the
keyboard; tabs of short file names are wide enough that a click on one selects it."""

import os

import handmade_pdfs
import zvharness as zv


def _frames(session):
    return sorted(f.name for f in session.find_all(role="frame"))


def _wait_frames(session, names):
    session.wait_until(lambda: _frames(session) == sorted(names),
                       lambda: "windows %s, expected %s" % (_frames(session), sorted(names)))


def _tabs(session, frame):
    return [t.name for t in session.find_all(role="page tab", root=frame)]


def _frame_named(session, name):
    for frame in session.find_all(role="frame"):
        if frame.name == name:
            return frame
    zv.fail("missing: frame '%s'" % name)


def _drag_tab(session, tab, x1, y1):
    """Presses on the tab's title and drags it, in small steps as a hand does, to (x1, y1)."""
    x, y, w, h = session.extents(tab)
    session.drag_screen(x + w // 3, y + h // 2, x1, y1, steps=16)


def journey_tab_dragged_out_and_back(session):
    session.start_window_manager()
    first = handmade_pdfs.write(os.path.join(session.home, "first.pdf"), ["First file"])
    second = handmade_pdfs.write(os.path.join(session.home, "second.pdf"), ["Second file"])
    signatures = [zv.file_signature(first), zv.file_signature(second)]
    session.start(first, second)
    session.wait_for("second", "page tab")
    _wait_frames(session, ["second"])

    # Out of the strip and let go over the pages: the tab opens in a window of its own.
    frame = session.frame()
    fx, fy, fw, fh = session.extents(frame)
    tab = session.wait_for("second", "page tab")
    _drag_tab(session, tab, fx + fw // 2, fy + fh // 2)
    _wait_frames(session, ["first", "second"])
    if _tabs(session, _frame_named(session, "first")) != ["first"]:
        zv.fail("the first window's tabs are %s" % _tabs(session, _frame_named(session, "first")))
    if _tabs(session, _frame_named(session, "second")) != ["second"]:
        zv.fail("the new window's tabs are %s" % _tabs(session, _frame_named(session, "second")))
    # The document came along: its page is shown in the new window.
    if not session.find_all("Document view", root=_frame_named(session, "second")):
        zv.fail("the new window shows no document view")
    session.screenshot("tab_dragged_out_and_back-two-windows")

    # Side by side, then the lone tab dragged onto the first window's strip joins it there.
    first_window = session.windows_named("first")
    second_window = session.windows_named("second")
    if not first_window or not second_window:
        zv.fail("windows on screen: first %s, second %s" % (first_window, second_window))
    session.xdotool("windowsize", first_window[0], 760, 700)
    session.xdotool("windowmove", "--sync", first_window[0], 0, 0)
    session.xdotool("windowsize", second_window[0], 760, 700)
    session.xdotool("windowmove", "--sync", second_window[0], 820, 100)
    session.wait_until(lambda: session.extents(_frame_named(session, "second"))[0] >= 800,
                       "the second window did not move")
    first_tab = session.wait_for("first", "page tab")
    tx, ty, tw, th = session.extents(first_tab)
    _drag_tab(session, session.wait_for("second", "page tab"), tx + tw + 60, ty + th // 2)
    _wait_frames(session, ["second"])
    tabs = _tabs(session, session.frame())
    if tabs != ["first", "second"]:
        zv.fail("tabs %s after the drop, expected ['first', 'second']" % tabs)

    # The keyboard's way: Window › Move Tab to New Window.
    session.menu("Window", "Move Tab to New Window")
    _wait_frames(session, ["first", "second"])

    if [zv.file_signature(first), zv.file_signature(second)] != signatures:
        zv.fail("moving tabs changed a file")


def journey_short_named_tabs_select_on_a_click(session):
    session.start_window_manager()
    a = handmade_pdfs.write(os.path.join(session.home, "a.pdf"), ["Page of a"])
    b = handmade_pdfs.write(os.path.join(session.home, "b.pdf"), ["Page of b"])
    signatures = [zv.file_signature(a), zv.file_signature(b)]
    session.start(a, b)
    session.wait_for("b", "page tab")
    session.wait_until(lambda: session.window_title() == "b", "window title is '%s'" % session.window_title())

    tab = session.wait_for("a", "page tab")
    x, y, w, h = session.extents(tab)
    if w < 100:
        zv.fail("the tab is %d px wide" % w)
    # Its close button is at its end, clear of the title.
    for button in session.find_all(role="push button"):
        bx, by, bw, bh = session.extents(button)
        if x <= bx and bx + bw <= x + w and y <= by and by + bh <= y + h:
            if bx - x < w * 2 // 3:
                zv.fail("the close button starts %d px into a tab %d px wide" % (bx - x, w))

    # A click in the middle of the tab selects it and closes nothing.
    session.click(tab)
    session.wait_until(lambda: session.window_title() == "a", "window title is '%s'" % session.window_title())
    tabs = [t.name for t in session.find_all(role="page tab")]
    if tabs != ["a", "b"]:
        zv.fail("tabs %s after the click, expected ['a', 'b']" % tabs)
    if [zv.file_signature(a), zv.file_signature(b)] != signatures:
        zv.fail("a click on a tab changed a file")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
