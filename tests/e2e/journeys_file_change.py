#!/usr/bin/env python3
"""Files that another program changes while they are open: closing a changed document whose file
was replaced asks before the tab goes, and Cancel keeps the tab and its changes."""

import os

import handmade_pdfs
import zvharness as zv

QUESTION = "The file \u201cshared.pdf\u201d was changed by another program."


def replace_by_rename(path, texts):
    """Another program saves its version the way most do: a new file renamed over the old one."""
    fresh = handmade_pdfs.write(path + ".fresh", texts)
    os.replace(fresh, path)
    return open(path, "rb").read()


def close_tab_and_answer(session, answer):
    session.menu("File", "Close Tab")
    alert = session.wait_for(role="alert")
    session.wait_for(QUESTION, root=alert)
    session.screenshot("%s-%s" % (session.journey, answer.lower().replace("'", "").replace("\u2026", "")))
    session.click(session.wait_for(answer, "push button", root=alert))


def journey_close_tab_after_the_file_was_replaced(session):
    path = session.copy_in(zv.fixture_path("text.pdf"), "shared.pdf")
    session.start(path)
    session.wait_for("shared", "page tab")
    session.menu("Go", "Next Page")
    session.assert_page_shown(2)
    session.menu("Go", "Add Bookmark")
    session.wait_for("* shared", "page tab")
    theirs = replace_by_rename(path, ["Theirs page one", "Theirs page two"])

    # Cancel: the tab stays with its change, and the other program's file is as it left it.
    close_tab_and_answer(session, "Cancel")
    session.wait_gone(role="alert")
    session.wait_for("* shared", "page tab")
    if open(path, "rb").read() != theirs:
        zv.fail("the file changed although closing was cancelled")

    # The change can still be saved: Overwrite writes it over the other program's version.
    before = zv.file_signature(path)
    close_tab_and_answer(session, "Overwrite")
    zv.wait_for_file_change(path, before)
    zv.run_tool("qpdf", "--check", path)
    saved = zv.PdfObjects(path)
    outline = saved.outline_items()
    if len(outline) != 1 or outline[0][0] != "My Bookmarks" or len(outline[0][1]) != 1:
        zv.fail("the outline is %s, expected the bookmark made before closing" % outline)
    if zv.pdfinfo(path).get("Pages") != "4":
        zv.fail("pages in the overwritten file: %s" % zv.pdfinfo(path).get("Pages"))


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
