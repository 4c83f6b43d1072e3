#!/usr/bin/env python3
"""Deterministic mutations of PDF files for the fuzz driver.

A mutated file is named KIND.SEED.SOURCE (for example length-neg.1.pdfjs-bug900822.pdf), and the
same kind, seed and source always give the same bytes, so a file of the regression set can be
made again from the corpus:

    mutate.py one SOURCE.pdf KIND SEED OUT_DIR
    mutate.py remake NAME CORPUS_DIR OUT_DIR
    mutate.py batch CORPUS_DIR OUT_DIR --seed S --count N
"""
import argparse
import os
import random
import re
import sys

INT = re.compile(rb"(?<![\w.])-?\d+(?![\w.])")


def obj_starts(data):
    return [(m.start(), int(m.group(1))) for m in re.finditer(rb"(\d+)\s+\d+\s+obj\b", data)]


def object_around(data, pos):
    """Number of the object whose body holds pos, or None."""
    best = None
    for start, num in obj_starts(data):
        if start > pos:
            break
        best = num
    return best


def page_positions(data):
    return [m.start() for m in re.finditer(rb"/Type\s*/Page(?![s\w])", data)]


def catalog_number(data):
    m = re.search(rb"(\d+)\s+\d+\s+obj\s*<<(?:(?!endobj).){0,400}?/Type\s*/Catalog", data, re.S)
    return int(m.group(1)) if m else None


def flip(data, rng):
    out = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        i = rng.randrange(min(len(out) - 1, 16), len(out))
        out[i] ^= 1 << rng.randrange(8)
    return bytes(out)


def page_flip(data, rng):
    """A flipped byte inside a page dictionary."""
    pages = page_positions(data)
    if not pages:
        return None
    at = rng.choice(pages)
    out = bytearray(data)
    i = max(0, min(len(out) - 1, at + rng.randint(-60, 60)))
    out[i] ^= 1 << rng.randrange(8)
    return bytes(out)


def length_neg(data, rng):
    out, n = re.subn(rb"/Length\s+\d+(\s+\d+\s+R)?", b"/Length -5", data)
    return out if n else None


def count_huge(data, rng):
    m = re.search(rb"/Count\s+\d+", data)
    if not m:
        return None
    return data[:m.start()] + b"/Count 2147483647" + data[m.end():]


def parent_retarget(data, rng):
    """A page's /Parent pointing at the catalog or at the page itself."""
    spots = [m for m in re.finditer(rb"/Parent\s+(\d+)\s+(\d+)\s+R", data)
             if object_around(data, m.start()) is not None]
    pages = set(object_around(data, p) for p in page_positions(data))
    spots = [m for m in spots if object_around(data, m.start()) in pages] or spots
    if not spots:
        return None
    m = rng.choice(spots)
    target = catalog_number(data) if rng.random() < 0.5 else None
    if target is None:
        target = object_around(data, m.start())
    return data[:m.start()] + b"/Parent %d 0 R" % target + data[m.end():]


def startxref_shift(data, rng):
    m = None
    for m in re.finditer(rb"startxref\s+(\d+)", data):
        pass
    if not m:
        return None
    shift = rng.choice([-1, 1]) * rng.randint(1, 16)
    value = max(0, int(m.group(1)) + shift)
    return data[:m.start(1)] + str(value).encode() + data[m.end(1):]


def truncate(data, rng):
    return data[:max(1, int(len(data) * rng.uniform(0.3, 0.98)))]


def annots_repeat(data, rng):
    """One annotation (or page) reference repeated thousands of times in a page's /Annots."""
    count = rng.choice([2000, 5000, 20000, 100000])
    m = re.search(rb"/Annots\s*\[\s*(\d+)\s+(\d+)\s+R[^\]]*\]", data)
    if m:
        ref = b"%s %s R " % (m.group(1), m.group(2))
        return data[:m.start()] + b"/Annots [" + ref * count + b"]" + data[m.end():]
    pages = page_positions(data)
    if not pages:
        return None
    at = rng.choice(pages)
    num = object_around(data, at)
    if num is None:
        return None
    end = at + len(b"/Type /Page")
    return data[:at] + b"/Annots [" + (b"%d 0 R " % num) * count + b"] " + data[at:]


def annots_dict(data, rng):
    """/Annots naming a dictionary instead of an array."""
    m = re.search(rb"/Annots\s*(\[[^\]]*\]|\d+\s+\d+\s+R)", data)
    pages = page_positions(data)
    if m:
        num = catalog_number(data) if rng.random() < 0.5 else None
        replacement = b"/Annots %d 0 R" % num if num is not None else b"/Annots << /Subtype /Square /Rect [0 0 10 10] >>"
        return data[:m.start()] + replacement + data[m.end():]
    if not pages:
        return None
    at = rng.choice(pages)
    return data[:at] + b"/Annots << /Subtype /Square /Rect [0 0 10 10] >> " + data[at:]


def nest_deep(data, rng):
    """The page tree's root holding its kids through a chain of single-kid /Pages nodes, deeper
    than a reader may want to follow. The new nodes go at the end without an xref entry, so the
    reader finds them by repairing the file."""
    m = re.search(rb"/Type\s*/Pages\b", data)
    if not m:
        return None
    root = object_around(data, m.start())
    body_end = data.find(b"endobj", m.start())
    kids = re.compile(rb"/Kids\s*\[([^\]]*)\]")
    start = max((s for s, _ in obj_starts(data) if s <= m.start()), default=0)
    k = kids.search(data, start, body_end if body_end > 0 else len(data))
    count = re.compile(rb"/Count\s+(\d+)").search(data, start, body_end if body_end > 0 else len(data))
    if root is None or not k:
        return None
    depth = rng.choice([40, 70, 130])
    first = max(num for _, num in obj_starts(data)) + 1
    pages = count.group(1) if count else b"1"
    chain = []
    for i in range(depth):
        num = first + i
        parent = root if i == 0 else num - 1
        inner = b"%d 0 R" % (num + 1) if i + 1 < depth else k.group(1)
        chain.append(b"%d 0 obj\n<< /Type /Pages /Parent %d 0 R /Count %s /Kids [%s] >>\nendobj\n"
                     % (num, parent, pages, inner))
    out = data[:k.start()] + b"/Kids [%d 0 R]" % first + data[k.end():]
    # The root's kids name the deepest node as their parent, so the tree is consistent, only deep.
    out = re.sub(rb"/Parent\s+%d\s+0\s+R" % root, b"/Parent %d 0 R" % (first + depth - 1), out)
    return out + b"\n" + b"".join(chain)


def number_tweak(data, rng):
    numbers = list(INT.finditer(data))
    if not numbers:
        return None
    out = data
    for m in sorted(rng.sample(numbers, min(len(numbers), rng.randint(1, 4))), key=lambda m: -m.start()):
        value = rng.choice([b"-1", b"0", b"-5", b"2147483647", b"-2147483648", b"4294967296", b"99999999999"])
        out = out[:m.start()] + value + out[m.end():]
    return out


def font_blank(data, rng):
    """A font's /Widths or /FontDescriptor blanked with spaces: the key and its value (the entry
    missing), or the value alone (the key then takes the next key as its value). The file keeps
    its length, so its cross-reference table still holds."""
    spots = list(re.finditer(rb"/(Widths|FontDescriptor)\s*(\[[^\]]*\]|\d+\s+\d+\s+R)", data))
    if not spots:
        return None
    m = rng.choice(spots)
    start = m.start() if rng.random() < 0.5 else m.start(2)
    return data[:start] + b" " * (m.end() - start) + data[m.end():]


def contents_junk(data, rng):
    """One entry of a page's /Contents array naming what is no stream: the page itself, the
    catalog, a number or null. A single /Contents stream becomes an array of it and the junk."""
    arrays = list(re.finditer(rb"/Contents\s*\[([^\]]*)\]", data))
    single = list(re.finditer(rb"/Contents\s+(\d+)\s+(\d+)\s+R", data))
    if not arrays and not single:
        return None
    use_array = arrays and (not single or rng.random() < 0.5)
    m = rng.choice(arrays if use_array else single)
    page = object_around(data, m.start())
    catalog = catalog_number(data)
    junk = rng.choice([b"%d 0 R" % page if page is not None else b"null",
                       b"%d 0 R" % catalog if catalog is not None else b"0",
                       b"0", b"null"])
    if use_array:
        refs = list(re.finditer(rb"\d+\s+\d+\s+R", m.group(1)))
        if not refs:
            return None
        r = rng.choice(refs)
        at, end = m.start(1) + r.start(), m.start(1) + r.end()
        if rng.random() < 0.5:
            return data[:at] + junk + data[end:]
        return data[:end] + b" " + junk + data[end:]
    ref = m.group(0)[len(b"/Contents"):].strip()
    entries = [ref, junk] if rng.random() < 0.5 else [junk, ref]
    return data[:m.start()] + b"/Contents [" + b" ".join(entries) + b"]" + data[m.end():]


def ref_past_end(data, rng):
    """One reference that draws something (an annotation's appearance, a font's descriptor or
    program, an entry of a page's /Annots) made to name one of the first two numbers past the
    file's table, an object the file lacks: the numbers a writer gives the next objects it adds
    (an annotation and its appearance)."""
    sizes = [int(m.group(1)) for m in re.finditer(rb"/Size\s+(\d+)", data)]
    if not sizes:
        return None
    refs = [m for m in re.finditer(rb"/(?:N|FontDescriptor|FontFile[23]?)\s*(\d+\s+\d+\s+R)", data)]
    entry = re.compile(rb"(\d+\s+\d+\s+R)")
    for annots in re.finditer(rb"/Annots\s*\[([^\]]*)\]", data):
        refs += list(entry.finditer(data, annots.start(1), annots.end(1)))
    if not refs:
        return None
    m = rng.choice(refs)
    return data[:m.start(1)] + b"%d 0 R" % (max(sizes) + rng.randrange(2)) + data[m.end(1):]


def object_span(data, num):
    """(start, end) of object num's body, from its header to its endobj, or None."""
    m = re.search(rb"(?<![\d])%d\s+\d+\s+obj\b" % num, data)
    if not m:
        return None
    end = data.find(b"endobj", m.end())
    return (m.start(), end + len(b"endobj")) if end > 0 else None


def tree_numbers(data):
    """The catalog's and the page-tree nodes' object numbers."""
    nums = [catalog_number(data)]
    nums += [object_around(data, m.start()) for m in re.finditer(rb"/Type\s*/Pages\b", data)]
    return sorted(set(n for n in nums if n is not None))


def swap_tokens(data, rng):
    """Two tokens of the catalog or of a page-tree node swapped (its header and endobj included),
    as a careless edit leaves them: the object no longer parses as it did, or names other objects,
    and readers open the file by repair or read another tree."""
    spans = [s for s in (object_span(data, n) for n in tree_numbers(data)) if s]
    if not spans:
        return None
    start, end = rng.choice(spans)
    tokens = list(re.finditer(rb"<<|>>|\[|\]|/[^\s/<>\[\]()]*|[^\s/<>\[\]()]+", data[start:end]))
    if len(tokens) < 2:
        return None
    i, j = sorted(rng.sample(range(len(tokens)), 2))
    if rng.random() < 0.6 and i + 1 < len(tokens):
        j = i + 1  # neighbours, the likelier slip
    a, b = tokens[i], tokens[j]
    if a.group(0) == b.group(0):
        return None
    body = data[start:end]
    body = body[:a.start()] + b.group(0) + body[a.end():b.start()] + a.group(0) + body[b.end():]
    return data[:start] + body + data[end:]


def extra_kid(data, rng):
    """One more entry in a page-tree node's /Kids naming an object that is no page (a font, an
    annotation, an image, the catalog), its /Count left as it was."""
    kids = list(re.finditer(rb"/Kids\s*\[([^\]]*)\]", data))
    others = [object_around(data, m.start()) for m in
              re.finditer(rb"/Type\s*/(?:Font|Annot|XObject|Catalog|FontDescriptor)\b", data)]
    others = [n for n in others if n is not None]
    if not kids or not others:
        return None
    m = rng.choice(kids)
    ref = b" %d 0 R " % rng.choice(others)
    at = m.start(1) if rng.random() < 0.3 else m.end(1)
    return data[:at] + ref + data[at:]


def table_end(data):
    """One past the highest object number the file's tables or objects name, or None."""
    sizes = [int(m.group(1)) for m in re.finditer(rb"/Size\s+(\d+)", data)]
    sizes += [num + 1 for _, num in obj_starts(data)]
    return max(sizes) if sizes else None


def ref_past_end_font(data, rng):
    """A font's /Widths, /FontDescriptor, /Encoding or /ToUnicode (or a descriptor's font program)
    naming an object past the end of the file's table, as in a file cut short."""
    end = table_end(data)
    refs = list(re.finditer(rb"/(?:Widths|FontDescriptor|Encoding|ToUnicode|FontFile[23]?|DescendantFonts)\s*"
                            rb"(\d+\s+\d+\s+R|\[[^\]]*\])", data))
    if end is None or not refs:
        return None
    m = rng.choice(refs)
    return data[:m.start(1)] + b"%d 0 R" % (end + rng.randrange(3)) + data[m.end(1):]


def ref_past_end_annot(data, rng):
    """An annotation's /Parent, /Popup, /IRT or normal appearance naming an object past the end of
    the file's table; where an annotation has none of them, a /Parent added."""
    end = table_end(data)
    if end is None:
        return None
    past = b"%d 0 R" % (end + rng.randrange(3))
    refs = [m for m in re.finditer(rb"/(?:Parent|Popup|IRT|N)\s*(\d+\s+\d+\s+R)", data)
            if object_around(data, m.start()) in set(object_around(data, a.start())
                                                     for a in re.finditer(rb"/Type\s*/Annot\b", data))]
    if refs and rng.random() < 0.7:
        m = rng.choice(refs)
        return data[:m.start(1)] + past + data[m.end(1):]
    annots = list(re.finditer(rb"/Type\s*/Annot\b", data))
    if not annots:
        return None
    m = rng.choice(annots)
    return data[:m.start()] + b"/Parent " + past + b" " + data[m.start():]


KINDS = {
    "flip": flip,
    "page-flip": page_flip,
    "length-neg": length_neg,
    "count-huge": count_huge,
    "parent": parent_retarget,
    "startxref": startxref_shift,
    "truncate": truncate,
    "annots-repeat": annots_repeat,
    "annots-dict": annots_dict,
    "number": number_tweak,
    "nest-deep": nest_deep,
    "font-blank": font_blank,
    "contents-junk": contents_junk,
    "ref-past-end": ref_past_end,
    "swap-tokens": swap_tokens,
    "extra-kid": extra_kid,
    "font-past-end": ref_past_end_font,
    "annot-past-end": ref_past_end_annot,
}


def mutate(data, source_name, kind, seed):
    """The mutated bytes, or None when the kind finds nothing to change in this file."""
    rng = random.Random("%s:%s:%d" % (source_name, kind, seed))
    return KINDS[kind](data, rng)


def write_one(source, kind, seed, out_dir):
    name = os.path.basename(source)
    with open(source, "rb") as f:
        data = f.read()
    mutated = mutate(data, name, kind, seed)
    if mutated is None or mutated == data:
        return None
    path = os.path.join(out_dir, "%s.%d.%s" % (kind, seed, name))
    with open(path, "wb") as f:
        f.write(mutated)
    return path


def parse_name(name):
    kind, seed, source = name.split(".", 2)
    return kind, int(seed), source


def corpus_files(corpus):
    return sorted(os.path.join(corpus, n) for n in os.listdir(corpus) if n.lower().endswith(".pdf"))


def batch(corpus, out_dir, seed, count, max_bytes=4 << 20):
    """count mutated files from random sources and kinds; answers their paths."""
    rng = random.Random(seed)
    sources = [p for p in corpus_files(corpus) if os.path.getsize(p) <= max_bytes]
    made = []
    attempts = 0
    while len(made) < count and attempts < count * 4 and sources:
        attempts += 1
        path = write_one(rng.choice(sources), rng.choice(sorted(KINDS)), rng.randrange(1 << 30), out_dir)
        if path:
            made.append(path)
    return made


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    one = sub.add_parser("one")
    one.add_argument("source")
    one.add_argument("kind", choices=sorted(KINDS))
    one.add_argument("seed", type=int)
    one.add_argument("out_dir")
    remake = sub.add_parser("remake")
    remake.add_argument("name")
    remake.add_argument("corpus")
    remake.add_argument("out_dir")
    many = sub.add_parser("batch")
    many.add_argument("corpus")
    many.add_argument("out_dir")
    many.add_argument("--seed", type=int, default=1)
    many.add_argument("--count", type=int, default=100)
    args = parser.parse_args()
    if args.command == "one":
        path = write_one(args.source, args.kind, args.seed, args.out_dir)
    elif args.command == "remake":
        kind, seed, source = parse_name(args.name)
        path = write_one(os.path.join(args.corpus, source), kind, seed, args.out_dir)
    else:
        for path in batch(args.corpus, args.out_dir, args.seed, args.count):
            print(path)
        return 0
    if not path:
        print("nothing to mutate", file=sys.stderr)
        return 1
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
