#!/usr/bin/env python3
"""Printing to a PDF file through the print dialog, with and without the annotations."""

import os
import re
import subprocess

import handmade_pdfs
import zvharness as zv

TEXTS = ["Alpha page one", "Bravo page two", "Charlie page three"]
FILE_PRINTER = "Print to File (PDF)"


def choose_file_printer(session, dialog):
    printers = session.wait_for(role="combo box", root=dialog)
    if printers.name != FILE_PRINTER:
        session.click(printers)
        session.click(session.wait_for(FILE_PRINTER, "list item"))
        session.wait_until(lambda: printers.name == FILE_PRINTER, "the print dialog did not take '%s'" % FILE_PRINTER)


def print_to_file(session, command, output):
    session.menu("File", command)
    dialog = session.wait_for("Print", "dialog")
    choose_file_printer(session, dialog)
    field = session.wait_for("Output file:", "text", root=dialog)
    session.click(field)
    session.key("ctrl+a")
    session.type_text(output)
    session.wait_until(lambda: session.text(field) == output, "output file reads '%s'" % session.text(field))
    session.click(session.wait_for("Print", "push button", root=dialog))
    session.wait_gone("Print", "dialog")
    # The print is written on a worker thread; it is done once the file reads as a whole PDF.
    def whole():
        if not os.path.exists(output):
            return False
        return subprocess.run(["qpdf", "--check", output], capture_output=True).returncode == 0
    session.wait_until(whole, "no whole printed file at %s" % output)


def print_refused(session, dialog, field, path, title, reason=None):
    """Puts `path`, a file that is there, into the print dialog's output field, presses Print and
    confirms the replacement: the program refuses, with an alert naming the document `title` (and
    saying `reason`, a regular expression, where given), which is answered."""
    # Put in as a dictation tool does: typed, the name of a file that is there opens the field's
    # list of completions, which would take the click meant for Print.
    field.queryEditableText().setTextContents(path)
    session.wait_until(lambda: session.text(field) == path, lambda: "output file reads '%s'" % session.text(field))
    session.click(session.wait_for("Print", "push button", root=dialog))
    session.click(session.wait_for("Yes", "push button"))
    alert = session.wait_for(role="alert")
    session.wait_for('"%s" could not be printed.' % title, root=alert)
    if reason:
        session.wait_for(re.compile(reason), root=alert)
    session.screenshot(session.journey + "-refused")
    session.click(session.wait_for("OK", "push button", root=alert))
    session.wait_gone(role="alert")


def red_pixels(path, page):
    """How many pure red pixels page shows when rendered small."""
    ppm = subprocess.run(["pdftoppm", "-r", "30", "-f", str(page), "-l", str(page), path],
                         capture_output=True, check=True).stdout
    image = zv.Image(ppm, 0, 0)
    return sum(1 for i in range(0, len(image.data) - 2, 3)
               if image.data[i] > 200 and image.data[i + 1] < 60 and image.data[i + 2] < 60)


def dark_pixels(path, page):
    ppm = subprocess.run(["pdftoppm", "-gray", "-r", "30", "-f", str(page), "-l", str(page), path],
                         capture_output=True, check=True).stdout
    header_end = ppm.index(b"\n", ppm.index(b"\n", ppm.index(b"\n") + 1) + 1) + 1
    return sum(1 for value in ppm[header_end:] if value < 100)


def print_journey(session, command, expect_annotation):
    path = handmade_pdfs.write(os.path.join(session.home, "annotated.pdf"), TEXTS, red_square=True)
    original = open(path, "rb").read()
    if red_pixels(path, 1) == 0:
        zv.fail("the fixture's red square does not show")
    output = os.path.join(session.home, "printed.pdf")
    session.start(path)
    print_to_file(session, command, output)
    session.screenshot()

    if zv.pdfinfo(output).get("Pages") != "3":
        zv.fail("printed pages: %s" % zv.pdfinfo(output).get("Pages"))
    # Every page printed its line of text, as text a reader finds, and only page 1 has the square.
    for page in (1, 2, 3):
        if dark_pixels(output, page) == 0:
            zv.fail("printed page %d is blank" % page)
        text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), output, "-"],
                              capture_output=True, text=True, check=True).stdout
        if TEXTS[page - 1] not in text:
            zv.fail("printed page %d has no text '%s': %r" % (page, TEXTS[page - 1], text))
    # Pictures of the pages would be many times the document's size.
    if os.path.getsize(output) > 2 * len(original) + 4096:
        zv.fail("the print is %d bytes for a document of %d" % (os.path.getsize(output), len(original)))
    shown = red_pixels(output, 1)
    if expect_annotation and shown < 100:
        zv.fail("the annotation is missing from the print (%d red pixels)" % shown)
    if not expect_annotation and shown:
        zv.fail("the annotation was printed (%d red pixels)" % shown)
    if red_pixels(output, 2) or red_pixels(output, 3):
        zv.fail("red on a page without the annotation")
    # Printing is not an edit.
    if open(path, "rb").read() != original:
        zv.fail("printing changed the document's file")


def journey_print_with_annotations(session):
    print_journey(session, "Print…", True)


def journey_print_without_annotations(session):
    print_journey(session, "Print Without Annotations…", False)


def journey_print_to_file_offers_a_file_of_its_own_and_never_the_document(session):
    # Qt's dialog would offer "<title>.pdf" in the home folder, which is where the document is.
    path = handmade_pdfs.write(os.path.join(session.home, "annotated.pdf"), TEXTS, red_square=True)
    original = open(path, "rb").read()
    session.start(path)
    session.menu("File", "Print Without Annotations…")
    dialog = session.wait_for("Print", "dialog")
    choose_file_printer(session, dialog)
    field = session.wait_for("Output file:", "text", root=dialog)
    offered = os.path.join(session.home, "annotated (printed).pdf")
    session.wait_until(lambda: session.text(field) == offered,
                       lambda: "the dialog offers '%s', not '%s'" % (session.text(field), offered))
    session.screenshot(session.journey + "-offered")
    session.click(session.wait_for("Print", "push button", root=dialog))
    session.wait_gone("Print", "dialog")
    session.wait_until(lambda: os.path.exists(offered) and subprocess.run(
        ["qpdf", "--check", offered], capture_output=True).returncode == 0, "no whole printed file at %s" % offered)
    if zv.pdfinfo(offered).get("Pages") != "3":
        zv.fail("printed pages: %s" % zv.pdfinfo(offered).get("Pages"))
    if open(path, "rb").read() != original:
        zv.fail("printing changed the document's file")

    # The document's own path typed in: Qt asks about replacing it, and the program still refuses.
    session.menu("File", "Print Without Annotations…")
    dialog = session.wait_for("Print", "dialog")
    choose_file_printer(session, dialog)
    field = session.wait_for("Output file:", "text", root=dialog)
    print_refused(session, dialog, field, path, "annotated")
    if open(path, "rb").read() != original:
        zv.fail("the document's file was printed over")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
