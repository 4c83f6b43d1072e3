#!/usr/bin/env python3
"""Notes and text boxes through undo and redo, and text boxes drawn with a drag: what the user
made comes back as it was, no editor takes the keyboard on a redo, and the redo chain goes on.
Each journey saves and reads the file back."""

import re
import time

import zvharness as zv
from journeys_annotate import open_fixture, save


def focused_name(session):
    try:
        return session.focused().name
    except Exception:
        return None


def undo_redo_titles(session):
    """The Edit menu's first two items as it shows them (each named after its step), and whether
    Redo is enabled; the menu is closed again."""
    session.menu("Edit")
    undo = session.wait_for(re.compile("^Undo"), "menu item")
    redo = session.wait_for(re.compile("^Redo"), "menu item")
    titles = (undo.name, redo.name, session.is_enabled(redo))
    session.key("Escape")
    session.wait_gone(re.compile("^Redo"), "menu item")
    return titles


def settle(session, seconds=1.0):
    """Lets the program finish what the last keys started (an editor opens on the next turn of
    its main loop, and a closing one removes what it holds): faults show only after that."""
    time.sleep(seconds)


def expect_no_editor(session, editor_name, when):
    try:
        session.wait_for_focus(editor_name, timeout=1.5)
    except zv.JourneyFailure:
        pass
    else:
        zv.fail("an editor ('%s') holds the keyboard %s" % (editor_name, when))
    if session.find(editor_name):
        zv.fail("an editor ('%s') is open %s" % (editor_name, when))


def make_with_text(session, tool, editor_name, at, words):
    session.menu("Tools", tool)
    session.click_at(*session.settled_page_frame().to_screen(*at))
    field = session.wait_for_focus(editor_name)
    session.type_text(words)
    session.wait_until(lambda: session.text(field) == words, lambda: "the editor shows '%s'" % session.text(field))
    session.key("Escape")
    session.wait_until(lambda: focused_name(session) != editor_name, "the editor closed by Escape")


def journey_note_redo_keeps_its_text(session):
    path, original = open_fixture(session)
    words = "remember me"
    make_with_text(session, "Note", "Note text", (400, 500), words)
    session.key("ctrl+z")
    session.key("ctrl+z")
    session.key("ctrl+shift+z")
    expect_no_editor(session, "Note text", "after the redo of the note")
    # Escape and the Edit menu used to close that editor and remove the note as empty.
    session.key("Escape")
    undo, redo, redo_enabled = undo_redo_titles(session)
    if undo != "Undo Add Note" or redo != "Redo Edit Note" or not redo_enabled:
        zv.fail("after the redo of the note the Edit menu reads '%s' and '%s' (enabled: %s)"
                % (undo, redo, redo_enabled))
    session.key("ctrl+shift+z")
    settle(session)
    save(session, path)
    added = zv.assert_only_changed(original, path, {0: ["/Text"]})
    contents = zv.text_of(added[0][0].get("/Contents", ""))
    if contents != words:
        zv.fail("the redone note holds '%s', expected '%s'" % (contents, words))


def journey_text_box_and_square_undone_and_redone(session):
    path, original = open_fixture(session)
    words = "Box words"
    make_with_text(session, "Text", "Text box", (100, 520), words)
    session.menu("Tools", "Square")
    session.drag(330, 420, 450, 520, frame=session.settled_page_frame())
    for _ in range(3):
        session.key("ctrl+z")
    settle(session)
    for _ in range(2):
        session.key("ctrl+shift+z")
    expect_no_editor(session, "Text box", "after the redo of the text box")
    undo, redo, redo_enabled = undo_redo_titles(session)
    if undo != "Undo Edit Note" or redo != "Redo Add Note" or not redo_enabled:
        zv.fail("after two redos the Edit menu reads '%s' and '%s' (enabled: %s)" % (undo, redo, redo_enabled))
    session.key("ctrl+shift+z")
    settle(session)
    save(session, path)
    added = zv.assert_only_changed(original, path, {0: ["/FreeText", "/Square"]})
    box = [a for a in added[0] if a.get("/Subtype") == "/FreeText"][0]
    if zv.text_of(box.get("/Contents", "")) != words:
        zv.fail("the redone text box holds '%s'" % zv.text_of(box.get("/Contents", "")))
    if words not in zv.pdftotext(path):
        zv.fail("another reader does not show the box's words: %r" % zv.pdftotext(path))


def journey_undone_deletion_leaves_the_undo_keys_to_the_document(session):
    path, original = open_fixture(session)
    words = "Box words"
    make_with_text(session, "Text", "Text box", (100, 520), words)
    session.key("Delete")
    session.key("ctrl+z")
    # The deletion undone puts the box back with its editor open.
    field = session.wait_for_focus("Text box")
    if session.text(field) != words:
        zv.fail("the box put back shows '%s'" % session.text(field))
    # The next Ctrl+Z is the document's: it undoes the box's text, and the editor closes.
    session.key("ctrl+z")
    expect_no_editor(session, "Text box", "after the second Ctrl+Z")
    undo, redo, redo_enabled = undo_redo_titles(session)
    if redo != "Redo Edit Note" or not redo_enabled:
        zv.fail("after undoing the deletion and then once more the Edit menu reads '%s' and '%s' (enabled: %s)"
                % (undo, redo, redo_enabled))
    session.key("ctrl+shift+z")
    settle(session)
    undo, redo, redo_enabled = undo_redo_titles(session)
    if undo != "Undo Edit Note" or redo != "Redo Delete Annotation" or not redo_enabled:
        zv.fail("after the redo of the text the Edit menu reads '%s' and '%s' (enabled: %s)"
                % (undo, redo, redo_enabled))
    save(session, path)
    added = zv.assert_only_changed(original, path, {0: ["/FreeText"]})
    if zv.text_of(added[0][0].get("/Contents", "")) != words:
        zv.fail("the box holds '%s'" % zv.text_of(added[0][0].get("/Contents", "")))
    if words not in zv.pdftotext(path):
        zv.fail("another reader does not show the box's words: %r" % zv.pdftotext(path))


def journey_text_box_dragged_out(session):
    path, original = open_fixture(session)
    session.menu("Tools", "Text")
    # A rectangle from (150, 380) to (390, 460), points from the page's top-left.
    frame = session.settled_page_frame()
    session.drag(150, 380, 390, 460, frame=frame)
    field = session.wait_for_focus("Text box")
    settle(session)
    if focused_name(session) != "Text box" or not session.find("Text box"):
        zv.fail("the dragged text box's editor did not stay open")
    x, y, width, height = session.extents(field)
    if abs(width - 240 * frame.scale) > 4 or abs(height - 80 * frame.scale) > 4:
        zv.fail("the editor is %dx%d pixels, not the dragged rectangle's %dx%d"
                % (width, height, 240 * frame.scale, 80 * frame.scale))
    words = "Drawn by a drag"
    session.type_text(words)
    session.wait_until(lambda: session.text(field) == words, lambda: "the box's field shows '%s'" % session.text(field))
    session.key("Escape")
    settle(session)
    undo, _, _ = undo_redo_titles(session)
    if undo != "Undo Edit Note":
        zv.fail("after typing into the dragged box the Edit menu reads '%s'" % undo)
    save(session, path)
    added = zv.assert_only_changed(original, path, {0: ["/FreeText"]})
    box = added[0][0]
    if zv.text_of(box.get("/Contents", "")) != words:
        zv.fail("the dragged box holds '%s'" % zv.text_of(box.get("/Contents", "")))
    # The dragged rectangle in PDF space (y upwards on a 792-point page).
    rect = box.get("/Rect")
    wanted = (150, 792 - 460, 390, 792 - 380)
    if not rect or any(abs(a - b) > 3 for a, b in zip(rect, wanted)):
        zv.fail("the box's /Rect is %s, not the dragged rectangle %s" % (rect, wanted))
    if words not in zv.pdftotext(path):
        zv.fail("another reader does not show the box's words: %r" % zv.pdftotext(path))


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
