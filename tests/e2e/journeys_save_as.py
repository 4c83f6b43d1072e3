#!/usr/bin/env python3
"""File › Save As…: the document is the new file from the moment that is written, for the tab,
its tooltip and printing alike; a Save As that writes nothing leaves the tab on its own file."""

import os
import re
import shutil
import subprocess

import handmade_pdfs
import journeys_print
import zvharness as zv

TEXTS = ["Alpha page one", "Bravo page two", "Charlie page three"]


def save_as(session, path):
    session.menu("File", "Save As\u2026")
    session.enter_in_file_dialog(path)


def whole_pdf(path):
    return os.path.exists(path) and subprocess.run(["qpdf", "--check", path], capture_output=True).returncode == 0


def journey_print_after_save_as_follows_the_file_saved_as(session):
    path = handmade_pdfs.write(os.path.join(session.home, "first.pdf"), TEXTS, red_square=True)
    session.start(path)
    session.wait_for("first", "page tab")
    second = os.path.join(session.home, "second.pdf")
    save_as(session, second)
    session.wait_for("second", "page tab", timeout=60)
    session.wait_until(lambda: whole_pdf(second), "second.pdf was not written")
    saved = open(second, "rb").read()

    # Print to File offers a file named after the document's file now, beside it.
    session.menu("File", "Print\u2026")
    dialog = session.wait_for("Print", "dialog")
    journeys_print.choose_file_printer(session, dialog)
    field = session.wait_for("Output file:", "text", root=dialog)
    offered = os.path.join(session.home, "second (printed).pdf")
    session.wait_until(lambda: session.text(field) == offered,
                       lambda: "the dialog offers '%s', not '%s'" % (session.text(field), offered))

    # second.pdf put in and its replacement confirmed: the program refuses, as for any document's
    # own file.
    journeys_print.print_refused(session, dialog, field, second, "second", "is the document itself")

    if open(second, "rb").read() != saved:
        zv.fail("second.pdf, the document's file, was printed over")
    zv.run_tool("qpdf", "--check", second)
    for page, text in enumerate(TEXTS, 1):
        if text not in zv.pdftotext(second, page, page):
            zv.fail("page %d of second.pdf lost its text %r" % (page, text))
    if len(zv.PdfObjects(second).all_annotations("/Square")) != 1:
        zv.fail("second.pdf lost its square")


def journey_save_as_that_writes_nothing_keeps_the_tab_on_its_file(session):
    with zv.SmallDisk(os.path.join(session.home, "small"), 3) as disk:
        # Two thirds of the disk taken: a copy of the document (its 2 MB unused stream) cannot fit.
        with open(os.path.join(disk.folder, "taken"), "wb") as taken:
            taken.write(os.urandom(2 << 20))
        path = handmade_pdfs.write(os.path.join(session.home, "kept.pdf"), TEXTS, ballast_mb=2)
        original = os.path.join(session.work, "kept-original.pdf")
        shutil.copyfile(path, original)
        session.start(path)
        session.wait_for("kept", "page tab")
        session.menu("Tools", "Square")
        session.drag(200, 300, 350, 420)
        tab = session.wait_for("* kept", "page tab")
        tooltip = tab.description
        title = session.window_title()

        elsewhere = os.path.join(disk.folder, "copy-elsewhere.pdf")
        save_as(session, elsewhere)
        alert = session.wait_for(role="alert", timeout=60)
        session.wait_for("The document \u201ccopy-elsewhere.pdf\u201d could not be saved.", root=alert)
        session.screenshot(session.journey + "-not-written")
        session.click(session.wait_for("OK", "push button", root=alert))
        session.wait_gone(role="alert")

        # Nothing was written: the tab, its tooltip and the window stay with the document's file.
        if os.path.exists(elsewhere):
            zv.fail("copy-elsewhere.pdf is there")
        tab = session.wait_for("* kept", "page tab")
        if tab.description != tooltip:
            zv.fail("the tab's tooltip reads %r, not %r" % (tab.description, tooltip))
        if session.find(re.compile("copy-elsewhere"), "page tab"):
            zv.fail("a tab is named after the file that was not written")
        if session.window_title() != title:
            zv.fail("the window is titled %r, not %r" % (session.window_title(), title))

        # Save goes into the document's own file, with the square.
        before = zv.file_signature(path)
        session.key("ctrl+s")
        zv.wait_for_file_change(path, before)
        session.wait_for("kept", "page tab")
        zv.run_tool("qpdf", "--check", path)
        zv.assert_only_changed(original, path, {0: ["/Square"]})
        if os.path.exists(elsewhere):
            zv.fail("copy-elsewhere.pdf is there")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
