#!/usr/bin/env python3
"""Quitting: with unsaved changes (the prompt, and what each answer does to the file), with a
save still being written (the "Saving…" window: waited out, the file is whole and changed;
"Quit Anyway", the file is as it was), and with a disk too full to take the save (the program
and the tab stay, and the changes can go into another file)."""

import os
import re
import subprocess

import handmade_pdfs
import page_changes
import zvharness as zv

TEXTS = ["Alpha page one", "Bravo page two", "Charlie page three"]
PROMPT = "Do you want to save the changes made to the document \"%s\"?"


def ask_before_closing(session):
    """Turns on the preference that makes closing a changed document ask."""
    session.menu("Edit", "Preferences…")
    box = session.wait_for("Ask before closing a document with changes", "check box")
    if not session.is_checked(box):
        session.click(box)
        session.wait_until(lambda: session.is_checked(box), "the preference did not turn on")
    session.key("Escape")
    session.wait_gone("Ask before closing a document with changes", "check box")


def edit_pages(session, change):
    """In the pages editor, selects page 1 and presses `change` ("Rotate" or "Delete")."""
    session.menu("View", "Edit Pages")
    grid = session.wait_for("Pages of the first document", "list")
    page = session.wait_for("Page 1", "list item", root=grid)
    session.click(page)
    button = session.wait_for(change, "push button")
    session.wait_until(lambda: session.is_enabled(button), "disabled: push button '%s'" % change)
    session.click(button)
    if change == "Delete":
        alert = session.wait_for(role="alert")
        session.click(session.wait_for("Delete", "push button", root=alert))
        session.wait_until(lambda: len(session.find_all(role="list item", root=grid)) == len(TEXTS) - 1,
                           "the page was not deleted")
    session.click(session.wait_for("Done", "push button"))
    session.wait_for("Edit Pages", "push button")


def answer_quit_prompt(session, answer):
    session.menu("File", "Quit")
    alert = session.wait_for(role="alert")
    session.wait_for(PROMPT % "prompt", root=alert)
    session.screenshot("%s-%s" % (session.journey, answer.lower().replace("'", "").replace(" ", "-")))
    session.click(session.wait_for(answer, "push button", root=alert))


def journey_quit_prompt_cancel_then_dont_save(session):
    path = handmade_pdfs.write(os.path.join(session.home, "prompt.pdf"), TEXTS)
    original = open(path, "rb").read()
    session.start(path)
    ask_before_closing(session)
    edit_pages(session, "Rotate")

    # Cancel: the program goes on with the change, nothing is written.
    answer_quit_prompt(session, "Cancel")
    session.wait_gone(role="alert")
    # The tab still marks the document as changed.
    session.wait_for("* prompt", "page tab")
    if session.program.poll() is not None:
        zv.fail("the program ended although the quit was cancelled")
    if open(path, "rb").read() != original:
        zv.fail("the file changed although the quit was cancelled")

    # Don't Save: the program ends and the file stays as it was.
    answer_quit_prompt(session, "Don't Save")
    if session.wait_exit() != 0:
        zv.fail("the program ended with %d" % session.program.returncode)
    if open(path, "rb").read() != original:
        zv.fail("the file changed although the changes were not to be saved")


def journey_quit_prompt_save(session):
    path = handmade_pdfs.write(os.path.join(session.home, "prompt.pdf"), TEXTS)
    original = handmade_pdfs.write(os.path.join(session.work, "original.pdf"), TEXTS)
    session.start(path)
    ask_before_closing(session)
    edit_pages(session, "Rotate")

    answer_quit_prompt(session, "Save")
    if session.wait_exit() != 0:
        zv.fail("the program ended with %d" % session.program.returncode)
    page_changes.assert_pages_kept(original, path, kept=[0, 1, 2], rotations=[90, 0, 0])


def assert_nothing_beside(session, name):
    """No temporary file of a save is left in the document's folder (the home, which also
    holds the session's settings folders)."""
    left = set(os.listdir(session.home)) - {name, ".cache", ".config", ".local"}
    if left:
        zv.fail("files left beside the document: %s" % sorted(left))


# Large enough that writing the whole file again (which compresses this stream) takes longer
# than the program waits before it shows the "Saving…" window (2 s), even on a fast machine:
# about 9 s on a busy two-core machine.
BALLAST_MB = 64


def journey_quit_while_saving(session):
    path = handmade_pdfs.write(os.path.join(session.home, "large.pdf"), TEXTS, ballast_mb=BALLAST_MB)
    session.start(path)
    # A removed page makes the saver write the whole file rather than append an update.
    edit_pages(session, "Delete")

    session.menu("File", "Quit")
    saving = session.wait_for("Saving…", timeout=60)
    session.wait_for("large.pdf", "list item", root=saving)
    session.wait_for("Quit Anyway", "push button", root=saving)
    # The journey ends with no window; this is the picture worth keeping.
    session.screenshot(session.journey + "-saving")
    # The program ends by itself once the file is written.
    if session.wait_exit(timeout=240) != 0:
        zv.fail("the program ended with %d" % session.program.returncode)
    zv.run_tool("qpdf", "--check", path)
    if zv.pdfinfo(path).get("Pages") != "2":
        zv.fail("pages after deleting one of three: %s" % zv.pdfinfo(path).get("Pages"))
    if page_changes.page_texts(path, 2) != TEXTS[1:]:
        zv.fail("page text after the delete: %s" % page_changes.page_texts(path, 2))
    assert_nothing_beside(session, "large.pdf")


def journey_quit_anyway_while_saving(session):
    path = handmade_pdfs.write(os.path.join(session.home, "large.pdf"), TEXTS, ballast_mb=BALLAST_MB)
    original = open(path, "rb").read()
    session.start(path)
    edit_pages(session, "Delete")

    session.menu("File", "Quit")
    saving = session.wait_for("Saving…", timeout=60)
    session.click(session.wait_for("Quit Anyway", "push button", root=saving))
    if session.wait_exit() != 0:
        zv.fail("the program ended with %d" % session.program.returncode)
    # What was being written is dropped and the file keeps what was last saved in it, unless
    # the save got to swapping the new file in before the program ended: then it is whole.
    if open(path, "rb").read() != original:
        zv.run_tool("qpdf", "--check", path)
        if zv.pdfinfo(path).get("Pages") != "2":
            zv.fail("the file is neither as it was nor the save's: %s pages" % zv.pdfinfo(path).get("Pages"))
    assert_nothing_beside(session, "large.pdf")


FULL_DISK_MB = 3
FAILED = "The document \u201cfull.pdf\u201d could not be saved."


def failed_save_alert(session):
    alert = session.wait_for(role="alert", timeout=60)
    session.wait_for(FAILED, root=alert)
    session.wait_for(re.compile("No space left on device"), root=alert)
    return alert


def journey_quit_and_close_with_a_full_disk(session):
    with zv.SmallDisk(os.path.join(session.home, "small"), FULL_DISK_MB) as disk:
        # About two thirds of the disk: the new file written beside it cannot fit.
        path = handmade_pdfs.write(os.path.join(disk.folder, "full.pdf"), TEXTS, ballast_mb=2)
        original = open(path, "rb").read()
        session.start(path)
        session.wait_for("full", "page tab")
        session.menu("Tools", "Square")
        session.drag(200, 300, 350, 420)
        session.wait_for("* full", "page tab")

        # Closing the tab: the save fails, the tab stays and the user is asked.
        session.menu("File", "Close Tab")
        alert = failed_save_alert(session)
        for answer in ("Save As\u2026", "Don't Save", "Cancel"):
            session.wait_for(answer, "push button", root=alert)
        session.screenshot(session.journey + "-close-tab")
        session.click(session.wait_for("Cancel", "push button", root=alert))
        session.wait_gone(role="alert")
        session.wait_for("* full", "page tab")
        if session.program.poll() is not None:
            zv.fail("the program ended although the tab was kept")

        # Quitting: the same, and nothing has closed while the user reads the question.
        session.menu("File", "Quit")
        alert = failed_save_alert(session)
        session.wait_for("* full", "page tab")
        if session.program.poll() is not None:
            zv.fail("the program ended while asking what to do with the unsaved changes")
        if open(path, "rb").read() != original:
            zv.fail("the file on the full disk changed")

        # Save As… into a folder with room: the changes are there and the program ends.
        session.click(session.wait_for("Save As\u2026", "push button", root=alert))
        session.wait_for(role="dialog")
        session.wait_for_focus(role="text")
        elsewhere = os.path.join(session.home, "elsewhere.pdf")
        session.type_text(elsewhere)
        session.key("Return")
        if session.wait_exit(timeout=60) != 0:
            zv.fail("the program ended with %d" % session.program.returncode)
        zv.run_tool("qpdf", "--check", elsewhere)
        if len(zv.PdfObjects(elsewhere).all_annotations("/Square")) != 1:
            zv.fail("the square is not in the file saved elsewhere")
        if page_changes.page_texts(elsewhere, 3) != TEXTS:
            zv.fail("page text of the file saved elsewhere: %s" % page_changes.page_texts(elsewhere, 3))
        if open(path, "rb").read() != original:
            zv.fail("the file on the full disk changed")
        left = sorted(set(os.listdir(disk.folder)) - {"full.pdf"})
        if left:
            zv.fail("files left on the full disk: %s" % left)


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
