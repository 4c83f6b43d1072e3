#!/usr/bin/env python3
"""Annotating: text markup with a drag, shapes and undo, notes with their text. Each journey
saves and checks that the file holds exactly what was done."""

import os
import re
import time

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
    # Drawing it made a step to undo; undoing it leaves a change count, so Save writes the file.
    session.menu("Edit", re.compile("^Undo"))
    save(session, path)
    zv.assert_only_changed(original, path, {})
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


def focused_name(session):
    try:
        return session.focused().name
    except Exception:
        return None


def settled_frame(session):
    """The page's frame once it stops moving (rendering and layout settle after a click)."""
    previous = None
    for _ in range(20):
        frame = session.page_frame()
        here = (frame.left, frame.top, frame.scale)
        if here == previous:
            return frame
        previous = here
        time.sleep(0.25)
    return frame


def journey_foreign_note_kept(session):
    # foreign.pdf: a note another program wrote with its text only as rich text (/RC).
    path, original = open_fixture(session, "foreign.pdf")
    shown = "Check the figures\nbefore Friday"
    for close in ("Escape", "click elsewhere"):
        # A click selects the note; a double click on it then opens its editor.
        session.click_at(*settled_frame(session).to_screen(410, 792 - 610))
        frame = settled_frame(session)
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

if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
