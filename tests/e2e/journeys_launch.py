#!/usr/bin/env python3
"""A second launch hands its file to the program already running and ends."""

import os

import handmade_pdfs
import zvharness as zv


def journey_second_launch_hands_over_its_file(session):
    first = handmade_pdfs.write(os.path.join(session.home, "first.pdf"), ["First file"])
    second = handmade_pdfs.write(os.path.join(session.home, "second.pdf"), ["Second file"])
    signatures = [zv.file_signature(first), zv.file_signature(second)]
    session.start(first)
    session.wait_for("first", "page tab")

    # Same user, same runtime folder: the second process finds the first and leaves it the file.
    session.hand_over(second)

    # The running program shows it in a new tab of its window, selected, beside the first.
    session.wait_for("second", "page tab")
    session.wait_until(lambda: session.window_title() == "second",
                       "window title is '%s', expected 'second'" % session.window_title())
    tabs = [t.name for t in session.find_all(role="page tab")]
    if tabs != ["first", "second"]:
        zv.fail("tabs %s, expected ['first', 'second']" % tabs)
    frames = session.find_all(role="frame")
    if len(frames) != 1:
        zv.fail("%d windows, expected the one" % len(frames))
    if session.program.poll() is not None:
        zv.fail("the first program ended")
    if [zv.file_signature(first), zv.file_signature(second)] != signatures:
        zv.fail("opening changed a file")


if __name__ == "__main__":
    raise SystemExit(zv.run_journeys(globals()))
