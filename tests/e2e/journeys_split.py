#!/usr/bin/env python3
"""A tab split side by side, under a window manager: the divider between its panes is the
themed pane splitter (hairlines along both sides, its fill, a 2 × 50 grip at its middle) in the
colours of the red and the night theme, and showing or hiding the annotation bar leaves the
divider and both panes' pages where they are on the screen."""

import os

import handmade_pdfs
import zvharness as zv
from journeys_same_file import open_in_pane_b, pane_title, views_left_to_right

# Each theme's border, pane-splitter fill and grip colours.
THEMES = {
    "Red": {"border": (192, 192, 192), "fill": (237, 237, 237), "grip": (226, 226, 226)},
    "Night": {"border": (18, 18, 18), "fill": (54, 54, 56), "grip": (34, 34, 36)},
}
GRIP = 50


def _divider(session):
    """(x, top, bottom) of the divider between the two views: the gap between them, running from
    the panes' info bars to their foot."""
    left, right = views_left_to_right(session)
    lx, ly, lw, lh = session.extents(left)
    rx, ry, rw, rh = session.extents(right)
    if rx - (lx + lw) != 6:
        zv.fail("the views are %d px apart, expected a divider of 6 px" % (rx - (lx + lw)))
    bar = session.extents(session.wait_for("Pane A", "image").parent)
    return lx + lw, bar[1], ly + lh


def _check_divider(session, theme):
    colours = THEMES[theme]
    x, top, bottom = _divider(session)
    height = bottom - top
    image = session.grab(x, top, 6, height)
    for row in (2, height // 4, height - 3):
        found = [image.pixel(col, row) for col in range(6)]
        expected = [colours["border"]] + [colours["fill"]] * 4 + [colours["border"]]
        if found != expected:
            zv.fail("%s theme: the divider's row %d reads %s, expected %s" % (theme, row, found, expected))
    grip_rows = [row for row in range(height) if image.pixel(2, row) == colours["grip"]
                 and image.pixel(3, row) == colours["grip"] and image.pixel(1, row) == colours["fill"]]
    if len(grip_rows) != GRIP or grip_rows[-1] - grip_rows[0] != GRIP - 1:
        zv.fail("%s theme: the grip covers rows %s, expected one run of %d"
                % (theme, grip_rows[:3] + ["…"] + grip_rows[-3:] if grip_rows else [], GRIP))
    if abs((grip_rows[0] + grip_rows[-1]) / 2 - (height - 1) / 2) > 1:
        zv.fail("%s theme: the grip (rows %d-%d) is not at the middle of the divider's %d rows"
                % (theme, grip_rows[0], grip_rows[-1], height))


def _places(session):
    """The divider's x and the top-left corner of each pane's topmost page on the screen."""
    left, right = views_left_to_right(session)
    frames = [session.page_frame(view) for view in (left, right)]
    return [_divider(session)[0]] + [(round(f.left), round(f.top)) for f in frames]


@zv.with_window_manager
def journey_split_tab_divider_in_two_themes(session):
    first = handmade_pdfs.write(os.path.join(session.home, "first.pdf"), ["First %d" % n for n in range(1, 4)])
    second = handmade_pdfs.write(os.path.join(session.home, "second.pdf"), ["Second %d" % n for n in range(1, 4)])
    session.start(first)
    session.wait_for("first", "page tab")
    session.menu("View", "Split Side by Side")
    session.wait_for("Pane B", "image")
    open_in_pane_b(session, second)
    session.wait_until(lambda: pane_title(session, "Pane B") == "second",
                       lambda: "pane B shows '%s', expected 'second'" % pane_title(session, "Pane B"))

    for theme in ("Red", "Night"):
        session.menu("View", "Theme", theme)
        session.wait_until(lambda: not _mismatch(session, theme), lambda: _mismatch(session, theme))
        session.screenshot("%s-%s" % (session.journey, theme.lower()))

    # The annotation bar comes and goes above the panes: they stay where they are.
    before = _places(session)
    annotate = session.wait_for("Annotate")
    for shown in (True, False):
        session.click(annotate)
        session.wait_until(lambda: session.is_checked(annotate) == shown,
                           "the annotation bar did not %s" % ("show" if shown else "hide"))
        session.wait_until(lambda: _places(session) == before,
                           lambda: "with the annotation bar %s the divider and pages are at %s, before at %s"
                           % ("shown" if shown else "hidden", _places(session), before))
    _check_divider(session, "Night")


def _mismatch(session, theme):
    try:
        _check_divider(session, theme)
    except zv.JourneyFailure as failure:
        return str(failure)
    return None


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
