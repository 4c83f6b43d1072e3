"""Checks for journeys that rotate, delete or keep pages: the file after holds the pages kept,
in order, each as it was but for the rotation asked for, and nothing else of the document
changed."""

import zvharness as zv


def page_texts(path, count):
    return [zv.pdftotext(path, n, n).strip() for n in range(1, count + 1)]


def assert_pages_kept(before_path, after_path, kept, rotations):
    """kept: for each page of the file after, the 0-based index of the page it was before;
    rotations: each page's /Rotate after."""
    zv.run_tool("qpdf", "--check", after_path)
    before, after = zv.PdfObjects(before_path), zv.PdfObjects(after_path)
    if after.page_count != len(kept):
        zv.fail("%d pages, expected %d" % (after.page_count, len(kept)))
    found = [after.page(i).get("/Rotate", 0) for i in range(after.page_count)]
    if found != rotations:
        zv.fail("page rotations %s, expected %s" % (found, rotations))
    for i, old_index in enumerate(kept):
        old = before.canonical(before.page(old_index), skip=("/Rotate",))
        new = after.canonical(after.page(i), skip=("/Rotate",))
        if old != new:
            zv.fail("page %d changed beyond its rotation:\n before %s\n after  %s" % (i + 1, old, new))
    texts_before = page_texts(before_path, before.page_count)
    if page_texts(after_path, after.page_count) != [texts_before[i] for i in kept]:
        zv.fail("page text %s, expected %s" % (page_texts(after_path, after.page_count), [texts_before[i] for i in kept]))
    assert_catalog_kept(before, after)


def assert_catalog_kept(before, after):
    root_before = before.canonical(before.root, skip=("/Outlines", "/Pages"))
    root_after = after.canonical(after.root, skip=("/Outlines", "/Pages"))
    if root_before != root_after:
        zv.fail("document catalog changed:\n before %s\n after  %s" % (root_before, root_after))
    # The program keeps its bookmarks in a first outline folder, "My Bookmarks", which it writes
    # even when it is empty.
    outline_before, outline_after = before.outline_items(), after.outline_items()
    if outline_after[:1] == [("My Bookmarks", [])] and outline_before[:1] != [("My Bookmarks", [])]:
        outline_after = outline_after[1:]
    if outline_before != outline_after:
        zv.fail("the outline changed:\n before %s\n after  %s" % (outline_before, outline_after))
