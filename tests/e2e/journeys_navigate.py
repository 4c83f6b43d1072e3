#!/usr/bin/env python3
"""Finding one's way: bookmarks, search, split views."""

import os
import re
import time

import zvharness as zv


def open_fixture(session, name="text.pdf"):
    path = session.copy_in(zv.fixture_path(name))
    session.start(path)
    session.wait_for("text", "page tab")
    return path, session.copy_in(path, "original.pdf")


# How much darker than what lies under it the shown badge reads (its ground is black at half
# opacity).
BADGE_DARKER_BY = 40


def journey_page_badge_comes_back_under_the_pointer(session):
    path = zv.write_text_pdf(os.path.join(session.home, "badge.pdf"),
                             [[(72, 720, 14, "Page %d" % n)] for n in range(1, 7)])
    session.start(path)
    session.wait_for("badge", "page tab")
    view = session.pdf_view()
    vx, vy, vw, vh = session.extents(view)
    away = (vx + 20, vy + 20)
    session.click_at(*away)
    badge = session.wait_for(re.compile(r"^\d+ / 6$"), "push button", root=view)
    area = session.extents(badge)

    # A page change (Go › Next Page) shows the badge; three quiet seconds and one of fading later it is gone.
    session.key("ctrl+Down")
    session.wait_until(lambda: session.page_shown() != "1 / 6", "Ctrl+Down did not turn the page")
    time.sleep(5)
    faded = session.mean_grey(area)

    # The pointer entering where it sits brings it back.
    session.move_to(area[0] + area[2] // 2, area[1] + area[3] // 2)
    session.wait_until(lambda: session.mean_grey(area) < faded - BADGE_DARKER_BY,
                       lambda: "the pointer entered the faded badge and it stayed away (mean grey %d, faded %d)"
                       % (session.mean_grey(area), faded))

    # Resting there, it stays through a page change and long after.
    shown = session.page_shown()
    session.key("ctrl+Down")
    session.wait_until(lambda: session.page_shown() != shown, "Ctrl+Down did not turn the page")
    time.sleep(5)
    resting = session.mean_grey(area)
    session.screenshot("page-badge-under-the-pointer")
    session.move_to(*away)
    time.sleep(2.5)
    left = session.mean_grey(area)
    if not resting < left - BADGE_DARKER_BY:
        zv.fail("with the pointer resting on it the badge faded after a page change (mean grey %d resting, %d once "
                "the pointer left)" % (resting, left))


def journey_search_steps(session):
    # One match at the top of page 1, one near the bottom of page 3, one in the middle of page 4.
    path = zv.write_text_pdf(session.copy_in(zv.fixture_path("text.pdf"), "search.pdf"), [
        [(72, 720, 14, "The needle at the top")], [(72, 400, 14, "nothing here")],
        [(72, 90, 14, "a needle near the bottom")], [(72, 400, 14, "the last needle")]])
    session.start(path)
    session.menu("Edit", "Find")
    session.wait_for_focus("Search", "text")
    # The search runs once typing pauses; Return would step on from its first match.
    session.type_text("needle")
    session.wait_for("Search results", "tree")
    # A screen reader reads the count the status line shows.
    session.wait_for("Found: 3", "label")
    next_match = session.wait_for("Next match", "push button")
    session.click(next_match)
    session.assert_page_shown(3)
    session.click(next_match)
    session.assert_page_shown(4)
    session.click(session.wait_for("Previous match", "push button"))
    session.assert_page_shown(3)


def selection_box(session, view):
    """The screen box of the selection the view shows (its light highlight, multiplied over the
    page), or None when none shows."""
    x, y, w, h = session.extents(view)
    image = session.grab(x, y, w, h)
    found = None
    for row in range(0, image.height, 2):
        for col in range(0, image.width, 2):
            r, g, b = image.pixel(col, row)
            if b > 150 and b - r > 40:
                found = (col, row, col, row) if found is None else (
                    min(found[0], col), min(found[1], row), max(found[2], col), max(found[3], row))
    return None if found is None else (x + found[0], y + found[1], x + found[2], y + found[3])


def journey_search_hits_with_keys(session):
    # One match a page: near the top of page 1 and 3, near the bottom of pages 2 and 5 (where a
    # view that scrolls the least leaves it at its very edge), in the middle of page 4; page 6
    # has none, so the view can centre the match near the bottom of page 5.
    filler = [(72, 400 - 20 * i, 11, "a line of other words on this page") for i in range(3)]
    spots = [740, 36, 756, 420, 24]
    path = zv.write_text_pdf(session.copy_in(zv.fixture_path("text.pdf"), "steps.pdf"),
                             [filler + [(300, y, 12, "the needle here")] for y in spots] + [filler])
    session.start(path)
    view = session.pdf_view()
    session.menu("Edit", "Find")
    session.wait_for_focus("Search", "text")
    # The search runs once typing pauses, and shows its first match.
    session.type_text("needle")
    session.wait_for("Found: 5", "label")

    def assert_hit_shown(page, how):
        session.assert_page_shown(page, view)
        vx, vy, vw, vh = session.extents(view)

        def shown_with_room():
            box = selection_box(session, view)
            return box is not None and box[1] - vy >= 30 and vy + vh - box[3] >= 30
        session.wait_until(shown_with_room, lambda: "after %s the match on page %d is at %s in a view from y %d to %d, "
                           "not shown with room around it" % (how, page, selection_box(session, view), vy, vy + vh))

    # Return and F3 step on, Shift+F3 and Shift+Return step back.
    assert_hit_shown(1, "the search")
    for keys, page in (("Return", 2), ("Return", 3), ("F3", 4), ("F3", 5), ("shift+F3", 4), ("shift+Return", 3),
                       ("shift+Return", 2)):
        session.key(keys)
        assert_hit_shown(page, keys)


def journey_bookmark_page(session):
    path, original = open_fixture(session)
    session.menu("Go", "Next Page")
    session.assert_page_shown(2)
    session.menu("Go", "Add Bookmark")
    before = zv.file_signature(path)
    session.menu("File", "Save")
    zv.wait_for_file_change(path, before)
    zv.assert_only_changed(original, path, outline_changed=True)
    saved = zv.PdfObjects(path)
    zv.assert_one_bookmark(saved, "one bookmark in 'My Bookmarks'")
    folder = saved.resolve(saved.resolve(saved.root["/Outlines"])["/First"])
    bookmark = saved.resolve(folder["/First"])
    destination = bookmark.get("/Dest") or saved.resolve(bookmark.get("/A", {})).get("/D")
    destination = saved.resolve(destination)
    if not destination or saved.canonical(destination[0]) != "page 2":
        zv.fail("the bookmark goes to %s, expected page 2" % saved.canonical(destination))


def pane_titles(session):
    """{"Pane A": (its left edge, the title over it), "Pane B": …} from the pane badges."""
    titles = {}
    for badge in session.find_all(re.compile("^Pane [AB]$"), "image"):
        bar = badge.parent
        labels = [bar.getChildAtIndex(i) for i in range(bar.childCount)
                  if bar.getChildAtIndex(i).getRoleName() == "label"]
        titles[badge.name] = (session.extents(badge)[0], labels[0].name if labels else None)
    return titles


def journey_split_and_swap(session):
    open_fixture(session)
    session.menu("View", "Split Side by Side")
    expected = {"Pane A": "text", "Pane B": "(empty)"}
    session.wait_until(lambda: {k: v[1] for k, v in pane_titles(session).items()} == expected,
                       lambda: "after the split the panes are %s, expected %s" % (pane_titles(session), expected))
    panes = pane_titles(session)
    if not panes["Pane A"][0] < panes["Pane B"][0]:
        zv.fail("the panes are not side by side, A on the left: %s" % panes)
    left, right = sorted(session.find_all("Document view"), key=lambda v: session.extents(v)[0])
    if session.extents(left)[1] != session.extents(right)[1]:
        zv.fail("the two views are not side by side")
    session.page_frame(left)

    session.menu("View", "Swap Split Views")
    expected = {"Pane A": "(empty)", "Pane B": "text"}
    session.wait_until(lambda: {k: v[1] for k, v in pane_titles(session).items()} == expected,
                       lambda: "after the swap the panes are %s, expected %s" % (pane_titles(session), expected))
    # The document's pages are now in the right-hand view.
    left, right = sorted(session.find_all("Document view"), key=lambda v: session.extents(v)[0])
    frame = session.page_frame(right)
    if not session.extents(right)[0] <= frame.left < session.extents(right)[0] + session.extents(right)[2]:
        zv.fail("the document's page is not in the right-hand view after the swap")
    # The tab and the window are titled after pane A, which is now the empty one.
    if session.window_title() != "(empty)":
        zv.fail("the window title is '%s', expected pane A's '(empty)'" % session.window_title())


def journey_table_of_contents_of_a_long_manual(session):
    # A manual of 236 pages whose 187 outline items reach their pages through go-to actions
    # and named destinations, as texinfo, LaTeX and Distiller write them.
    path = session.copy_in(zv.repository_corpus_path("R-exts.pdf"))
    items = zv.outline_pages(path)
    if len(items) != 187 or any(page is None for _, _, page in items):
        zv.fail("MuPDF reads the manual's outline as %d items, %d without page"
                % (len(items), sum(page is None for _, _, page in items)))
    page_of = {title: page for _, title, page in items}
    session.start(path)
    session.wait_for("R-exts", "page tab")
    # The file asks for its outline: the sidebar shows it, and its title is read as it stands.
    session.wait_for("Outline", "label")
    toc = session.wait_for("Table of contents")

    # A click on a chapter far into the manual goes to its page; the key below goes on to the
    # next row's: the chapter's first section when its branch is open, else the next chapter.
    chapter = "5 System and foreign language interfaces"
    session.click(session.wait_for(chapter, root=toc))
    session.assert_page_shown(page_of[chapter])
    at = [title for _, title, _ in items].index(chapter)
    section = items[at + 1][1]
    next_chapter = next(title for depth, title, _ in items[at + 1:] if depth == 0)
    session.key("Down")
    below = session.wait_until(lambda: next((t for t in (section, next_chapter) if selected_in(session, toc, t)), None),
                               "the key below selected neither '%s' nor '%s'" % (section, next_chapter))
    session.assert_page_shown(page_of[below])

    # A right click on another row opens its menu and moves nothing.
    before = session.page_shown()
    other = session.wait_for("Acknowledgements", root=toc)
    session.click(other, button=3)
    time.sleep(0.5)
    session.key("Escape")
    time.sleep(0.5)
    if session.page_shown() != before or selected_in(session, toc, "Acknowledgements"):
        zv.fail("a right click on a row chose it: the view went from %s to %s" % (before, session.page_shown()))

    # The list follows the page shown: the item of the last page is selected.
    session.menu("Go", "Last Page")
    last = int(before.split(" / ")[1])
    session.assert_page_shown(last)
    expected = [title for _, title, page in items if page <= last][-1]
    session.wait_until(lambda: selected_in(session, toc, expected),
                       "the table of contents did not select '%s' for the last page" % expected)

    session.menu("View", "Sidebar", "Bookmarks")
    session.wait_for("Bookmarks ( 0 )", "label")


def journey_table_of_contents_keeps_the_row_clicked_and_follows_the_section_read(session):
    # Writing R Extensions has three headings on the first page of its chapter 3 and three
    # subsections of 3.3 lower on a later page, 3.3 itself beginning on the page before that.
    path = session.copy_in(zv.repository_corpus_path("R-exts.pdf"))
    page_of = {title: page for _, title, page in zv.outline_pages(path)}
    session.start(path)
    session.wait_for("R-exts", "page tab")
    toc = session.wait_for("Table of contents")
    chapter = "3 Tidying and profiling R code"
    session.click(session.wait_for(chapter, root=toc))
    session.assert_page_shown(page_of[chapter])
    session.key("Right")

    # The middle heading of the page, clicked, stays the row selected: the list following the
    # page does not trade it for the page's last heading, nor does a bookmark added there.
    middle = "Tidying R code"
    session.click(session.wait_for(middle, root=toc))
    session.assert_page_shown(page_of[middle])
    for step in ("the click", "Go > Add Bookmark"):
        if step != "the click":
            session.menu("Go", "Add Bookmark")
        time.sleep(0.5)
        if not selected_in(session, toc, middle):
            zv.fail("after %s the table of contents selects %s instead of '%s'"
                    % (step, [t for t in page_of if selected_in(session, toc, t)], middle))

    # At the top of the page whose headings all lie lower down, the section being read is the
    # one that began on the page before.
    target = page_of["Memory statistics from Rprof"]
    session.key("ctrl+g")
    session.wait_for_focus("Page number")
    session.key("ctrl+a")
    session.type_text(str(target))
    session.key("Return")
    session.assert_page_shown(target)
    running = "Profiling R code for memory use"
    session.wait_until(lambda: selected_in(session, toc, running),
                       lambda: "at the top of page %d the table of contents selects %s instead of '%s'"
                       % (target, [t for t in page_of if selected_in(session, toc, t)], running))


def selected_in(session, tree, title):
    node = session.find(title, root=tree)
    return node is not None and node.getState().contains(zv.pyatspi.STATE_SELECTED)


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
