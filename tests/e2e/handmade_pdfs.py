"""Small PDFs written byte by byte for the journeys, so every page's text, every annotation and
every object is known: one line of Helvetica text per page, optionally a filled square
annotation with its own appearance, and optionally an unused stream of random letters, hung on the
last page, that makes a full rewrite of the file take a while (the writer compresses it)."""

import random

LETTER = (612, 792)

# The square annotation the print journeys look for: pure red, in the empty middle of page 1.
RED_SQUARE_RECT = (200, 300, 400, 450)


def write(path, texts, red_square=False, ballast_mb=0, square_pages=(), red_square_rect=RED_SQUARE_RECT):
    """Writes a PDF with one page per text; answers path. red_square puts the red square on page 1,
    square_pages one on each of those pages (1-based), its text "Square on page n". red_square_rect
    gives the square's /Rect alone (its appearance stays the size of RED_SQUARE_RECT), as a damaged
    file may hold it."""
    objects = []  # bodies; object number = index + 1

    def add(body):
        objects.append(body)
        return len(objects)

    catalog = add(None)
    pages = add(None)
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    ballast = add(_stream(b"", _slow_to_compress(ballast_mb << 20))) if ballast_mb else None
    page_numbers = []
    for index, text in enumerate(texts):
        content = add(_stream(b"", b"BT /F1 24 Tf 72 700 Td (%s) Tj ET" % text.encode("latin-1")))
        extra = b""
        if index == 0 and red_square:
            extra += b" /Annots [%d 0 R]" % _add_red_square(add, rect=red_square_rect)
        elif index + 1 in square_pages:
            extra += b" /Annots [%d 0 R]" % _add_red_square(add, b"Square on page %d" % (index + 1))
        if index == len(texts) - 1 and ballast:
            extra += b" /PieceInfo << /Ballast << /Private %d 0 R >> >>" % ballast
        page_numbers.append(add(None))
        objects[page_numbers[-1] - 1] = (b"<< /Type /Page /Parent %d 0 R /Contents %d 0 R%s >>"
                                         % (pages, content, extra))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % pages
    kids = b" ".join(b"%d 0 R" % n for n in page_numbers)
    objects[pages - 1] = (b"<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 %d %d] "
                          b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (kids, len(texts), *LETTER, font))

    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    with open(path, "wb") as f:
        f.write(out)
    return path


def _slow_to_compress(size):
    # Random letters of a four-letter alphabet: every position matches many earlier ones, so
    # deflate searches long chains for little gain (about four times slower than random bytes).
    alphabet = bytes(b"ACGT"[i & 3] for i in range(256))
    return random.Random(29).randbytes(size).translate(alphabet)


def _stream(dictionary_entries, data):
    return b"<< /Length %d%s >>\nstream\n" % (len(data), dictionary_entries) + data + b"\nendstream"


def _add_red_square(add, contents=b"Red square", rect=RED_SQUARE_RECT):
    x0, y0, x1, y1 = RED_SQUARE_RECT
    w, h = x1 - x0, y1 - y0
    x0, y0, x1, y1 = rect
    appearance = add(_stream(b" /Type /XObject /Subtype /Form /BBox [0 0 %d %d]" % (w, h),
                             b"1 0 0 rg 1 0 0 RG 0 0 %d %d re B" % (w, h)))
    return add(b"<< /Type /Annot /Subtype /Square /Rect [%d %d %d %d] /C [1 0 0] /IC [1 0 0] "
               b"/Contents (%s) /F 4 /AP << /N %d 0 R >> >>" % (x0, y0, x1, y1, contents, appearance))
