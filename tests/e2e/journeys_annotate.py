#!/usr/bin/env python3
"""Annotating: text markup with a drag, shapes and undo, notes with their text. Each journey
saves and checks that the file holds exactly what was done."""

import os
import re

import handmade_pdfs
import zvharness as zv


def open_fixture(session, name="text.pdf"):
    path = session.copy_in(zv.fixture_path(name))
    session.start(path)
    session.wait_for(os.path.splitext(name)[0], "page tab")
    return path, session.copy_in(path, "original.pdf")


def save(session, path):
    """File > Save, then waits for the file to be replaced."""
    before = zv.file_signature(path)
    session.menu("File", "Save")
    zv.wait_for_file_change(path, before)


def journey_highlight_drag(session):
    path, original = open_fixture(session)
    session.menu("Tools", "Highlight")
    # From the start of "beta" to the end of "gamma" on page 1's first line of body text.
    bx0, by0, bx1, by1 = zv.word_box(original, 1, "beta")
    gx0, gy0, gx1, gy1 = zv.word_box(original, 1, "gamma")
    session.drag(bx0 + 1, (by0 + by1) / 2, gx1 - 1, (gy0 + gy1) / 2)
    before = zv.file_signature(path)
    session.key("ctrl+s")
    zv.wait_for_file_change(path, before)
    added = zv.assert_only_changed(original, path, {0: ["/Highlight"]})
    highlight = added[0][0]
    quads = highlight.get("/QuadPoints")
    if not quads or len(quads) % 8:
        zv.fail("the highlight has no quad points: %s" % highlight)
    # QuadPoints are in PDF space (origin bottom-left); the words' boxes from the top-left.
    page_height = 792
    xs, ys = quads[0::2], [page_height - y for y in quads[1::2]]
    if not (min(xs) <= bx0 + 2 and max(xs) >= gx1 - 2 and min(ys) <= by1 and max(ys) >= by0):
        zv.fail("the highlight does not cover 'beta gamma': quads %s, words %s..%s" % (quads, (bx0, by0), (gx1, gy1)))
    alpha = zv.word_box(original, 1, "alpha")
    needle = zv.word_box(original, 1, "needle")
    if min(xs) < alpha[2] - 1 or max(xs) > needle[0] + 1:
        zv.fail("the highlight covers more than 'beta gamma': quads %s" % quads)


def journey_square_undo(session):
    path, original = open_fixture(session)
    session.menu("Tools", "Square")
    session.drag(200, 300, 350, 420)
    session.wait_for("* text", "page tab")
    # Drawing it made a step to undo; undone, the document is as its file holds it: the tab
    # loses its mark, and closing it writes nothing.
    session.menu("Edit", re.compile("^Undo"))
    session.wait_for("text", "page tab")
    session.close_tab_writing_nothing(path, "text", "its only edit was undone")
    if zv.PdfObjects(path).all_annotations("/Square"):
        zv.fail("the undone square was saved")


def journey_note_text(session):
    path, original = open_fixture(session)
    session.menu("Tools", "Note")
    frame = session.page_frame()
    x, y = frame.to_screen(400, 500)
    session.click_at(x, y)
    words = "Remember the needle"
    # The note's editor is a popup: it is reached, as a screen reader reaches it, by the focus.
    field = session.wait_for_focus("Note text")
    session.type_text(words)
    session.wait_until(lambda: session.text(field) == words, lambda: "the note's field shows '%s'" % session.text(field))
    session.key("Escape")
    save(session, path)
    added = zv.assert_only_changed(original, path, {0: ["/Text"]})
    contents = zv.text_of(added[0][0].get("/Contents", ""))
    if contents != words:
        zv.fail("the note holds '%s', expected '%s'" % (contents, words))


def popover_of(node):
    """The popover (a dialog to assistive technology) that holds the accessible."""
    while node is not None:
        if node.getRoleName() == "dialog":
            return node
        node = node.parent
    zv.fail("the focus is in no popover")


def journey_note_editor_opens_beside_the_note(session):
    open_fixture(session)
    session.menu("Tools", "Note")
    frame = session.settled_page_frame()
    # The note goes where the click is, its corner at the pointer; its editor opens on its left,
    # level with it, not hanging under it.
    x, y = frame.to_screen(400, 500)
    session.click_at(x, y)
    field = session.wait_for_focus("Note text")
    px, py, pw, ph = session.extents(popover_of(field))
    if px + pw > x:
        zv.fail("the note's editor %s is not on the note's left (the note at %d, %d)" % ((px, py, pw, ph), x, y))
    if not py <= y <= py + ph:
        zv.fail("the note's editor %s is not beside the note (at %d, %d)" % ((px, py, pw, ph), x, y))
    session.screenshot("note-editor-beside-the-note")
    session.type_text("Beside")
    session.wait_until(lambda: session.text(field) == "Beside", lambda: "the note's field shows '%s'" % session.text(field))
    session.key("Escape")


def focused_name(session):
    try:
        return session.focused().name
    except Exception:
        return None


def journey_foreign_note_kept(session):
    # foreign.pdf: a note another program wrote with its text only as rich text (/RC).
    path, original = open_fixture(session, "foreign.pdf")
    shown = "Check the figures\nbefore Friday"
    for close in ("Escape", "click elsewhere"):
        # A click selects the note; a double click on it then opens its editor.
        session.click_at(*session.settled_page_frame().to_screen(410, 792 - 610))
        frame = session.settled_page_frame()
        session.move_to(*frame.to_screen(410, 792 - 610))
        session.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        field = session.wait_for_focus("Note text")
        session.wait_until(lambda: session.text(field) == shown,
                           lambda: "the note's editor shows '%s'" % session.text(field))
        if close == "Escape":
            session.key("Escape")
        else:
            session.click_at(*frame.to_screen(300, 500))
        session.wait_until(lambda: focused_name(session) != "Note text",
                           lambda: "the note's editor closed by %s" % close)
    # Something to save, so the file is written: the note must come through untouched.
    session.menu("Tools", "Square")
    session.drag(100, 300, 200, 380)
    save(session, path)
    zv.assert_only_changed(original, path, {0: ["/Square"]})
    notes = [a for a in zv.PdfObjects(path).annotations(0) if a.get("/Subtype") == "/Text" and "/RC" in a]
    if len(notes) != 1 or "/Contents" in notes[0]:
        zv.fail("the rich-text note is not kept as it was: %s" % notes)


def rendered(path, stem):
    """The first page as Poppler draws it at 72 dpi (a pixel a point, shown as the page turns)."""
    zv.run_tool("pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path, stem)
    with open(stem + ".ppm", "rb") as f:
        return zv.Image(f.read(), 0, 0)


def tinted_box(image):
    """The bounding box (x0, y0, x1, y1) of the clearly coloured pixels; None when there are none."""
    box = None
    for row in range(image.height):
        for col in range(image.width):
            r, g, b = image.pixel(col, row)
            if max(r, g, b) - min(r, g, b) > 90:
                box = (col, row, col, row) if box is None else (
                    min(box[0], col), min(box[1], row), max(box[2], col), max(box[3], row))
    return box


def journey_underline_on_turned_page(session):
    # Page 2 of turned.pdf alone: turned by /Rotate 90 with its words along the page's x axis,
    # so on screen they read from top to bottom and their foot is on the left.
    source = session.copy_in(zv.fixture_path("turned.pdf"), "all-turned.pdf")
    path = os.path.join(session.home, "turned.pdf")
    zv.run_tool("qpdf", source, "--pages", source, "2", "--", path)
    session.start(path)
    session.wait_for("turned", "page tab")
    original = session.copy_in(path, "original.pdf")
    words = zv.word_boxes(original, 1)  # as shown: points from the turned page's top-left
    x0, y0 = min(w[1] for w in words), min(w[2] for w in words)
    x1, y1 = max(w[3] for w in words), max(w[4] for w in words)

    session.menu("Tools", "Underline")
    frame = session.page_frame(page_width=792)  # the turned page is 792 points wide on screen
    session.drag((x0 + x1) / 2, y0 + 1, (x0 + x1) / 2, y1 - 1, frame)
    session.screenshot("underline_on_turned_page-drawn")
    before = zv.file_signature(path)
    session.key("ctrl+s")
    zv.wait_for_file_change(path, before)
    added = zv.assert_only_changed(original, path, {0: ["/Underline"]})
    quads = added[0][0].get("/QuadPoints")
    if not quads or len(quads) != 8:
        zv.fail("the underline has not one quadrilateral: %s" % added[0][0])
    # Upper-left, upper-right, lower-left, lower-right of the words as they run: along the
    # page's x axis, the upper edge above the lower one.
    ul, ur, ll = quads[0:2], quads[2:4], quads[4:6]
    if not (ur[0] - ul[0] > 150 and abs(ur[1] - ul[1]) < 0.5 and ul[1] - ll[1] > 15):
        zv.fail("the quadrilateral does not run along the words: %s" % quads)

    # Poppler draws it as a thin stroke down the words' left side, their foot, along all of them.
    mark = tinted_box(rendered(path, os.path.join(session.home, "saved")))
    if mark is None:
        zv.fail("Poppler draws no underline")
    if not (mark[2] - mark[0] <= 6 and mark[1] <= y0 + 3 and mark[3] >= y1 - 3):
        zv.fail("the underline is no stroke along the words %s: %s" % ((x0, y0, x1, y1), mark))
    if not (x0 - 4 <= (mark[0] + mark[2]) / 2 <= x0 + 8):
        zv.fail("the underline is not at the words' foot (x %.0f): %s" % (x0, mark))


def journey_square_drawn_over_a_square_reaching_far_off_the_page(session):
    """A damaged file's square whose /Rect reaches 2147483647 points up and to the right covers
    the page: a drag there with the square tool draws a new square (it took hold of the far one
    and squeezed it onto the page), and Ctrl+S writes it at once, the far one as the file held
    it."""
    path = handmade_pdfs.write(os.path.join(session.home, "far.pdf"), ["Far square"], red_square=True,
                               red_square_rect=(200, 300, 2147483647, 2147483647))
    original = session.copy_in(path, "original.pdf")
    session.start(path)
    session.wait_for("far", "page tab")
    session.menu("Tools", "Square")
    # From the top-left: 150 to 250 points down is 642 to 542 up, inside the far square.
    session.drag(250, 150, 350, 250)
    session.wait_for("* far", "page tab")
    before = zv.file_signature(path)
    session.key("ctrl+s")
    zv.wait_for_file_change(path, before)
    session.wait_for("far", "page tab")
    added = zv.assert_only_changed(original, path, {0: ["/Square"]})
    rect = [float(v) for v in added[0][0]["/Rect"]]
    if not (240 <= rect[0] <= 260 and 532 <= rect[1] <= 552 and 340 <= rect[2] <= 360 and 632 <= rect[3] <= 652):
        zv.fail("the new square is not where it was drawn: %s" % rect)

if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
