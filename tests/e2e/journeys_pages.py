#!/usr/bin/env python3
"""The pages editor: rotate one page and delete another, then save; drag a page out of it, or
into the other document of a split tab."""

import os
import re

import handmade_pdfs
import page_changes
import journeys_same_file as same
import zvharness as zv

TEXTS = ["Alpha page one", "Bravo page two", "Charlie page three"]


def open_pages_editor(session):
    session.menu("View", "Edit Pages")
    return session.wait_for("Pages of the first document", "list")


def select_page(session, grid, number):
    session.click(session.wait_for("Page %d" % number, "list item", root=grid))
    session.wait_until(lambda: session.find("Page %d" % number, "list item", root=grid).getState()
                       .contains(zv.pyatspi.STATE_SELECTED), "page %d not selected" % number)


def press_enabled(session, name):
    button = session.wait_for(name, "push button")
    session.wait_until(lambda: session.is_enabled(button), "disabled: push button '%s'" % name)
    session.click(button)


def journey_rotate_and_delete_page(session):
    path = handmade_pdfs.write(os.path.join(session.home, "pages.pdf"), TEXTS)
    original = handmade_pdfs.write(os.path.join(session.work, "original.pdf"), TEXTS)
    session.start(path)
    grid = open_pages_editor(session)

    select_page(session, grid, 2)
    press_enabled(session, "Rotate")
    select_page(session, grid, 3)
    press_enabled(session, "Delete")
    # Deleting asks first; the pages come back with Undo.
    alert = session.wait_for(role="alert")
    session.click(session.wait_for("Delete", "push button", root=alert))
    session.wait_gone("Page 3", "list item", root=grid)
    # The document's commands wait until the editor is left.
    press_enabled(session, "Done")
    session.wait_for("Edit Pages", "push button")

    stamp = zv.file_signature(path)
    session.menu("File", "Save")
    zv.wait_for_file_change(path, stamp)
    session.screenshot()

    if zv.pdfinfo(path).get("Pages") != "2":
        zv.fail("pages after deleting one of three: %s" % zv.pdfinfo(path).get("Pages"))
    page_changes.assert_pages_kept(original, path, kept=[0, 1], rotations=[0, 90])


def journey_drag_page_out_of_the_grid(session):
    # The dragged pages travel as a file written for the drag, for other programs; let go over
    # the program's own window outside the grid, they open nothing and stay where they were.
    path = handmade_pdfs.write(os.path.join(session.home, "pages.pdf"), TEXTS)
    session.start(path)
    grid = open_pages_editor(session)
    item = session.wait_for("Page 1", "list item", root=grid)
    x, y, w, h = session.extents(item)
    gx, gy, gw, _ = session.extents(grid)
    session.drag_screen(x + w // 2, y + h // 2, gx + gw // 2, max(gy - 30, 5), steps=20)
    press_enabled(session, "Done")
    session.wait_for("Edit Pages", "push button")
    session.screenshot()
    tabs = [tab.name for tab in session.find_all(role="page tab")]
    if tabs != ["pages"]:
        zv.fail("after dropping a page on the toolbar the tabs are %s, expected only 'pages'" % tabs)
    words = [zv.pdftotext(path, page, page).strip() for page in (1, 2, 3)]
    if words != TEXTS:
        zv.fail("the file's pages are %s after the drag, expected %s" % (words, TEXTS))


def split_tab_on_page_two(session):
    """A split tab: first.pdf (six pages) on the left showing page 2, second.pdf (two) on the right."""
    first = zv.write_text_pdf(os.path.join(session.home, "first.pdf"),
                              [[(72, 700, 18, "First %d" % n)] for n in range(1, 7)])
    second = zv.write_text_pdf(os.path.join(session.home, "second.pdf"),
                               [[(72, 700, 18, "Second %d" % n)] for n in range(1, 3)])
    session.start(first)
    session.wait_for("first", "page tab")
    same.split_with_the_same_file(session, second, "second")
    left, _ = same.views_left_to_right(session)
    session.click(left)
    session.key("ctrl+Down")
    session.assert_page_shown(2, left)


def drag_page_into_the_second_document(session, page):
    """In the pages editor, drags the first document's page (its accessible name) onto the second
    document's page 2, then leaves the editor."""
    session.menu("View", "Edit Pages")
    source = session.wait_for("Pages of the first document", "list")
    target = session.wait_for("Pages of the second document", "list")
    x, y, w, h = session.extents(session.wait_for(page, "list item", root=source))
    tx, ty, tw, th = session.extents(session.wait_for("Page 2", "list item", root=target))
    session.drag_screen(x + w // 2, y + h // 2, tx + tw - 5, ty + th // 2, steps=25)
    session.wait_for("Page 3", "list item", root=target)
    press_enabled(session, "Done")
    session.wait_for("Edit Pages", "push button")


def journey_page_moved_to_the_other_document_recounts_both_badges(session):
    split_tab_on_page_two(session)
    drag_page_into_the_second_document(session, "Page 1")
    # Each pane's badge counts its document's pages at once, without a scroll or a page change.
    left, right = same.views_left_to_right(session)
    for view, count in ((left, 5), (right, 3)):
        session.wait_until(lambda: session.page_shown(view).endswith("/ %d" % count),
                           lambda: "the badge of a document of %d pages reads '%s'" % (count, session.page_shown(view)))



def journey_page_shown_moved_away_or_deleted_leaves_the_pane_on_the_page_in_its_place(session):
    # The pane shows page 2. Dragged into the other document's grid, then (the page now in its
    # place) deleted: each time the pane shows the page that took its place, number 2, and not
    # the one after it.
    split_tab_on_page_two(session)

    drag_page_into_the_second_document(session, "Page 2")
    left, _ = same.views_left_to_right(session)
    session.wait_until(lambda: session.page_shown(left) == "2 / 5",
                       lambda: "after its page moved away the pane shows '%s', expected '2 / 5'" % session.page_shown(left))
    session.screenshot(session.journey + "-moved")

    session.menu("View", "Edit Pages")
    source = session.wait_for("Pages of the first document", "list")
    select_page(session, source, 2)
    press_enabled(session, "Delete")
    alert = session.wait_for(role="alert")
    session.click(session.wait_for("Delete", "push button", root=alert))
    session.wait_gone("Page 5", "list item", root=source)
    press_enabled(session, "Done")
    session.wait_for("Edit Pages", "push button")
    left, _ = same.views_left_to_right(session)
    session.wait_until(lambda: session.page_shown(left) == "2 / 4",
                       lambda: "after its page was deleted the pane shows '%s', expected '2 / 4'" % session.page_shown(left))
    session.screenshot()



def coloured_pixels(session, acc):
    """How many pixels of a page item's picture on screen are red (a square drawn on the page,
    not the page's white or its grey text)."""
    x, y, w, h = session.extents(acc)
    # The page's picture only: not the selection's border round the item, nor the page's number
    # in its bubble below, which are drawn in the pane's colour.
    image = session.grab(x + 10, y + 10, w - 20, h - 50)
    count = 0
    for row in range(image.height):
        for col in range(image.width):
            r, g, b = image.pixel(col, row)
            if r - max(g, b) > 40:
                count += 1
    return count


def journey_undo_and_redo_show_in_the_pages_editor_at_once(session):
    # A square drawn on page 1, then the pages editor: Undo takes the square off the page's
    # thumbnail at once and Redo puts it back; a tab whose edits are all undone loses its mark,
    # also after a paste of pages undone.
    path = handmade_pdfs.write(os.path.join(session.home, "pages.pdf"), TEXTS)
    session.start(path)
    session.wait_for("pages", "page tab")
    session.menu("Tools", "Square")
    session.drag(150, 150, 450, 450)
    session.wait_for("* pages", "page tab")
    grid = open_pages_editor(session)
    first = session.wait_for("Page 1", "list item", root=grid)
    session.wait_until(lambda: coloured_pixels(session, first) > 20, "the square is not on page 1's thumbnail")

    session.menu("Edit", re.compile("^Undo"))
    session.wait_until(lambda: coloured_pixels(session, first) == 0,
                       lambda: "page 1's thumbnail still shows the undone square (%d coloured pixels)"
                       % coloured_pixels(session, first))
    session.wait_for("pages", "page tab")
    session.key("ctrl+shift+z")
    session.wait_until(lambda: coloured_pixels(session, first) > 20, "the square redone is not on the thumbnail")
    session.wait_for("* pages", "page tab")
    session.key("ctrl+z")
    session.wait_until(lambda: coloured_pixels(session, first) == 0, "the square undone again still shows")
    session.wait_for("pages", "page tab")

    select_page(session, grid, 2)
    press_enabled(session, "Copy")
    press_enabled(session, "Paste")
    session.wait_for("Page 4", "list item", root=grid)
    session.wait_for("* pages", "page tab")
    session.key("ctrl+z")
    session.wait_gone("Page 4", "list item", root=grid)
    session.wait_for("pages", "page tab")
    session.screenshot()
    press_enabled(session, "Done")
    session.wait_for("Edit Pages", "push button")
    # Nothing to save: closing the tab leaves the file as it was.
    session.close_tab_writing_nothing(path, "pages", "every edit was undone")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
