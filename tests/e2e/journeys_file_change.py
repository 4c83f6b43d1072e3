#!/usr/bin/env python3
"""Files that another program changes while they are open: closing a changed document whose file
was replaced or rewritten in place asks before the tab goes, and Cancel keeps the tab and its
changes; a save that finds the file changed asks what to do, offers only answers that can be
carried out, and each does what it says."""

import os
import re
import time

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
    bookmark_second_page(session)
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
    assert_four_pages_and_the_bookmark(path, "the overwritten file")


def rewrite_in_place(path, texts):
    """Another program writes its version into the same file (cp, a truncating editor). Larger
    than the file was, so that only its bytes tell it from a file appended to."""
    theirs = open(handmade_pdfs.write(path + ".theirs", texts, ballast_mb=1), "rb").read()
    os.remove(path + ".theirs")
    with open(path, "r+b") as f:
        f.truncate(0)
        f.write(theirs)
    return theirs


def bookmark_second_page(session):
    session.menu("Go", "Next Page")
    session.assert_page_shown(2)
    session.menu("Go", "Add Bookmark")
    session.wait_for("* shared", "page tab")


def save_and_get_question(session):
    """File › Save, and the one question about the file that follows (the save and the window
    coming forward again may both find the change; it is asked about once)."""
    session.menu("File", "Save")
    alert = session.wait_for(role="alert", timeout=60)
    session.wait_for(QUESTION, root=alert)
    time.sleep(1)
    alerts = session.find_all(role="alert")
    if len(alerts) != 1:
        zv.fail("%d alerts at once: %s" % (len(alerts), [a.name for a in alerts]))
    return alert


def buttons_of(session, alert):
    """The alert's buttons, once it shows them all (Cancel comes last)."""
    session.wait_for("Cancel", "push button", root=alert)
    return sorted(b.name for b in session.find_all(role="push button", root=alert))


def assert_offers(session, alert, answers, what="the question"):
    offered = buttons_of(session, alert)
    if offered != sorted(answers):
        zv.fail("%s offers %s" % (what, offered))


def save_as_from_the_question(session, alert):
    """Save As\u2026 in the question, into copy.pdf in the home folder; answers its path."""
    session.click(session.wait_for("Save As\u2026", "push button", root=alert))
    copy = os.path.join(session.home, "copy.pdf")
    session.enter_in_file_dialog(copy)
    return copy


def assert_four_pages_and_the_bookmark(path, what):
    """The fixture's four pages, whole for qpdf, with the one bookmark the journey made."""
    zv.run_tool("qpdf", "--check", path)
    if zv.pdfinfo(path).get("Pages") != "4":
        zv.fail("pages in %s: %s" % (what, zv.pdfinfo(path).get("Pages")))
    zv.assert_one_bookmark(zv.PdfObjects(path), "the bookmark in %s" % what)


def wait_until_its_bytes_are_kept(session):
    """A document with changes reads a copy of the bytes it was opened from, which the program
    takes in the background into an unlinked file of its own (in the session's cache): a rewrite
    that came before the copy could not be told from one of bytes the document still needs."""
    fds = "/proc/%d/fd" % session.program.pid

    def kept():
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except OSError:
                continue
            if (target.startswith(session.work) and os.path.basename(target).startswith("#")
                    and target.endswith(" (deleted)")):
                return True
        return False

    zv.poll(kept, timeout=60) or zv.fail("the program kept no copy of the document's bytes")


def assert_no_more_alerts(session):
    time.sleep(1)
    if session.find(role="alert") is not None:
        zv.fail("another alert followed: %s" % [a.name for a in session.find_all(role="alert")])


def assert_text_is(path, expected_text, what):
    """Every page of the file reads as the document's own, and nothing of the other program's."""
    text = zv.pdftotext(path)
    if text != expected_text:
        zv.fail("%s does not read as the document: %r" % (what, text[:400]))
    if "Theirs" in text:
        zv.fail("%s holds the other program's text" % what)


def journey_overwrite_after_the_file_was_rewritten_in_place(session):
    # A long manual: most of its pages are not read by the time the other program writes.
    manual = zv.repository_corpus_path("R-intro.pdf")
    path = session.copy_in(manual, "shared.pdf")
    session.start(path)
    session.wait_for("shared", "page tab")
    bookmark_second_page(session)
    wait_until_its_bytes_are_kept(session)
    rewrite_in_place(path, ["Theirs page one", "Theirs page two"])

    # Every answer can be carried out: the document reads the bytes it kept.
    alert = save_and_get_question(session)
    session.screenshot(session.journey + "-question")
    assert_offers(session, alert, ["Reload", "Save As\u2026", "Overwrite", "Cancel"])
    before = zv.file_signature(path)
    session.click(session.wait_for("Overwrite", "push button", root=alert))

    # The file holds this window's document with its bookmark, over the other program's.
    zv.wait_for_file_change(path, before)
    session.wait_for("shared", "page tab")
    assert_no_more_alerts(session)
    zv.run_tool("qpdf", "--check", path)
    if zv.pdfinfo(path).get("Pages") != zv.pdfinfo(manual).get("Pages"):
        zv.fail("pages in the overwritten file: %s" % zv.pdfinfo(path).get("Pages"))
    assert_text_is(path, zv.pdftotext(manual), "the overwritten file")
    # The manual's own outline, and the bookmarks folder beside it with the one bookmark.
    outline = zv.PdfObjects(path).outline_items()
    folders = [children for title, children in outline if title == "My Bookmarks"]
    if len(folders) != 1 or len(folders[0]) != 1 or len(outline) != len(zv.PdfObjects(manual).outline_items()) + 1:
        zv.fail("the outline of the overwritten file is %s" % [item[0] for item in outline])


def journey_save_as_after_the_file_was_rewritten_in_place(session):
    path = session.copy_in(zv.fixture_path("text.pdf"), "shared.pdf")
    ours = zv.pdftotext(path)
    session.start(path)
    session.wait_for("shared", "page tab")
    bookmark_second_page(session)
    wait_until_its_bytes_are_kept(session)
    theirs = rewrite_in_place(path, ["Theirs page one", "Theirs page two"])

    alert = save_and_get_question(session)
    assert_offers(session, alert, ["Reload", "Save As\u2026", "Overwrite", "Cancel"])
    copy = save_as_from_the_question(session, alert)

    # The tab is named after the new file only once that is written.
    session.wait_for(re.compile(r"^(\* )?copy$"), "page tab", timeout=60)
    if not os.path.exists(copy):
        zv.fail("the tab was renamed before copy.pdf was written")
    tab = session.wait_for("copy", "page tab")
    # Its tooltip, which says where its file is, follows at once, without a Reload.
    session.wait_until(lambda: tab.description == "copy\n" + copy,
                       lambda: "the tab's tooltip reads %r" % tab.description)
    assert_no_more_alerts(session)
    assert_four_pages_and_the_bookmark(copy, "copy.pdf")
    assert_text_is(copy, ours, "copy.pdf")
    if open(path, "rb").read() != theirs:
        zv.fail("the other program's file changed")


def journey_close_tab_after_the_file_was_rewritten_in_place(session):
    path = session.copy_in(zv.fixture_path("text.pdf"), "shared.pdf")
    ours = zv.pdftotext(path)
    session.start(path)
    session.wait_for("shared", "page tab")
    bookmark_second_page(session)
    wait_until_its_bytes_are_kept(session)
    rewrite_in_place(path, ["Theirs page one", "Theirs page two"])

    session.menu("File", "Close Tab")
    alert = session.wait_for(role="alert")
    session.wait_for(QUESTION, root=alert)
    assert_offers(session, alert, ["Save As\u2026", "Overwrite", "Don't Save", "Cancel"],
                  "the question before closing")
    session.screenshot(session.journey + "-question")
    before = zv.file_signature(path)
    session.click(session.wait_for("Overwrite", "push button", root=alert))

    zv.wait_for_file_change(path, before)
    if session.program.poll() is None:
        assert_no_more_alerts(session)
    assert_four_pages_and_the_bookmark(path, "the overwritten file")
    assert_text_is(path, ours, "the overwritten file")


def journey_save_after_the_file_was_rewritten_before_the_first_change(session):
    path = session.copy_in(zv.fixture_path("text.pdf"), "shared.pdf")
    session.start(path)
    session.wait_for("shared", "page tab")
    session.menu("Go", "Next Page")
    session.assert_page_shown(2)
    theirs = rewrite_in_place(path, ["Theirs page one", "Theirs page two"])
    # By its key: the window coming back from a menu would find the change before the bookmark.
    session.key("ctrl+d")
    session.wait_for("* shared", "page tab")

    # The document had nothing to keep its bytes for when the other program wrote, so it can no
    # longer be written, into that file or another: the question offers no answer that would.
    alert = save_and_get_question(session)
    session.screenshot(session.journey + "-question")
    assert_offers(session, alert, ["Reload", "Cancel"],
                  "the question (only Reload and Cancel can be carried out)")
    session.click(session.wait_for("Reload", "push button", root=alert))
    confirm = session.wait_for(role="alert")
    session.wait_for(re.compile("^Reload .shared.pdf. and lose the changes"), root=confirm)
    session.click(session.wait_for("Reload", "push button", root=confirm))
    session.wait_gone(role="alert")
    # Reload shows the other program's version, unchanged.
    session.wait_for("shared", "page tab")
    session.wait_until(lambda: session.find(re.compile(r"^\d+ / 2$")) is not None,
                       "the reloaded document does not show the other program's two pages")
    if session.find(role="alert") is not None:
        zv.fail("another alert followed the reload")
    if open(path, "rb").read() != theirs:
        zv.fail("the other program's file changed")


def journey_save_as_after_the_file_was_replaced(session):
    path = session.copy_in(zv.fixture_path("text.pdf"), "shared.pdf")
    session.start(path)
    session.wait_for("shared", "page tab")
    bookmark_second_page(session)
    theirs = replace_by_rename(path, ["Theirs page one", "Theirs page two"])

    alert = save_and_get_question(session)
    assert_offers(session, alert, ["Reload", "Save As\u2026", "Overwrite", "Cancel"])
    copy = save_as_from_the_question(session, alert)

    # The new file is written, and then the tab is named after it.
    zv.poll(lambda: os.path.exists(copy), timeout=60) or zv.fail("copy.pdf was not written")
    session.wait_for("copy", "page tab")
    assert_four_pages_and_the_bookmark(copy, "copy.pdf")
    # Nothing more is asked, and the other program's file is as it left it.
    session.screenshot(session.journey + "-saved")
    if session.find(role="alert") is not None:
        zv.fail("an alert followed the save into copy.pdf")
    if open(path, "rb").read() != theirs:
        zv.fail("the other program's file changed")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
