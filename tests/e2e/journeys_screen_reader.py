#!/usr/bin/env python3
"""What a screen reader hears: the lists of the sidebar and of the search results name their
columns and read a page as "Page 4", and the page badge over the view is a button named by the
page it shows from the start, which opens Go to Page when pressed."""

import zvharness as zv


def columns_of(session, tree):
    """The names of a list's column headers, as assistive technology reads them (the headers
    are not drawn, so they do not show)."""
    return [node.name for node in session.find_all(role="table column header", root=tree, showing=False)]


def assert_columns(session, tree, expected):
    session.wait_until(lambda: columns_of(session, tree) == expected,
                       lambda: "the columns of '%s' are read as %s, expected %s"
                       % (tree.name, columns_of(session, tree), expected))


def journey_lists_and_the_page_badge_are_read_by_name(session):
    path = session.copy_in(zv.fixture_path("outline.pdf"))
    session.start(path)
    session.wait_for("outline", "page tab")
    view = session.pdf_view()
    # Before any page change, the badge is a button that tells the page.
    badge = session.wait_for("1 / 4", "push button", root=view)

    # The file has an outline: the sidebar opens on it.
    toc = session.wait_for("Table of contents")
    assert_columns(session, toc, ["Title", "Page"])
    session.wait_for("Chapter 1", root=toc)
    session.wait_for("Page 1", root=toc)

    session.click(view)
    session.key("ctrl+d")
    session.menu("View", "Sidebar", "Bookmarks")
    session.wait_for("Bookmarks ( 1 )", "label")
    bookmarks = session.wait_for("Bookmarks", "tree")
    assert_columns(session, bookmarks, ["Title", "Page"])
    session.wait_for("Page 1", root=bookmarks)

    session.menu("Edit", "Find")
    session.wait_for_focus("Search", "text")
    session.type_text("Outline page")
    results = session.wait_for("Search results", "tree")
    session.wait_for("Found: 4", "label")
    assert_columns(session, results, ["Match"])
    for page in range(1, 5):
        session.wait_for("Page %d" % page, root=results)

    # Pressed, the badge opens Go to Page.
    session.do_action(badge)
    session.wait_for_focus("Page number")
    session.screenshot("read-by-name")
    session.key("Escape")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
