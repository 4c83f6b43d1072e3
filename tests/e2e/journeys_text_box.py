#!/usr/bin/env python3
"""Text boxes: a box another program drew and styled is edited in the window, grows to show its
words while they are typed, and the saved file keeps its style."""

import os

import zvharness as zv


def journey_foreign_text_box_edited(session):
    # drawn-elsewhere.pdf: a blue 8-point box of 68 x 10 points at (100, 700) in PDF space, its
    # style in /DA, /DS and the rich text /RC, its look its own.
    path = session.copy_in(zv.fixture_path("drawn-elsewhere.pdf"))
    session.start(path)
    session.wait_for("drawn-elsewhere", "page tab")
    page_height = 792
    middle = (134, page_height - 705)
    session.click_at(*session.settled_page_frame().to_screen(*middle))
    frame = session.settled_page_frame()
    session.move_to(*frame.to_screen(*middle))
    session.xdotool("click", "--repeat", 2, "--delay", 80, 1)
    field = session.wait_for_focus("Text box")
    session.key("ctrl+End")
    session.type_text(" EDITED and more")
    wanted = "FreeText EDITED and more"
    session.wait_until(lambda: session.text(field) == wanted, lambda: "the box's field shows '%s'" % session.text(field))
    x, y, width, height = session.extents(field)
    if height < 2 * 10 * frame.scale:
        zv.fail("the field did not grow to show the typed lines: %d pixels high at scale %.2f" % (height, frame.scale))
    session.screenshot("foreign_text_box_while_typing")
    session.key("Escape")
    before = zv.file_signature(path)
    session.menu("File", "Save")
    zv.wait_for_file_change(path, before)

    boxes = zv.PdfObjects(path).annotations(0, "/FreeText")
    if len(boxes) != 1:
        zv.fail("the file holds %d text boxes" % len(boxes))
    box = boxes[0]
    if zv.text_of(box.get("/Contents", "")) != wanted:
        zv.fail("the box holds '%s'" % zv.text_of(box.get("/Contents", "")))
    rect = box.get("/Rect")
    if not rect or rect[3] - rect[1] < 20 or abs(rect[3] - 710) > 0.5:
        zv.fail("the box did not grow downwards from its top edge: %s" % rect)
    if "0 0 1 rg" not in zv.text_of(box.get("/DA", "")) or "#0000ff" not in zv.text_of(box.get("/DS", "")):
        zv.fail("the box lost its blue: /DA %s, /DS %s" % (box.get("/DA"), box.get("/DS")))
    if wanted not in zv.text_of(box.get("/RC", "")):
        zv.fail("the rich text does not say the new words: %s" % box.get("/RC"))
    shown = zv.pdftotext(path)
    if "EDITED" not in shown or "more" not in shown:
        zv.fail("another reader does not show every word: %r" % shown)


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
