#!/usr/bin/env python3
"""Opening files: from the command line and from File > Open."""

import os

import zvharness as zv


def journey_open_from_command_line(session):
    path = session.copy_in(zv.fixture_path("text.pdf"))
    before = zv.file_signature(path)
    frame = session.start(path)
    session.wait_until(lambda: frame.name == "text", lambda: "window title is '%s', expected 'text'" % frame.name)
    session.wait_for("text", "page tab")
    # The first page is laid out at the top of the view, at its paper's proportions.
    page = session.page_frame()
    x, y, w, h = session.extents(session.pdf_view())
    if not (y <= page.top < y + h and x <= page.left < x + w):
        zv.fail("page 1 is not at the top of the view: %s" % ((page.left, page.top),))
    session.screenshot()
    # Only looking writes nothing.
    if zv.file_signature(path) != before:
        zv.fail("the file changed although nothing was done")


def journey_open_from_file_menu(session):
    path = session.copy_in(zv.fixture_path("text.pdf"), "chosen.pdf")
    session.start(with_files=False)  # the start tab
    session.menu("File", "Open…")
    session.wait_for(role="dialog")
    # Qt's own file dialog takes a typed path in its focused file name field.
    session.wait_for_focus(role="text")
    session.type_text(path)
    session.key("Return")
    session.wait_gone(role="dialog")
    session.wait_for("chosen", "page tab")
    session.wait_until(lambda: session.window_title() == "chosen",
                       lambda: "window title is '%s', expected 'chosen'" % session.window_title())
    session.page_frame()
    session.screenshot()


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
