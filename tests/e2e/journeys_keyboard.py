#!/usr/bin/env python3
"""Mouse, keyboard and windows as a desktop user expects them: a double click on a text box edits
it even though the first click brought the annotation bar; the page navigator gives the keyboard
back to the page; pickers drop down from their buttons inside the window; and a whole session
of opening, annotating, saving and paging without the mouse. F6 stops at the tab strip, a
focused list keeps Home and End for itself, the About window closes with Escape, and the arrows
go along a picker's columns."""

import os
import re

import handmade_pdfs
import zvharness as zv

# A page's height in points: the journeys' files are US Letter.
PAGE_HEIGHT = 792


def write_pages(session, name, count):
    """A PDF in the session's home with `count` pages, each saying its number."""
    path = os.path.join(session.home, name)
    return zv.write_text_pdf(path, [[(72, 720, 18, "Page %d of the %s" % (n, name[:-4])),
                                     (72, 680, 12, "Some words to read and mark on this page")]
                                    for n in range(1, count + 1)])


def dialog_of(node):
    """The popover (a dialog to assistive technology) that holds the accessible."""
    while node is not None:
        if node.getRoleName() == "dialog":
            return node
        node = node.parent
    zv.fail("the focus is in no popover")


def popover_frame(session, opened_by):
    """Where the popover that took the keyboard is, once it opened from the button. A busy
    program's focus news can arrive late, so the focus is followed until it is in the popover."""
    focused = session.wait_until(
        lambda: (lambda f: f if f is not None and f.name != opened_by and dialog_of_or_none(f) is not None
                 else None)(session.focused()),
        lambda: "the %s picker took no keyboard focus into a popover (the focus: %s '%s')"
        % (opened_by, session.focused() and session.focused().getRoleName(), session.focused() and session.focused().name))
    return session.extents(dialog_of(focused))


def assert_drops_down(session, name, popover, button, window):
    px, py, pw, ph = popover
    bx, by, bw, bh = button
    wx, wy, ww, wh = window
    sw, sh = session.size
    if py < by + bh and py + ph > by and px < bx + bw and px + pw > bx:
        zv.fail("the %s picker %s covers its button %s" % (name, popover, button))
    if not (py >= by + bh or py + ph <= by):
        zv.fail("the %s picker %s is beside its button %s, not below or above it" % (name, popover, button))
    if px + pw <= bx or px >= bx + bw:
        zv.fail("the %s picker %s does not hang from its button %s" % (name, popover, button))
    if px < 0 or py < 0 or px + pw > sw or py + ph > sh:
        zv.fail("the %s picker %s is off the screen %s" % (name, popover, session.size))
    if px < wx or px + pw > wx + ww:
        zv.fail("the %s picker %s sticks out of the window %s" % (name, popover, window))
    if py < wy:
        zv.fail("the %s picker %s covers the window's title bar (window %s)" % (name, popover, window))


@zv.with_window_manager
def journey_double_click_edits_a_text_box_with_the_bar_hidden(session):
    # notes.pdf: the text box "Hello box" spans 100..300 x 500..560 in PDF space.
    path = session.copy_in(zv.fixture_path("notes.pdf"))
    session.start(path)
    session.wait_for("notes", "page tab")
    if session.find("Annotation tools") is not None:
        zv.fail("the annotation bar shows before anything was selected")
    before = session.page_frame()
    session.move_to(*before.to_screen(200, PAGE_HEIGHT - 530))
    session.xdotool("click", "--repeat", 2, "--delay", 120, 1)
    # The first click selected the box and brought the bar; the second opened its editor.
    session.wait_for("Annotation tools")
    session.wait_for_focus("Text box")
    after = session.page_frame()
    if (after.left, after.top, after.scale) != (before.left, before.top, before.scale):
        zv.fail("the page moved from %s to %s when the bar appeared"
                % ((before.left, before.top, before.scale), (after.left, after.top, after.scale)))
    session.key("End")
    session.type_text(" and more")
    session.key("Escape")
    session.wait_for_focus("Document view")
    saved_before = zv.file_signature(path)
    session.key("ctrl+s")
    zv.wait_for_file_change(path, saved_before)
    boxes = zv.PdfObjects(path).all_annotations("/FreeText")
    if len(boxes) != 1 or zv.text_of(boxes[0].get("/Contents", "")) != "Hello box and more":
        zv.fail("the text box holds %s, expected 'Hello box and more'"
                % [zv.text_of(b.get("/Contents", "")) for b in boxes])


@zv.with_window_manager
def journey_go_to_page_gives_the_keyboard_back(session):
    short = write_pages(session, "short.pdf", 2)
    long = write_pages(session, "long.pdf", 8)
    session.start(short, long)
    session.wait_for("long", "page tab")
    session.wait_until(lambda: session.window_title() == "long",
                       lambda: "the window shows '%s', expected 'long'" % session.window_title())
    session.click(session.pdf_view())
    for close, page in (("Return", 3), ("Escape", None)):
        session.key("ctrl+g")
        session.wait_for_focus("Page number")
        if page:
            session.key("ctrl+a")
            session.type_text(str(page))
        session.key(close)
        session.wait_for_focus("Document view")
        if page:
            session.assert_page_shown(page)
        # Page Down reaches the page, and Left turns it back instead of choosing another tab.
        top = session.page_frame().top
        shown = session.page_shown()
        session.key("Next")
        session.wait_until(lambda: session.page_frame().top != top or session.page_shown() != shown,
                           "Page Down after the page navigator (%s) moved nothing" % close)
        session.key("Left")
        session.key("Left")
        if session.window_title() != "long":
            zv.fail("Left after the page navigator (%s) chose the tab '%s'" % (close, session.window_title()))


@zv.with_window_manager
def journey_pickers_drop_down_from_their_buttons(session):
    path = write_pages(session, "pickers.pdf", 1)
    frame = session.start(path)
    session.wait_for("pickers", "page tab")
    window = session.extents(frame)
    # The annotation bar's pickers open beside their buttons instead (journeys_popovers.py).
    for picker in ("Zoom", "Layout", "Theme"):
        button = session.wait_for(picker)
        session.click(button)
        popover = popover_frame(session, picker)
        assert_drops_down(session, picker, popover, session.extents(button), window)
        session.screenshot("pickers-%s" % picker.replace(" ", "-").lower())
        session.key("Escape")
        session.wait_until(lambda: session.focused() is not None and session.focused().name != "" and
                           dialog_of_or_none(session.focused()) is None,
                           "the %s picker did not close on Escape" % picker)


@zv.with_window_manager
def journey_layout_picker_keeps_the_keyboard_on_what_it_shows(session):
    path = write_pages(session, "layout.pdf", 1)
    session.start(path)
    session.wait_for("layout", "page tab")
    hidden = {"Swap Views", "Open a Document in the Left View", "Open a Document in the Right View"}

    def walk(popover, count):
        """The names Tab reaches in the popover; each must lie inside it."""
        px, py, pw, ph = popover
        names = []
        for _ in range(count):
            node = session.press_for_focus("Tab")
            if node is None:
                continue
            x, y, w, h = session.extents(node)
            if x < px or y < py or x + w > px + pw or y + h > py + ph:
                zv.fail("Tab reached %s at %s, outside the layout picker %s" % (focus_name(node), (x, y, w, h), popover))
            names.append(node.name)
        return names

    # Not split: the picker leaves its document part out, and the keyboard stays off it.
    session.click(session.wait_for("Layout"))
    reached = walk(popover_frame(session, "Layout"), 8)
    if hidden & set(reached):
        zv.fail("Tab reached the controls the picker leaves out: %s" % sorted(hidden & set(reached)))
    session.screenshot("layout-picker-not-split")
    session.key("Escape")
    session.wait_until(lambda: dialog_of_or_none(session.focused()) is None, "Escape did not close the layout picker")

    # Split side by side: the document part shows and Tab reaches its controls.
    session.click(session.wait_for("Layout"))
    popover_frame(session, "Layout")
    session.tab_to("Split Side by Side")
    session.key("space")
    session.wait_until(lambda: len(session.find_all("Document view")) == 2, "Space on Split Side by Side did not split the tab")
    session.key("Escape")
    session.wait_until(lambda: dialog_of_or_none(session.focused()) is None, "Escape did not close the layout picker")
    session.click(session.wait_for("Layout"))
    reached = walk(popover_frame(session, "Layout"), 12)
    if not hidden <= set(reached):
        zv.fail("split, Tab did not reach %s (it reached %s)" % (sorted(hidden - set(reached)), reached))
    session.screenshot("layout-picker-split")
    session.key("Escape")


def dialog_of_or_none(node):
    try:
        while node is not None:
            if node.getRoleName() == "dialog":
                return node
            node = node.parent
    except Exception:
        return None
    return None


@zv.with_window_manager
def journey_keyboard_only(session):
    memo = write_pages(session, "memo.pdf", 1)
    long = write_pages(session, "long.pdf", 6)
    session.start(with_files=False)

    # Open the one-page file from the keyboard.
    session.key("ctrl+o")
    session.wait_for(role="dialog")
    session.wait_for_focus(role="text")
    session.type_text(memo)
    session.key("Return")
    session.wait_gone(role="dialog")
    session.wait_for("memo", "page tab")
    session.page_frame()

    # Tab reaches the toolbar's Annotate toggle; Space shows the annotation bar.
    annotate = session.tab_to("Annotate")
    session.key("space")
    session.wait_until(lambda: session.is_checked(annotate), "Space did not press Annotate")
    session.wait_for("Annotation tools")

    # On with Tab into the bar: Return picks the square tool, then its colour from the picker.
    square = session.tab_to("Square")
    session.key("Return")
    session.wait_until(lambda: session.is_checked(square), "Return did not choose the square tool")
    session.tab_to("Colour")
    session.key("Return")
    first = session.wait_until(lambda: (lambda f: f if f is not None and f.name != "Colour" else None)(session.focused()),
                               "the colour picker took no keyboard focus")
    chosen = session.press_for_focus("Down") or first
    chosen_name = chosen.name
    session.key("Return")
    # The square tool's colour is now a setting of the user's.
    settings = os.path.join(session.env["XDG_CONFIG_HOME"], "Zelvado", "Zelvado.conf")

    def stored():
        try:
            with open(settings, errors="replace") as f:
                return "Ann_SquareColor" in f.read()
        except OSError:
            return False
    session.wait_until(stored, "choosing '%s' with Return stored no colour for the square tool" % chosen_name)
    session.key("Escape")
    session.wait_for_focus("Colour")
    session.screenshot("keyboard-only-tool-and-colour")

    # F6 goes round the areas to the page; Ctrl+A selects its text.
    for _ in range(8):
        node = session.press_for_focus("F6")
        if node is not None and node.name == "Document view":
            break
    else:
        zv.fail("F6 never reached the document view")
    session.key("ctrl+a")

    # Shift+Tab back into the bar to Highlight: Return marks the selected text.
    session.tab_to("Highlight", key="shift+Tab")
    session.key("Return")
    before = zv.file_signature(memo)
    session.key("ctrl+s")
    zv.wait_for_file_change(memo, before)
    highlights = zv.PdfObjects(memo).all_annotations("/Highlight")
    if len(highlights) != 1:
        zv.fail("the saved file holds %d highlights, expected 1" % len(highlights))
    zv.run_tool("qpdf", "--check", memo)

    # The long file, by the keyboard too: Ctrl+G to page 4, then Page Down pages on.
    session.key("ctrl+o")
    session.wait_for(role="dialog")
    session.wait_for_focus(role="text")
    session.type_text(long)
    session.key("Return")
    session.wait_gone(role="dialog")
    session.wait_for("long", "page tab")
    session.page_frame()
    session.key("ctrl+g")
    session.wait_for_focus("Page number")
    session.key("ctrl+a")
    session.type_text("4")
    session.key("Return")
    session.wait_for_focus("Document view")
    session.assert_page_shown(4)
    for _ in range(4):
        session.key("Next")
        if zv.poll(lambda: session.page_shown().startswith("5 /"), 2):
            break
    session.assert_page_shown(5)
    session.screenshot()


def focus_name(node):
    return "%s '%s'" % (node.getRoleName(), node.name) if node is not None else "(the focus stayed)"


def on_tab_strip(node):
    return node is not None and node.getRoleName() in ("page tab list", "page tab")


@zv.with_window_manager
def journey_f6_stops_at_the_tab_strip(session):
    path = write_pages(session, "areas.pdf", 2)
    session.start(path)
    session.wait_for("areas", "page tab")
    session.click(session.pdf_view())
    session.wait_for_focus("Document view")
    # The page is the last area: F6 goes round to the first, the tab strip at the window's top.
    node = session.press_for_focus("F6")
    if not on_tab_strip(node):
        zv.fail("F6 from the page went to %s, not the tab strip" % focus_name(node))
    session.screenshot("f6-on-the-tab-strip")
    node = session.press_for_focus("F6")
    if node is None or on_tab_strip(node) or node.name == "Document view":
        zv.fail("F6 from the tab strip went to %s, not the toolbar" % focus_name(node))
    node = session.press_for_focus("shift+F6")
    if not on_tab_strip(node):
        zv.fail("Shift+F6 from the toolbar went to %s, not the tab strip" % focus_name(node))
    session.key("shift+F6")
    session.wait_for_focus("Document view")
    node = session.press_for_focus("F6")
    if not on_tab_strip(node):
        zv.fail("F6 from the page went to %s the second time round, not the tab strip" % focus_name(node))


def go_to_page(session, page):
    session.key("ctrl+g")
    session.wait_for_focus("Page number")
    session.key("ctrl+a")
    session.type_text(str(page))
    session.key("Return")
    session.wait_for_focus("Document view")
    session.assert_page_shown(page)


def journey_home_and_end_move_in_a_focused_list(session):
    path = write_pages(session, "listed.pdf", 6)
    session.start(path)
    session.wait_for("listed", "page tab")
    session.click(session.pdf_view())
    for page in (2, 4):
        go_to_page(session, page)
        session.key("ctrl+d")
    session.key("F9")
    session.menu("View", "Sidebar", "Bookmarks")
    session.wait_for("Bookmarks ( 2 )", "label")
    bookmarks = session.wait_for("Bookmarks", "tree")
    session.click(session.wait_for(re.compile(r"^(Page )?2$"), root=bookmarks))
    session.assert_page_shown(2)
    # In the list, End and Home go to its last and first bookmark, not the document's last and
    # first page, which they are the window's keys for elsewhere.
    session.key("End")
    session.assert_page_shown(4)
    session.key("Home")
    session.assert_page_shown(2)
    # On the page they are the window's again.
    session.click(session.pdf_view())
    session.key("End")
    session.assert_page_shown(6)


def is_selected(node):
    return node is not None and node.getState().contains(zv.pyatspi.STATE_SELECTED)


def assert_home_and_end_go_to_the_first_and_last_row(session, first, last, pages):
    """In the focused list, on a row between `first` and `last` (accessibles of its first and
    last row below the headings, on pages `pages`): End selects the last and shows its page, Home
    the first, its page and the heading above it."""
    session.key("End")
    session.wait_until(lambda: is_selected(last), "End did not select '%s'" % last.name)
    session.assert_page_shown(pages[1])
    session.key("Home")
    session.wait_until(lambda: is_selected(first), "Home did not select '%s'" % first.name)
    session.assert_page_shown(pages[0])
    if is_selected(last):
        zv.fail("Home left '%s' selected" % last.name)


def journey_home_and_end_in_the_search_results_and_the_annotation_list(session):
    # The first row of either list heads a page ("Page 1"): Home goes to the row below it.
    path = handmade_pdfs.write(os.path.join(session.home, "rows.pdf"),
                               ["needle one", "nothing", "needle three", "nothing", "needle five"],
                               square_pages=(2, 4, 5))
    session.start(path)
    session.wait_for("rows", "page tab")
    session.menu("Edit", "Find")
    session.wait_for_focus("Search", "text")
    session.type_text("needle")
    results = session.wait_for("Search results", "tree")
    session.wait_for("Found: 3", "label")
    matches = [session.wait_for(re.compile(r"^needle %s$" % word), root=results) for word in ("one", "three", "five")]
    session.click(matches[1])
    session.assert_page_shown(3)
    assert_home_and_end_go_to_the_first_and_last_row(session, matches[0], matches[2], (1, 5))
    session.screenshot(session.journey + "-search")
    session.click(session.wait_for("Stop searching", "push button"))

    session.menu("View", "Sidebar", "Annotations")
    annotations = session.wait_for("Annotations", "tree")
    squares = [session.wait_for(re.compile(r"Square on page %d" % n), root=annotations) for n in (2, 4, 5)]
    session.click(squares[1])
    session.assert_page_shown(4)
    assert_home_and_end_go_to_the_first_and_last_row(session, squares[0], squares[2], (2, 5))
    session.screenshot(session.journey + "-annotations")


@zv.with_window_manager
def journey_about_window_closes_with_escape(session):
    session.start(with_files=False)
    session.menu("Help", "About Zelvado")
    session.wait_for(re.compile(r"^Version: "), "label")
    session.wait_until(lambda: session.windows_named("About Zelvado"), "the About window did not show")
    session.screenshot("about-window")
    session.key("Escape")
    session.wait_until(lambda: not session.windows_named("About Zelvado"), "Escape left the About window open")


@zv.with_window_manager
def journey_line_picker_arrows_keep_to_a_column(session):
    path = write_pages(session, "lines.pdf", 1)
    session.start(path)
    session.wait_for("lines", "page tab")
    session.click(session.wait_for("Annotate"))
    bar = session.wait_for("Annotation tools")
    session.click(session.wait_for("Square", root=bar))
    session.click(session.wait_for("Line Style", root=bar))
    first = session.wait_until(lambda: (lambda f: f if f is not None and f.name.startswith("Line Width") else None)(
        session.focused()), "the line picker took no keyboard focus on a width")
    width = int(re.match(r"Line Width (\d+) pt", first.name).group(1))
    if width >= 10:
        zv.fail("the square tool's width is %d pt: no room below it" % width)
    # Down goes on in the width column; Right goes across to the type column (the square has
    # no arrows), to its lower button, the one most level with a width below 2 pt's; Left comes
    # back level with it, and Up goes on up the width column.
    steps = [("Down", "Line Width %d pt" % (width + 1)), ("Right", "Dashed Line"), ("Left", "Line Width 2 pt"),
             ("Up", "Line Width 1 pt"), ("Up", None)]
    for key, expected in steps:
        node = session.press_for_focus(key)
        if (node.name if node is not None else None) != expected:
            zv.fail("%s went to %s, expected %s" % (key, focus_name(node), expected or "nowhere (the column's top)"))
    session.screenshot("line-picker-keys")
    session.key("Escape")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
