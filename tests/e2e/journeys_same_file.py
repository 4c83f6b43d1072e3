#!/usr/bin/env python3
"""One file in two places: both panes of a split tab show the same file, each is annotated, and
quitting saves one document with both annotations, asking nothing; opening the file again from
File > Open selects the tab whose pane B shows it."""

import re

import zvharness as zv


def pane_bar(session, badge_name):
    """The info bar of the pane whose badge is badge_name ("Pane A", "Pane B")."""
    badge = session.wait_for(badge_name, "image")
    return badge.parent


def pane_title(session, badge_name):
    bar = pane_bar(session, badge_name)
    labels = [bar.getChildAtIndex(i) for i in range(bar.childCount) if bar.getChildAtIndex(i).getRoleName() == "label"]
    return labels[0].name if labels else None


def open_in_pane_b(session, path):
    """Pane B's "Open in This Pane" button, and the path typed into Qt's file dialog."""
    bar = pane_bar(session, "Pane B")
    session.click(session.wait_for("Open in This Pane", "push button", root=bar))
    session.wait_for(role="dialog")
    session.wait_for_focus(role="text")
    session.type_text(path)
    session.key("Return")
    session.wait_gone(role="dialog")


def split_with_the_same_file(session, path, name):
    session.menu("View", "Split Side by Side")
    session.wait_for("Pane B", "image")
    open_in_pane_b(session, path)
    session.wait_until(lambda: pane_title(session, "Pane B") == name,
                       lambda: "pane B shows '%s', expected '%s'" % (pane_title(session, "Pane B"), name))


def views_left_to_right(session):
    views = session.wait_until(lambda: len(session.find_all("Document view")) == 2 and session.find_all("Document view"),
                               "missing: two document views")
    return sorted(views, key=lambda v: session.extents(v)[0])


def draw_square(session, view, x0, y0, x1, y1):
    session.drag(x0, y0, x1, y1, frame=session.page_frame(view))


def quit_asking_nothing(session):
    """File > Quit; the program must end by itself, showing no alert on the way."""
    session.menu("File", "Quit")

    def ended_or_asked():
        if session.program.poll() is not None:
            return "ended"
        alerts = session.find_all(role="alert")
        if alerts:
            texts = [alerts[0].name] + [c.name for c in session.find_all(role="label", root=alerts[0])]
            return "asked: %s" % " / ".join(t for t in texts if t)
        return None

    outcome = session.wait_until(ended_or_asked, "the program did not end after File > Quit", timeout=60)
    if outcome != "ended":
        session.screenshot(session.journey + "-asked")
        zv.fail("quitting %s" % outcome)
    if session.program.returncode != 0:
        zv.fail("the program ended with %d" % session.program.returncode)


def journey_same_file_in_both_panes(session):
    path = session.copy_in(zv.fixture_path("text.pdf"))
    original = session.copy_in(path, "original.pdf")
    session.start(path)
    session.wait_for("text", "page tab")
    split_with_the_same_file(session, path, "text")
    left, right = views_left_to_right(session)

    # The tool is the tab's, for both panes, and stays chosen after a square.
    session.menu("Tools", "Square")
    draw_square(session, left, 100, 120, 220, 220)
    draw_square(session, right, 300, 420, 450, 540)
    # One document: the tab is marked changed, and both panes still show the one file.
    session.wait_for("* text", "page tab")
    # The journey ends with no window; this is the picture worth keeping.
    session.screenshot(session.journey + "-squares")

    quit_asking_nothing(session)
    zv.run_tool("qpdf", "--check", path)
    zv.assert_only_changed(original, path, {0: ["/Square", "/Square"]})
    squares = zv.PdfObjects(path).all_annotations("/Square")
    if len(squares) != 2:
        zv.fail("the saved file has %d squares, expected the one of each pane" % len(squares))


def journey_open_file_shown_in_pane_b_selects_its_tab(session):
    other = session.copy_in(zv.fixture_path("text.pdf"), "other.pdf")
    shown = session.copy_in(zv.fixture_path("text.pdf"), "shown.pdf")
    session.start(other)
    session.wait_for("other", "page tab")
    split_with_the_same_file(session, shown, "shown")

    session.menu("File", "New Tab")
    session.wait_for("New Tab", "page tab")
    session.wait_until(lambda: session.window_title() != "other", "the new tab was not selected")
    session.menu("File", "Open…")
    session.wait_for(role="dialog")
    session.wait_for_focus(role="text")
    session.type_text(shown)
    session.key("Return")
    session.wait_gone(role="dialog")

    session.wait_until(lambda: session.window_title() == "other",
                       lambda: "window title is '%s', expected the split tab's 'other'" % session.window_title())
    tabs = sorted(tab.name for tab in session.find_all(role="page tab") if tab.name in ("other", "shown", "New Tab"))
    if tabs != ["New Tab", "other"]:
        zv.fail("the tabs are %s, expected the split tab and the start tab only" % tabs)
    if pane_title(session, "Pane B") != "shown":
        zv.fail("pane B shows '%s', expected 'shown'" % pane_title(session, "Pane B"))


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
