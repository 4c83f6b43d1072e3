#!/usr/bin/env python3
"""Runs the fuzz driver and judges what it found.

    fuzz_run.py regress --driver PATH      the regression set (the suite's fuzz_regressions test)
    fuzz_run.py long --driver PATH [--minutes M] [--corpus DIR] [--keep DIR]

The driver checks many files in one process; when it dies, the file it had begun is recorded as a
crash (or a hang, when it printed nothing for --timeout seconds) and the driver starts again
after that file.
"""
import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import mutate  # noqa: E402

FAULTS = ("crash", "hang", "violated")


def qpdf_check(path):
    """qpdf's judgement of a file: its exit status (0 clean, 3 warnings, 2 errors) and the set of
    what it warned about, the file's name left out; None where qpdf is not installed."""
    try:
        proc = subprocess.run(["qpdf", "--check", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    except FileNotFoundError:
        return None
    except subprocess.TimeoutExpired:
        return (2, {"timeout"})
    text = proc.stdout.decode("utf-8", "replace").replace(path, "FILE")
    warnings = set(l.strip() for l in text.splitlines() if l.startswith("WARNING:") or l.startswith("qpdf:"))
    warnings.discard("qpdf: operation succeeded with warnings")
    return (proc.returncode, warnings)


def written_again(source, saved):
    """A test of whether the saved file wrote object N again: every object of a file written whole,
    only the update's where the save appended one to the source's bytes."""
    with open(source, "rb") as f:
        before = f.read()
    with open(saved, "rb") as f:
        after = f.read()
    if not after.startswith(before):
        return lambda num: True
    update = set(int(n) for n in re.findall(rb"(\d+)\s+\d+\s+obj\b", after[len(before):]))
    return lambda num: num in update


def qpdf_violation(source, saved):
    """What qpdf holds against a saved file: a refusal where it accepts the file it was saved from
    (an error where that had none), or, on a page the save wrote again, contents that hold what is
    no stream. None when there is nothing."""
    before, after = qpdf_check(source), qpdf_check(saved)
    if before is None or after is None:
        return None
    if before[0] != 2 and after[0] == 2:
        return "qpdf-refused: qpdf accepts the file but refuses the saved one: %s" % "; ".join(sorted(after[1]))[:300]
    written = written_again(source, saved)
    for warning in sorted(after[1]):
        m = re.search(r"page object (\d+) \d+: .*non-stream in an array of streams", warning)
        if m and written(int(m.group(1))):
            return "qpdf-contents: a page written again holds what is no stream in its contents: %s" % warning[:300]
    return None


# Pages compared by MuPDF's own reading, as the driver compares at most this many by default.
MUPDF_PAGES = 200


def mupdf_texts(path):
    """Each page's text as MuPDF reads it (`mutool draw -F txt`), up to MUPDF_PAGES pages; None
    where mutool is missing or fails."""
    try:
        proc = subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", path, "1-%d" % MUPDF_PAGES],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    except (FileNotFoundError, subprocess.TimeoutExpired):
        return None
    if proc.returncode != 0:
        return None
    return proc.stdout.decode("utf-8", "replace").split("\f")


def page_count(path):
    """The page count as qpdf reads it, None where it cannot."""
    try:
        proc = subprocess.run(["qpdf", "--show-npages", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=120)
    except (FileNotFoundError, subprocess.TimeoutExpired):
        return None
    try:
        return int(proc.stdout.decode().strip())
    except ValueError:
        return None


def mupdf_violation(source, saved):
    """Where MuPDF reads a page of the saved file otherwise than the file it was saved from (its
    text, or the page count), the violation; None otherwise."""
    before, after = mupdf_texts(source), mupdf_texts(saved)
    if before is None or after is None:
        return None
    if len(before) != len(after):
        return "mupdf-pages: MuPDF reads %d pages, %d after saving" % (len(before) - 1, len(after) - 1)
    for i, (was, now) in enumerate(zip(before, after)):
        if was != now:
            return "mupdf-text: MuPDF reads page %d otherwise after saving: %r, was %r" % (i + 1, now[:60], was[:60])
    return None


def cleaned_soundly(source, work):
    """Whether `mutool clean` writes the file soundly: qpdf finds nothing wrong with its output,
    which has the pages and every page's text MuPDF reads in the file."""
    out = os.path.join(work, "cleaned.pdf")
    try:
        if subprocess.run(["mutool", "clean", source, out], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=120).returncode != 0:
            return False
    except (FileNotFoundError, subprocess.TimeoutExpired):
        return False
    checked = qpdf_check(out)
    before = mupdf_texts(source)
    return (checked is not None and checked[0] == 0 and before is not None and before == mupdf_texts(out)
            and page_count(out) == len(before) - 1)


def judge_with_qpdf(results, files, saved_dir):
    """Adds qpdf's and MuPDF's judgement of each saved file to the driver's results."""
    by_name = dict((os.path.basename(f), f) for f in files)
    for name, (outcome, details) in list(results.items()):
        saved = os.path.join(saved_dir, name)
        if outcome != "saved" or name not in by_name or not os.path.exists(saved):
            continue
        violation = qpdf_violation(by_name[name], saved) or mupdf_violation(by_name[name], saved)
        if violation:
            results[name] = ("violated", violation)


def avoidable_refusals(results, files):
    """The refused saves whose files `mutool clean` writes soundly."""
    by_name = dict((os.path.basename(f), f) for f in files)
    work = tempfile.mkdtemp(prefix="zv-fuzz-clean-")
    try:
        return [name for name, (outcome, _) in sorted(results.items())
                if outcome == "save-refused" and name in by_name and cleaned_soundly(by_name[name], work)]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_and_judge(driver, files, timeout):
    """run_driver's results with qpdf's judgement of every saved file added."""
    saved_dir = tempfile.mkdtemp(prefix="zv-fuzz-saved-")
    try:
        results = run_driver(driver, files, timeout, ["--keep-saved", saved_dir])
        judge_with_qpdf(results, files, saved_dir)
    finally:
        shutil.rmtree(saved_dir, ignore_errors=True)
    return results


def run_driver(driver, files, timeout, options=()):
    """{file name: (outcome, details)} for every file, crashes and hangs included."""
    results = {}
    pending = list(files)
    while pending:
        proc = subprocess.Popen([driver] + list(options) + pending, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        stderr_tail = collections.deque(maxlen=20)
        threading.Thread(target=lambda: [stderr_tail.append(l) for l in proc.stderr], daemon=True).start()
        current = None
        last = [time.monotonic()]
        hung = [False]

        def watchdog():
            while proc.poll() is None:
                if time.monotonic() - last[0] > timeout:
                    hung[0] = True
                    proc.kill()
                    return
                time.sleep(0.5)
        threading.Thread(target=watchdog, daemon=True).start()
        for raw in proc.stdout:
            last[0] = time.monotonic()
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if line.startswith("BEGIN\t"):
                current = line.split("\t", 1)[1]
                continue
            parts = line.split("\t")
            if len(parts) >= 2 and current:
                results[os.path.basename(current)] = (parts[1], parts[2] if len(parts) > 2 else "")
                pending.remove(current)
                current = None
        code = proc.wait()
        if current is None:
            if not pending and code != 0:
                # Every file answered, but the exit failed: a leak report of the sanitized build.
                tail = " ".join(l.decode("utf-8", "replace").strip() for l in list(stderr_tail)[-3:])
                results["(driver exit)"] = ("crash", "exit %d %s" % (code, tail))
            if pending and code != 0:
                # Died before it began any file: nothing more can be learnt from running again.
                for path in pending:
                    results[os.path.basename(path)] = ("crash", "driver exited %d before the file" % code)
                pending = []
            continue
        tail = " ".join(l.decode("utf-8", "replace").strip() for l in list(stderr_tail)[-3:])
        results[os.path.basename(current)] = (
            ("hang", "no answer in %ds" % timeout) if hung[0] else ("crash", "exit %d %s" % (code, tail)))
        pending.remove(current)
    return results


def fault_class(outcome, details):
    """crash, hang, or the class of the first violation (page-count, annotation-lost, ...)."""
    if outcome in ("crash", "hang"):
        return outcome
    if outcome != "violated":
        return None
    return details.split(":", 1)[0].strip()


def read_expected(path):
    expected = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                name, cls = line.split(None, 1)
                expected[name] = cls.strip()
    return expected


def regress(args):
    files = sorted(os.path.join(args.dir, n) for n in os.listdir(args.dir) if n.endswith(".pdf"))
    expected = read_expected(args.expected)
    results = run_and_judge(args.driver, files, args.timeout)
    unexpected, tolerated, mended = [], [], []
    for name in sorted(results):
        outcome, details = results[name]
        cls = fault_class(outcome, details)
        want = expected.get(name)
        if want == "any" and cls not in ("crash", "hang"):
            tolerated.append("%s: %s %s" % (name, outcome, details))
        elif cls is None:
            if want:
                mended.append(name)
        elif want == cls:
            tolerated.append("%s: %s" % (name, details))
        else:
            unexpected.append("%s: %s %s (expected: %s)" % (name, outcome, details, want or "no fault"))
    for name in expected:
        if name not in results:
            unexpected.append("%s: listed as an expected failure but not in %s" % (name, args.dir))
    counts = collections.Counter(r[0] for r in results.values())
    print("files: %d; %s" % (len(results), ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
    for line in tolerated:
        print("expected failure: " + line)
    for name in mended:
        print("mended (remove from %s): %s" % (os.path.basename(args.expected), name))
    for line in unexpected:
        print("UNEXPECTED: " + line)
    print("%d passed, %d failed" % (len(results) - len(unexpected), len(unexpected)))
    return 1 if unexpected else 0


def long_run(args):
    corpus = os.path.abspath(args.corpus or os.path.join(HERE, "../corpus"))
    deadline = time.monotonic() + args.minutes * 60
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    totals = collections.Counter()
    classes = collections.Counter()
    found = []
    avoidable = []
    work = tempfile.mkdtemp(prefix="zv-fuzz-")
    print("corpus %s, seed %d" % (corpus, seed), flush=True)
    round_ = 0
    try:
        while time.monotonic() < deadline and (args.count is None or sum(totals.values()) < args.count):
            batch_dir = os.path.join(work, "batch")
            shutil.rmtree(batch_dir, ignore_errors=True)
            os.makedirs(batch_dir)
            files = mutate.batch(corpus, batch_dir, seed + round_, args.batch)
            round_ += 1
            if not files:
                print("no file of the corpus could be mutated")
                return 1
            results = run_and_judge(args.driver, files, args.timeout)
            for name in avoidable_refusals(results, files):
                avoidable.append(name)
                if args.keep:
                    os.makedirs(os.path.join(args.keep, "avoidable"), exist_ok=True)
                    shutil.copy(os.path.join(batch_dir, name), os.path.join(args.keep, "avoidable"))
            for name, (outcome, details) in sorted(results.items()):
                totals[outcome] += 1
                cls = fault_class(outcome, details)
                if cls:
                    classes[cls] += 1
                    found.append("%s: %s %s" % (name, outcome, details))
                    print("FAULT %s: %s %s" % (name, outcome, details), flush=True)
                    if args.keep:
                        os.makedirs(args.keep, exist_ok=True)
                        shutil.copy(os.path.join(batch_dir, name), args.keep)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("files: %d" % sum(totals.values()))
    print("saves that succeeded: %d" % totals["saved"])
    refused = totals["save-refused"]
    print("saves refused: %d; of them written soundly by mutool clean (qpdf --check clean, every page's text as "
          "MuPDF reads it kept): %d (%.1f%%)" % (refused, len(avoidable), 100.0 * len(avoidable) / refused if refused else 0))
    for name in avoidable:
        print("avoidable refusal: %s" % name)
    print("outcomes: " + ", ".join("%s %d" % kv for kv in sorted(totals.items())))
    print("faults by class: " + (", ".join("%s %d" % kv for kv in classes.most_common()) or "none"))
    return 1 if found else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("regress", "long"):
        p = sub.add_parser(name)
        p.add_argument("--driver", required=True)
        p.add_argument("--timeout", type=int, default=60, help="seconds without an answer before a file counts as hung")
    r = sub.choices["regress"]
    r.add_argument("--dir", default=os.path.join(HERE, "regressions"))
    r.add_argument("--expected", default=os.path.join(HERE, "expected-failures.txt"))
    l = sub.choices["long"]
    l.add_argument("--minutes", type=float, default=10)
    l.add_argument("--corpus")
    l.add_argument("--seed", type=int)
    l.add_argument("--batch", type=int, default=200)
    l.add_argument("--keep", help="folder to copy the files that found faults into (and avoidable refusals into "
                                  "its folder avoidable/)")
    l.add_argument("--count", type=int, help="stop after this many files (default: run for --minutes)")
    args = parser.parse_args()
    return regress(args) if args.command == "regress" else long_run(args)


if __name__ == "__main__":
    sys.exit(main())
