#!/usr/bin/env python3
"""Switching themes: the scroll bars of the page view, the sidebar's thumbnails and the pages
editor's grid turn dark with the night theme and light again with a light one, read from the
screen."""

import re
import subprocess

import journeys_pages as pages
import zvharness as zv

# Mean grey levels (0-255) a scroll bar is read as, knob, groove and arrows together.
DARK_AT_MOST = 110
LIGHT_AT_LEAST = 180


def _page_view_bar(session):
    """Where the page view's vertical scroll bar is on the screen."""
    view = session.pdf_view()
    found = session.wait_until(lambda: [bar for bar in session.find_all(role="scroll bar", root=view)
                                        if session.extents(bar)[3] > 3 * session.extents(bar)[2] > 0],
                               "missing: a vertical scroll bar in the page view")
    return session.extents(max(found, key=lambda bar: session.extents(bar)[3]))


def _bars(session, roots):
    """Where each root's vertical scroll bar is on the screen. The page view shows its bars to
    assistive technology; a list or grid shows only its rows, so its bar is read as the strip
    of a bar's width along its right edge."""
    width = session.bar_width
    areas = {}
    for name, root in roots.items():
        if root is None:
            areas[name] = _page_view_bar(session)
        else:
            x, y, w, h = session.extents(root)
            areas[name] = (x + w - width, y, width, h)
    return areas


def _assert_bars(session, roots, theme, dark):
    def wrong():
        greys = {name: round(session.mean_grey(area)) for name, area in _bars(session, roots).items()}
        off = {name: grey for name, grey in greys.items()
               if (grey > DARK_AT_MOST if dark else grey < LIGHT_AT_LEAST)}
        return "%s theme: scroll bars read as %s (mean grey), expected %s" % (
            theme, off, "at most %d" % DARK_AT_MOST if dark else "at least %d" % LIGHT_AT_LEAST) if off else None
    session.wait_until(lambda: not wrong(), wrong)


def _switch(session, theme, roots, dark):
    session.menu("View", "Theme", theme)
    _assert_bars(session, roots, theme, dark)
    session.screenshot("%s-%s" % (session.journey, theme.lower()))


def journey_scroll_bars_follow_the_theme(session):
    path = session.copy_in(zv.repository_corpus_path("R-exts.pdf"))
    session.start(path)
    session.menu("View", "Sidebar", "Thumbnails")
    session.bar_width = _page_view_bar(session)[2]
    roots = {"page view": None, "thumbnails": session.wait_for("Page thumbnails", "tree")}
    _assert_bars(session, roots, "Blue", dark=False)
    _switch(session, "Night", roots, dark=True)
    _switch(session, "Blue", roots, dark=False)

    # The pages editor made while the night theme is on, and switched back while it shows.
    _switch(session, "Night", roots, dark=True)
    grid = {"pages editor": pages.open_pages_editor(session)}
    _assert_bars(session, grid, "Night", dark=True)
    _switch(session, "Blue", grid, dark=False)
    _switch(session, "Night", grid, dark=True)


def _shown_windows(session):
    """The program's windows on the screen, by X id: menus are windows of their own, which
    assistive technology does not reach."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "zelvado"],
                           env=session.env, capture_output=True, text=True).stdout.split()
    return set(found)


def _geometry(session, window):
    info = subprocess.run(["xwininfo", "-id", window], env=session.env, capture_output=True, text=True).stdout
    return tuple(int(re.search(r"%s:\s+(-?\d+)" % key, info).group(1))
                 for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def _assert_menu(session, opened_by, open_menu, dark):
    """Opens a menu and reads it from the screen, away from its first item (which the pointer may
    light): dark or light like the window."""
    before = _shown_windows(session)
    open_menu()
    opened = session.wait_until(lambda: _shown_windows(session) - before, "%s opened no menu" % opened_by)
    x, y, w, h = _geometry(session, opened.pop())
    grey = session.mean_grey((x + w // 2, y + h // 3, w // 2 - 6, h // 2))
    if (grey > DARK_AT_MOST) if dark else (grey < LIGHT_AT_LEAST):
        zv.fail("the menu of %s reads as grey %d in the %s theme" % (opened_by, grey, "night" if dark else "light"))
    session.screenshot("%s-%s-%s" % (session.journey, opened_by.replace(" ", "-"), "night" if dark else "light"))
    session.key("Escape")
    session.wait_until(lambda: _shown_windows(session) <= before, "Escape did not close the menu of %s" % opened_by)


def journey_every_menu_of_the_window_follows_the_theme(session):
    # The manual has a table of contents; an annotation and a bookmark are added for the lists.
    path = session.copy_in(zv.repository_corpus_path("R-exts.pdf"))
    session.start(path)
    session.wait_for("R-exts", "page tab")
    session.menu("Go", "Add Bookmark")
    session.menu("Tools", "Square")
    session.drag(300, 300, 400, 380, session.settled_page_frame())
    session.menu("Tools", "Select")

    for theme, dark in (("Night", True), ("Blue", False)):
        session.menu("View", "Theme", theme)
        page_point = session.settled_page_frame().to_screen(300, 500)
        _assert_menu(session, "the page", lambda: session.click_at(*page_point, button=3), dark)

        # A right click on a list's rows, near its top: the page's group row or the square's, the
        # bookmark's.
        session.menu("View", "Sidebar", "Annotations")
        rows = session.wait_for("Annotations", "tree")
        _assert_menu(session, "the annotation list", lambda: session.click(rows, button=3, dy=40), dark)

        session.menu("View", "Sidebar", "Bookmarks")
        session.wait_for("Bookmarks ( 1 )", "label")
        rows = session.wait_for("Bookmarks", "tree")
        _assert_menu(session, "the bookmark list", lambda: session.click(rows, button=3, dy=40), dark)

        # The manual opens with its table of contents, so that list comes last.
        session.menu("View", "Sidebar", "Table of Contents")
        row = session.wait_for("Acknowledgements", root=session.wait_for("Table of contents"))
        _assert_menu(session, "the table of contents", lambda: session.click(row, button=3), dark)

        share = session.wait_for("Share")
        _assert_menu(session, "the Share button", lambda: session.click(share), dark)


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
