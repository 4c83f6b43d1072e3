#!/usr/bin/env python3
"""Files whose names are not UTF-8 (or hold a newline, or other scripts) open, take changes and
are saved under their own names, from the command line and handed over by a second launch."""

import os
import subprocess

import handmade_pdfs
import zvharness as zv

# The names as the file system holds them, and the tab's title for each: a byte that is not
# UTF-8 shows as U+FFFD.
ODD_NAMES = [
    (b"we\nird \xff\xfe name.pdf", "we\nird \ufffd\ufffd name"),
    (b"caf\xe9.pdf", "caf\ufffd"),
    ("\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148.pdf".encode(), "\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"),
    (b"plain.pdf", "plain"),
]
POSITION_ATTRIBUTE = "user.com.Morvantide.PDFView.LastPosition"


def squares(path):
    return len(zv.PdfObjects(path).all_annotations("/Square"))


def check_saved(path, expected_squares):
    """The file under its own name holds the squares and its text, and qpdf finds no fault."""
    folder = os.path.dirname(path)
    others = [n for n in os.listdir(os.fsencode(folder)) if n.startswith(b".") and b".zv-" in n]
    if others:
        zv.fail("temporary files left beside %r: %r" % (os.fsencode(path), others))
    check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True, errors="replace")
    if check.returncode != 0:
        zv.fail("qpdf --check fails on %r: %s" % (os.fsencode(path), check.stdout + check.stderr))
    if squares(path) != expected_squares:
        zv.fail("%r holds %d squares, expected %d" % (os.fsencode(path), squares(path), expected_squares))
    if "alpha beta gamma needle" not in zv.pdftotext(path):
        zv.fail("the text of %r is gone" % os.fsencode(path))


def draw_square_and_save(session, path):
    session.menu("Tools", "Square")
    session.drag(200, 300, 350, 420)
    before = zv.file_signature(path)
    session.key("ctrl+s")
    zv.wait_for_file_change(path, before)


def journey_odd_file_names_from_the_command_line(session):
    for raw, title in ODD_NAMES:
        path = session.copy_in(zv.fixture_path("text.pdf"), os.fsdecode(raw))
        session.start(path)
        session.wait_for(title, "page tab")
        session.wait_until(lambda: session.window_title() == title,
                           lambda: "window title %r, expected %r" % (session.window_title(), title))
        draw_square_and_save(session, path)
        check_saved(path, 1)
        # A second change (the square tool is still chosen), saved as the program quits, with
        # the reading position beside it.
        session.drag(200, 500, 300, 560)
        session.key("ctrl+q")
        if session.wait_exit() != 0:
            zv.fail("the program ended with %d" % session.program.returncode)
        check_saved(path, 2)
        try:
            os.getxattr(path, POSITION_ATTRIBUTE)
        except OSError as error:
            zv.fail("no reading position on %r: %s" % (raw, error))
    session.screenshot("odd_file_names_from_the_command_line")


def journey_odd_file_name_handed_over(session):
    first = handmade_pdfs.write(os.path.join(session.home, "first.pdf"), ["First file"])
    session.start(first)
    session.wait_for("first", "page tab")
    raw, title = ODD_NAMES[0]
    path = session.copy_in(zv.fixture_path("text.pdf"), os.fsdecode(raw))

    session.hand_over(path)
    session.wait_for(title, "page tab")
    session.wait_until(lambda: session.window_title() == title,
                       lambda: "window title %r, expected %r" % (session.window_title(), title))
    draw_square_and_save(session, path)
    check_saved(path, 1)

    # Handed over again, by its relative name this time: the tab it has is shown, no second one.
    session.click(session.wait_for("first", "page tab"))
    session.wait_until(lambda: session.window_title() == "first", "the first tab is not selected")
    session.hand_over(os.path.basename(path))
    session.wait_until(lambda: session.window_title() == title,
                       lambda: "window title %r, expected %r" % (session.window_title(), title))
    tabs = [t.name for t in session.find_all(role="page tab")]
    if tabs != ["first", title]:
        zv.fail("tabs %r, expected ['first', %r]" % (tabs, title))
    session.screenshot("odd_file_name_handed_over")


def journey_odd_file_name_from_the_open_dialog(session):
    # Qt's own dialog lists "caf\xe9.pdf" as "caf\ufffd.pdf"; that is what a user picks or types.
    raw, title = ODD_NAMES[1]
    path = session.copy_in(zv.fixture_path("text.pdf"), os.fsdecode(raw))
    session.start(with_files=False)
    session.menu("File", "Open\u2026")
    session.enter_in_file_dialog(os.path.join(session.home, title + ".pdf"))
    session.wait_for(title, "page tab")
    draw_square_and_save(session, path)
    check_saved(path, 1)
    if os.path.exists(os.path.join(session.home, title + ".pdf")):
        zv.fail("a second file was made under the name as shown")
    session.screenshot("odd_file_name_from_the_open_dialog")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
