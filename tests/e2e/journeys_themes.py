#!/usr/bin/env python3
"""Switching themes: the scroll bars of the page view, the sidebar's thumbnails and the pages
editor's grid turn dark with the night theme and light again with a light one, read from the
screen."""

import journeys_pages as pages
import zvharness as zv

# Mean grey levels (0-255) a scroll bar is read as, knob, groove and arrows together.
DARK_AT_MOST = 110
LIGHT_AT_LEAST = 180


def _mean_grey(session, area):
    x, y, w, h = area
    image = session.grab(x, y, w, h)
    greys = [sum(image.pixel(col, row)) / 3 for row in range(h) for col in range(w)]
    return sum(greys) / len(greys)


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
        greys = {name: round(_mean_grey(session, area)) for name, area in _bars(session, roots).items()}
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


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
