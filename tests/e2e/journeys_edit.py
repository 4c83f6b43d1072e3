#!/usr/bin/env python3
"""The Edit menu's commands in each view that takes them: Select All by its key and its item."""

import zvharness as zv

# The top-level items of the table of contents in tests/fixtures/outline.pdf.
CHAPTERS = ["Chapter 1", "Chapter 2", "Website", "Other file", "Action only"]


def alive(session, after):
    if session.program.poll() is not None:
        zv.fail("the program ended (%d) after %s" % (session.program.returncode, after))


def selected(session, names, root):
    """The names among `names` whose accessibles under root are selected."""
    found = []
    for name in names:
        node = session.find(name, root=root)
        if node is not None and node.getState().contains(zv.pyatspi.STATE_SELECTED):
            found.append(name)
    return found


def wait_selected(session, names, root, what):
    session.wait_until(lambda: selected(session, names, root) == names,
                       lambda: "%s: selected %s, expected %s" % (what, selected(session, names, root), names))


def journey_select_all_in_each_view(session):
    session.start(session.copy_in(zv.fixture_path("outline.pdf")))
    session.wait_for("outline", "page tab")

    # The page view: all the document's text, which Copy puts on the clipboard. The search
    # field shows what a paste brings.
    view = session.pdf_view()
    session.click(view)
    session.key("ctrl+a")
    alive(session, "Ctrl+A in the page view")
    session.key("ctrl+c")
    session.menu("Edit", "Find")
    field = session.wait_for_focus("Search", "text")
    session.key("ctrl+v")
    pasted = session.wait_until(lambda: " ".join(session.text(field).split()) or None,
                                "nothing was pasted into the search field")
    for page in (1, 4):
        if "Outline page %d" % page not in pasted:
            zv.fail("Select All and Copy in the page view gave '%s', without page %d" % (pasted, page))
    session.key("Escape")

    # The table of contents: every top-level item.
    toc = session.wait_for("Table of contents")
    session.click(session.wait_for("Chapter 1", root=toc))
    session.key("ctrl+a")
    alive(session, "Ctrl+A in the table of contents")
    wait_selected(session, CHAPTERS, toc, "Ctrl+A in the table of contents")

    # The thumbnails list holds one row at a time: the key selects nothing more, and the
    # program goes on.
    session.menu("View", "Sidebar", "Thumbnails")
    thumbnails = session.wait_for("Page thumbnails")
    session.click(thumbnails)
    session.key("ctrl+a")
    alive(session, "Ctrl+A in the page thumbnails")

    # The pages editor's grid: every page, by the key and by the menu item.
    session.menu("View", "Edit Pages")
    grid = session.wait_for("Pages of the first document", "list")
    pages = ["Page %d" % n for n in range(1, 5)]
    session.click(session.wait_for("Page 2", "list item", root=grid))
    session.wait_until(lambda: selected(session, pages, grid) == ["Page 2"], "page 2 not selected alone")
    session.key("ctrl+a")
    alive(session, "Ctrl+A in the pages editor")
    wait_selected(session, pages, grid, "Ctrl+A in the pages editor")
    session.click(session.wait_for("Page 3", "list item", root=grid))
    session.wait_until(lambda: selected(session, pages, grid) == ["Page 3"], "page 3 not selected alone")
    session.menu("Edit", "Select All")
    alive(session, "Edit > Select All in the pages editor")
    wait_selected(session, pages, grid, "Edit > Select All in the pages editor")
    session.screenshot()


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
