#!/usr/bin/env python3
"""Popovers in the real window: the annotation bar's style pickers open beside their buttons, on
the left; a click on another picker's button closes the open picker and opens that one; the
table of contents' destination editor is a popover that follows the night theme."""

import journeys_keyboard as keyboard
import journeys_themes as themes
import zvharness as zv

# The mean grey levels (0-255) the theme journeys read things as: the pickers in the night
# theme are 51-73.
DARK_AT_MOST = themes.DARK_AT_MOST
LIGHT_AT_LEAST = themes.LIGHT_AT_LEAST


def assert_beside_on_the_left(session, name, popover, button, window):
    """On the button's left, level with it, inside the window from top to bottom; on its right
    only where the screen has no room on its left."""
    px, py, pw, ph = popover
    bx, by, bw, bh = button
    wx, wy, ww, wh = window
    if px < bx + bw and px + pw > bx and py < by + bh and py + ph > by:
        zv.fail("the %s picker %s covers its button %s" % (name, popover, button))
    if not (py < by + bh and py + ph > by):
        zv.fail("the %s picker %s is not beside its button %s, level with it" % (name, popover, button))
    room_on_the_left = bx - pw > 0
    if room_on_the_left and px + pw > bx:
        zv.fail("the %s picker %s is not on its button's left %s" % (name, popover, button))
    if not room_on_the_left and px < bx + bw:
        zv.fail("the %s picker %s, with no room on the left, is not on its button's right %s" % (name, popover, button))
    if py < wy or py + ph > wy + wh:
        zv.fail("the %s picker %s sticks out of the window %s" % (name, popover, window))


def closed(session):
    return keyboard.dialog_of_or_none(session.focused()) is None


@zv.with_window_manager
def journey_annotation_pickers_open_beside_their_buttons(session):
    path = keyboard.write_pages(session, "styles.pdf", 1)
    frame = session.start(path)
    session.wait_for("styles", "page tab")
    session.click(session.wait_for("Annotate"))
    bar = session.wait_for("Annotation tools")
    window = session.extents(frame)
    for tool, picker in (("Text", "Font"), ("Square", "Colour"), ("Square", "Line Style")):
        session.click(session.wait_for(tool, root=bar))
        button = session.wait_for(picker, root=bar)
        session.click(button)
        popover = keyboard.popover_frame(session, picker)
        assert_beside_on_the_left(session, picker, popover, session.extents(button), window)
        session.screenshot("pickers-beside-%s" % picker.replace(" ", "-").lower())
        session.key("Escape")
        session.wait_until(lambda: closed(session), "the %s picker did not close on Escape" % picker)


def open_picker(session):
    """The name of the popover that has the keyboard, or None."""
    dialog = keyboard.dialog_of_or_none(session.focused())
    return dialog.name if dialog is not None else None


@zv.with_window_manager
def journey_a_click_on_another_pickers_button_opens_that_picker(session):
    path = keyboard.write_pages(session, "two.pdf", 2)
    session.start(path)
    session.wait_for("two", "page tab")
    zoom = session.wait_for("Zoom")
    layout = session.wait_for("Layout")

    session.click(zoom)
    session.wait_until(lambda: open_picker(session) == "Zoom", "the zoom picker did not open")
    session.wait_until(lambda: session.is_checked(zoom), "the Zoom button is not on while its picker shows")

    # One click on Layout: the zoom picker closes and the layout picker opens.
    session.click(layout)
    session.wait_until(lambda: open_picker(session) == "Layout",
                       lambda: "one click on Layout while the zoom picker showed left %s open, not the layout picker"
                       % open_picker(session))
    session.wait_until(lambda: not session.is_checked(zoom) and session.is_checked(layout),
                       lambda: "after the click on Layout: Zoom %s, Layout %s (expected off, on)"
                       % (session.is_checked(zoom), session.is_checked(layout)))
    session.screenshot("layout-after-zoom")

    # A click on its own button only closes it.
    session.click(layout)
    session.wait_until(lambda: open_picker(session) is None and session.focused() is not None,
                       lambda: "a click on Layout left %s open" % open_picker(session))
    session.wait_until(lambda: not session.is_checked(layout) and not session.is_checked(zoom),
                       lambda: "after closing: Zoom %s, Layout %s (expected both off)"
                       % (session.is_checked(zoom), session.is_checked(layout)))


@zv.with_window_manager
def journey_destination_editor_in_the_night_theme(session):
    path = session.copy_in(zv.fixture_path("outline.pdf"))
    session.start(path)
    session.wait_for("outline", "page tab")
    toc = session.wait_for("Table of contents")
    session.menu("View", "Theme", "Night")
    session.click(session.wait_for("Chapter 2", root=toc))
    session.click(session.wait_for("Edit Outline Item"))
    field = session.wait_for_focus("Page", "text")
    editor = keyboard.dialog_of(field)
    if editor.name != "Outline Item Destination":
        zv.fail("the destination editor is read as '%s'" % editor.name)
    area = session.extents(editor)
    session.wait_until(lambda: session.mean_grey(area) <= DARK_AT_MOST,
                       lambda: "night theme: the destination editor reads as mean grey %d, expected at most %d"
                       % (session.mean_grey(area), DARK_AT_MOST))
    tx, ty, tw, th = session.extents(toc)
    if area[0] < tx + tw - 40:
        zv.fail("the destination editor %s is not to the right of the table of contents %s" % (area, (tx, ty, tw, th)))
    session.screenshot("destination-editor-night")

    # A click outside it hands the page typed back, as Return does.
    session.key("ctrl+a")
    session.type_text("4")
    x, y, w, h = session.extents(session.pdf_view())
    session.click_at(x + w // 2, y + h // 2)
    session.wait_until(lambda: closed(session), "a click outside did not close the destination editor")
    session.wait_until(lambda: session.find("Page 4", root=toc) is not None and
                       row_page(session, toc, "Chapter 2") == "4",
                       lambda: "Chapter 2 leads to page %s after the edit, expected 4" % row_page(session, toc, "Chapter 2"))

    session.menu("View", "Theme", "Blue")
    session.click(session.wait_for("Chapter 1", root=toc))
    session.click(session.wait_for("Edit Outline Item"))
    editor = keyboard.dialog_of(session.wait_for_focus("Page", "text"))
    area = session.extents(editor)
    session.wait_until(lambda: session.mean_grey(area) >= LIGHT_AT_LEAST,
                       lambda: "blue theme: the destination editor reads as mean grey %d, expected at least %d"
                       % (session.mean_grey(area), LIGHT_AT_LEAST))
    session.key("Escape")
    session.wait_until(lambda: closed(session), "Escape did not close the destination editor")


def row_page(session, toc, title):
    """The page the table of contents shows beside the row of that title."""
    row = session.find(title, root=toc)
    if row is None:
        return None
    x, y, w, h = session.extents(row)
    for cell in session.find_all(root=toc):
        cx, cy, cw, ch = session.extents(cell)
        if cell.name.startswith("Page ") and abs(cy - y) < max(2, h // 2) and cx > x:
            return cell.name[len("Page "):]
    return None


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
