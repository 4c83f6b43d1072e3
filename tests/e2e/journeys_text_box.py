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


def rects_overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def journey_turned_boxes_grow_short_of_each_other(session):
    # narrow-turned-boxes.pdf: four boxes of one "K" in 10 pt, turned 0, 90, 180 and 270 degrees,
    # as a web viewer writes them. Each is opened by a double click and given a long tail of
    # words: each grows, wrapping or turning back, short of the others and of the page's edge.
    path = session.copy_in(zv.fixture_path("narrow-turned-boxes.pdf"))
    session.start(path)
    session.wait_for("narrow-turned-boxes", "page tab")
    page_height = 792
    tail = " more words and a much longer tail"
    for rect in [box["/Rect"] for box in zv.PdfObjects(path).annotations(0, "/FreeText")]:
        middle = ((rect[0] + rect[2]) / 2, page_height - (rect[1] + rect[3]) / 2)
        session.click_at(*session.settled_page_frame().to_screen(*middle))
        session.move_to(*session.settled_page_frame().to_screen(*middle))
        session.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        field = session.wait_for_focus("Text box")
        session.key("ctrl+End")
        session.type_text(tail)
        session.wait_until(lambda: session.text(field) == "K" + tail,
                           lambda: "the box's field shows '%s'" % session.text(field))
        session.key("Escape")
        session.wait_for_focus("Document view")
        # Back to the page's top, where the box turned three quarters lies.
        session.key("Home")
    session.screenshot()
    before = zv.file_signature(path)
    session.menu("File", "Save")
    zv.wait_for_file_change(path, before)

    boxes = zv.PdfObjects(path).annotations(0, "/FreeText")
    if sorted(zv.text_of(b.get("/Contents", "")) for b in boxes) != ["K" + tail] * 4:
        zv.fail("the boxes hold %s" % [zv.text_of(b.get("/Contents", "")) for b in boxes])
    rects = [(b.get("/Rotate", 0), b["/Rect"]) for b in boxes]
    for i, (turn, rect) in enumerate(rects):
        if rect[0] < -0.01 or rect[1] < -0.01 or rect[2] > 612.01 or rect[3] > 792.01:
            zv.fail("the box turned %s reaches past the page: %s" % (turn, rect))
        for other_turn, other in rects[i + 1:]:
            if rects_overlap(rect, other):
                zv.fail("the boxes turned %s and %s overlap: %s and %s" % (turn, other_turn, rect, other))
    shown = zv.pdftotext(path)
    if shown.count("tail") != 4:
        zv.fail("another reader does not show every box's last word: %r" % shown)


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
