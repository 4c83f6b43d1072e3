"""Drives the built zelvado executable as a user does: a private X server, session bus and
accessibility bus per journey, commands found by their accessible names over AT-SPI, real
pointer and key events through xdotool, and the files the program writes read back with qpdf,
pdftotext and pdfinfo.

A journey file calls run_journeys(globals()); ctest names the journey to run on the command line
(see CMakeLists.txt). Each journey is a function `journey_<name>(session)`.

Runs on the system's Python (/usr/bin/python3), which has Debian's python3-pyatspi.
"""

import base64
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

# ctest's return code for "not run": only when the program itself was not built.
SKIP = 77

DEFAULT_TIMEOUT = float(os.environ.get("ZV_E2E_TIMEOUT", "20"))
SCREEN = (1600, 1000)


class JourneyFailure(AssertionError):
    pass


def fail(message):
    raise JourneyFailure(message)


def poll(condition, timeout=DEFAULT_TIMEOUT, interval=0.05, pump=None):
    """Calls condition until it answers something true; answers that, or None after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        if pump:
            pump()
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------
# Where things are

def source_dir():
    return os.path.dirname(os.path.abspath(__file__))


def fixture_path(name):
    """A small PDF from tests/fixtures."""
    return os.path.join(source_dir(), "..", "fixtures", name)


def repository_corpus_path(name):
    """A real document kept with the tests, in tests/corpus."""
    return os.path.join(source_dir(), "..", "corpus", name)


def outline_pages(path):
    """The file's outline as MuPDF reads it: (depth, title, page number from 1 or None) for
    every item, depth first."""
    items = []
    for line in run_tool("mutool", "show", path, "outline").splitlines():
        match = re.match(r'^[|+-](\t+)"(.*)"\t(.*)$', line)
        if match:
            page = re.match(r"#page=(\d+)", match.group(3))
            items.append((len(match.group(1)) - 1, match.group(2), int(page.group(1)) if page else None))
    return items


def program_path():
    return os.environ.get("ZV_E2E_PROGRAM", "")


def build_dir():
    return os.environ.get("ZV_E2E_BUILD_DIR") or os.path.dirname(os.path.dirname(program_path()))


# ---------------------------------------------------------------------------------------------
# Files the program writes

def run_tool(*args, check=True):
    result = subprocess.run(list(args), capture_output=True, text=True)
    if check and result.returncode not in (0, 3):  # qpdf answers 3 for warnings
        fail("%s failed (%d): %s" % (args[0], result.returncode, result.stderr.strip()))
    return result.stdout


def pdf_json(path):
    """`qpdf --json` of a file, stream data decoded and inline."""
    return json.loads(run_tool("qpdf", "--json", "--json-stream-data=inline",
                               "--decode-level=generalized", path))


def pdftotext(path, first=None, last=None):
    args = ["pdftotext", "-layout"]
    if first:
        args += ["-f", str(first)]
    if last:
        args += ["-l", str(last)]
    return run_tool(*args, path, "-")


def pdfinfo(path):
    info = {}
    for line in run_tool("pdfinfo", path).splitlines():
        key, _, value = line.partition(":")
        info[key.strip()] = value.strip()
    return info


def word_boxes(path, page_number):
    """The words of a page (1-based) with their boxes in points from the page's top-left:
    [(word, x0, y0, x1, y1)]."""
    html = run_tool("pdftotext", "-bbox", "-f", str(page_number), "-l", str(page_number), path, "-")
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html):
        words.append((m.group(5), float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4))))
    return words


def word_box(path, page_number, word, occurrence=0):
    matches = [w for w in word_boxes(path, page_number) if w[0] == word]
    if len(matches) <= occurrence:
        fail("missing: word '%s' on page %d of %s" % (word, page_number, path))
    return matches[occurrence][1:]


class PdfObjects:
    """A file's objects as `qpdf --json` sees them, compared by meaning: references resolved,
    page references named by their page number, back references left out."""

    BACK_REFERENCES = {"/P", "/Parent", "/Popup", "/IRT", "/Prev", "/Last"}

    def __init__(self, path):
        data = pdf_json(path)
        self.objects = data["qpdf"][1]
        self.page_refs = [p["object"] for p in data["pages"]]
        self.trailer = self.objects["trailer"]["value"]

    def get(self, ref):
        entry = self.objects.get("obj:" + ref)
        if entry is None:
            return None
        if "stream" in entry:
            return {"dict": entry["stream"]["dict"], "data": entry["stream"].get("data", "")}
        return entry["value"]

    def resolve(self, value):
        if isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
            return self.get(value)
        return value

    @property
    def root(self):
        return self.resolve(self.trailer["/Root"])

    @property
    def page_count(self):
        return len(self.page_refs)

    def page(self, index):
        return self.get(self.page_refs[index])

    def annotations(self, page_index, subtype=None):
        annots = self.resolve(self.page(page_index).get("/Annots", [])) or []
        found = [self.resolve(a) for a in annots]
        if subtype:
            found = [a for a in found if a.get("/Subtype") == subtype]
        return found

    def all_annotations(self, subtype=None):
        return [a for i in range(self.page_count) for a in self.annotations(i, subtype)]

    def outline_items(self):
        """The outline as nested (title, [children]) pairs."""
        def items(first, depth):
            out = []
            node = self.resolve(first)
            while node is not None and depth < 32:
                out.append((text_of(node.get("/Title", "")), items(node.get("/First"), depth + 1)))
                node = self.resolve(node.get("/Next")) if node.get("/Next") else None
            return out
        outlines = self.resolve(self.root.get("/Outlines"))
        return items(outlines.get("/First"), 0) if outlines and outlines.get("/First") else []

    def canonical(self, value, depth=0, skip=()):
        if depth > 24:
            return "…"
        if isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
            if value in self.page_refs:
                return "page %d" % (self.page_refs.index(value) + 1)
            return self.canonical(self.get(value), depth + 1)
        if isinstance(value, dict):
            return {k: self.canonical(v, depth + 1) for k, v in sorted(value.items())
                    if k not in self.BACK_REFERENCES and k not in skip}
        if isinstance(value, list):
            return [self.canonical(v, depth + 1) for v in value]
        return value


def text_of(pdf_string):
    """The text of a qpdf JSON string ("u:…" or "b:hex")."""
    if pdf_string.startswith("u:"):
        return pdf_string[2:]
    if pdf_string.startswith("b:"):
        raw = bytes.fromhex(pdf_string[2:])
        if raw.startswith(b"\xfe\xff"):
            return raw[2:].decode("utf-16-be")
        return raw.decode("latin-1")
    return pdf_string


def assert_one_bookmark(pdf, expected):
    """The file's outline (a PdfObjects) is the bookmarks folder holding one bookmark; `expected`
    says what that bookmark is, for the failure's message."""
    outline = pdf.outline_items()
    if len(outline) != 1 or outline[0][0] != "My Bookmarks" or len(outline[0][1]) != 1:
        fail("the outline is %s, expected %s" % (outline, expected))


def assert_only_changed(before_path, after_path, added_annotations=None, outline_changed=False):
    """The file after a journey means the same as before except for the annotations added
    ({page_index: ["/Highlight", …]}) and, when asked, the outline. Answers the added
    annotations as {page_index: [dict]}."""
    added_annotations = added_annotations or {}
    check = subprocess.run(["qpdf", "--check", after_path], capture_output=True, text=True)
    if check.returncode != 0:
        fail("qpdf --check finds faults in %s:\n%s%s" % (after_path, check.stdout, check.stderr))
    before, after = PdfObjects(before_path), PdfObjects(after_path)
    if before.page_count != after.page_count:
        fail("page count changed: %d -> %d" % (before.page_count, after.page_count))
    root_before = before.canonical(before.root, skip=("/Outlines", "/Pages"))
    root_after = after.canonical(after.root, skip=("/Outlines", "/Pages"))
    if root_before != root_after:
        fail("document catalog changed:\n before %s\n after  %s" % (root_before, root_after))
    if not outline_changed:
        # The program keeps its bookmarks in a first outline folder, "My Bookmarks", which it
        # writes even when it is empty.
        outline_before, outline_after = before.outline_items(), after.outline_items()
        if outline_after[:1] == [("My Bookmarks", [])] and outline_before[:1] != [("My Bookmarks", [])]:
            outline_after = outline_after[1:]
        if outline_before != outline_after:
            fail("the outline changed:\n before %s\n after  %s" % (outline_before, outline_after))
    found = {}
    for i in range(before.page_count):
        page_before = before.canonical(before.page(i), skip=("/Annots",))
        page_after = after.canonical(after.page(i), skip=("/Annots",))
        if page_before != page_after:
            fail("page %d changed:\n before %s\n after  %s" % (i + 1, page_before, page_after))
        old = [before.canonical(a) for a in before.annotations(i)]
        new = [after.canonical(a) for a in after.annotations(i)]
        for annot in old:
            if annot not in new:
                fail("page %d: an annotation changed or went: %s" % (i + 1, annot))
        extra = [a for a, c in zip(after.annotations(i), new) if c not in old]
        # Popups belong to the annotation they open from.
        extra = [a for a in extra if a.get("/Subtype") != "/Popup"]
        subtypes = sorted(a.get("/Subtype") for a in extra)
        if subtypes != sorted(added_annotations.get(i, [])):
            fail("page %d: added annotations %s, expected %s" % (i + 1, subtypes, sorted(added_annotations.get(i, []))))
        if extra:
            found[i] = extra
    return found


def write_text_pdf(path, pages, size=(612, 792)):
    """Writes a small PDF: pages is a list of pages, each a list of (x, y, font size, text) in
    points from the page's bottom-left, set in Helvetica."""
    def pdf_string(text):
        return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for lines in pages:
        content = "\n".join("BT /F1 %g Tf %g %g Td %s Tj ET" % (fs, x, y, pdf_string(t)) for x, y, fs, t in lines)
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content.encode("latin-1")), content))
        objects.append("<< /Type /Page /Parent 2 0 R /Contents %d 0 R /Resources << /Font << /F1 3 0 R >> >> >>"
                       % len(objects))
        kids.append("%d 0 R" % len(objects))
    objects[1] = "<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 %g %g] >>" % (" ".join(kids), len(kids), size[0], size[1])
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body.encode("latin-1") + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)
    return path


class SmallDisk:
    """A tmpfs of `megabytes` mounted on `folder` (the journeys run as root), for a disk too full
    to take a save; unmounted again however the journey ends."""

    def __init__(self, folder, megabytes):
        self.folder = folder
        self.megabytes = megabytes

    def __enter__(self):
        os.makedirs(self.folder, exist_ok=True)
        if os.path.ismount(self.folder):
            subprocess.run(["umount", "-l", self.folder], check=False)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm" % self.megabytes, "tmpfs", self.folder],
                              capture_output=True, text=True)
        if done.returncode != 0:
            fail("cannot mount a small tmpfs for a full disk (the journeys run as root): %s" % done.stderr)
        return self

    def __exit__(self, *exc):
        subprocess.run(["umount", "-l", self.folder], check=False)


def wait_for_file_change(path, since_mtime_ns=None, timeout=DEFAULT_TIMEOUT):
    """Waits until the file's modification time (or inode, after an atomic replace) moves on
    from what it was when asked (or from since_mtime_ns); answers the new stat."""
    def signature():
        try:
            st = os.stat(path)
            return (st.st_mtime_ns, st.st_ino, st.st_size)
        except FileNotFoundError:
            return None
    start = signature() if since_mtime_ns is None else since_mtime_ns
    changed = poll(lambda: signature() not in (None, start) and signature(), timeout)
    if not changed:
        fail("file not written: %s" % path)
    # A replace is atomic; still wait for the writer's size to settle before reading.
    poll(lambda: signature() == changed or None, 2)
    return os.stat(path)


def file_signature(path):
    st = os.stat(path)
    return (st.st_mtime_ns, st.st_ino, st.st_size)


# ---------------------------------------------------------------------------------------------
# The session: X server, buses, the program

class Session:
    def __init__(self, journey, files=(), arguments=None, size=SCREEN, window_manager=False):
        self.journey = journey
        self.window_manager = window_manager
        self.size = size
        self.processes = []
        self.work = os.path.join(build_dir(), "e2e-work", journey)
        self.home = os.path.join(self.work, "home")
        self.artifacts = os.environ.get("ZV_E2E_ARTIFACTS") or os.path.join(build_dir(), "e2e-artifacts")
        self.source_files = list(files)
        self.files = []
        self.arguments = arguments
        self.program = None
        self.app = None
        self.env = None
        self._log = None

    # -- life ----------------------------------------------------------------------------------
    def __enter__(self):
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.home)
        os.makedirs(self.artifacts, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "DBUS_", "AT_SPI"))}
        env.pop("DISPLAY", None)
        env.update(HOME=self.home,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_STATE_HOME=os.path.join(self.home, ".local/state"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   # Sockets go here: a short path, as a socket's path is limited to 108 bytes.
                   XDG_RUNTIME_DIR=tempfile.mkdtemp(prefix="zv-e2e-"),
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0")
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
            os.makedirs(env[key], exist_ok=True)
        self.env = env
        self._log = open(os.path.join(self.work, "processes.log"), "w")
        try:
            self._start_x()
            if self.window_manager:
                self.start_window_manager()
            self._start_buses()
            for source in self.source_files:
                self.copy_in(source)
            self._connect_accessibility()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def copy_in(self, source, name=None):
        """Copies a file into the fresh home; answers its path there."""
        target = os.path.join(self.home, name or os.path.basename(source))
        shutil.copyfile(source, target)
        self.files.append(target)
        return target

    def __exit__(self, kind, value, tb):
        if kind is not None and self.env and "DISPLAY" in self.env:
            try:
                self.screenshot(self.journey + "-failed")
            except Exception:
                pass
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self._log:
            self._log.close()
        if self.env:
            shutil.rmtree(self.env["XDG_RUNTIME_DIR"], ignore_errors=True)
        return False

    def log_tail(self, lines=40):
        """The end of what the started processes wrote (the program's messages among them)."""
        try:
            with open(os.path.join(self.work, "processes.log"), errors="replace") as log:
                return "".join(log.readlines()[-lines:])
        except OSError:
            return ""

    def _spawn(self, args, **kwargs):
        process = subprocess.Popen(args, env=kwargs.pop("env", self.env), stdout=kwargs.pop("stdout", self._log),
                                   stderr=self._log, cwd=self.home, **kwargs)
        self.processes.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        w, h = self.size
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (w, h),
                     "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    fail("Xvfb did not start (see %s)" % self._log.name)
                number += chunk
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def start_window_manager(self):
        """Openbox on the private screen: title bars, placement, stacking and focus as a desktop
        gives them, for journeys about where windows and popups go. Call before start()."""
        self._spawn(["openbox", "--sm-disable"])
        running = poll(lambda: b"window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True).stdout, 10)
        if not running:
            fail("the window manager did not start (see %s)" % self._log.name)

    def windows_named(self, title):
        """The X ids of the visible top-level windows titled exactly `title`."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                               env=self.env, capture_output=True, text=True).stdout.split()
        return [int(w) for w in found]

    def screen_size(self):
        """The X screen's width and height in device pixels."""
        out = subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env, capture_output=True,
                             text=True, check=True).stdout.split()
        return int(out[0]), int(out[1])

    def program_window_frames(self):
        """{title: (x, y, width, height)} of the program's visible top-level windows in device
        pixels, with the frame the window manager puts around each (its _NET_FRAME_EXTENTS)."""
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                             env=self.env, capture_output=True, text=True).stdout.split()
        frames = {}
        for window in ids:
            info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
            numbers = {key: int(re.search(r"%s:\s+(-?\d+)" % key, info).group(1))
                       for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
            title = re.search(r'xwininfo: Window id: \S+ "(.*)"', info)
            extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=self.env,
                                     capture_output=True, text=True).stdout
            found = re.findall(r"-?\d+", extents.split("=", 1)[1]) if "=" in extents else []
            left, right, top, bottom = [int(n) for n in found] if len(found) == 4 else (0, 0, 0, 0)
            frames[title.group(1) if title else window] = (
                numbers["Absolute upper-left X"] - left, numbers["Absolute upper-left Y"] - top,
                numbers["Width"] + left + right, numbers["Height"] + top + bottom)
        return frames

    def _start_buses(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            fail("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        ready = poll(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True).returncode == 0, 10)
        if not ready:
            fail("the accessibility bus did not start")

    def _connect_accessibility(self):
        # Atspi reads the buses from the environment when it is first loaded.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[key] = self.env[key]
        global pyatspi, Atspi, GLib
        import pyatspi  # noqa: F401
        from gi.repository import Atspi, GLib  # noqa: F401
        # Popup windows (menus aside) are no children of the application's accessible; like a
        # screen reader, the harness meets them through the focus.
        self._focused = None
        self._focus_changes = 0
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        if event.detail1:
            self._focused = event.source
            self._focus_changes += 1

    def _pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def start(self, *arguments, with_files=True, environment=None):
        """Starts the program with the given arguments (default: the journey's copied files, or
        none when with_files is false) and waits for its window. `environment` adds variables
        for this run of the program only (QT_SCALE_FACTOR, say)."""
        args = list(arguments) if arguments else (self.arguments if self.arguments is not None else self.files)
        if not arguments and not with_files:
            args = []
        self.program = self._spawn([program_path()] + list(args),
                                   env=dict(self.env, **environment) if environment else self.env)
        self.app = poll(self._find_app, pump=self._pump)
        if not self.app:
            fail("missing: application 'zelvado' on the accessibility bus")
        return self.wait_for(role="frame")

    def _find_app(self):
        if self.program and self.program.poll() is not None:
            fail("the program ended early (%d); see %s" % (self.program.returncode, self._log.name))
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == "zelvado":
                return app
        return None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        if not poll(lambda: self.program.poll() is not None, timeout):
            fail("the program did not end")
        return self.program.returncode

    # -- the accessible tree ---------------------------------------------------------------
    def find_all(self, name=None, role=None, root=None, showing=True, max_children=400):
        """Accessibles under root (default: the program) whose name (exact, or a compiled
        regular expression) and role name ("push button", "menu item", …) match."""
        root = root or self.app
        try:
            root.clearCache()
        except Exception:
            pass
        found = []
        stack = [root]
        while stack:
            node = stack.pop()
            try:
                node_name, node_role = node.name, node.getRoleName()
                count = node.childCount
                states = node.getState()
            except Exception:
                continue  # it went while we looked
            if showing and node is not root and not states.contains(pyatspi.STATE_SHOWING):
                continue
            if _matches(node_name, name) and (role is None or node_role == role):
                found.append(node)
            if count > max_children:
                continue
            for i in reversed(range(count)):
                try:
                    child = node.getChildAtIndex(i)
                except Exception:
                    continue
                if child is not None:
                    stack.append(child)
        return found

    def find(self, name=None, role=None, root=None, showing=True):
        found = self.find_all(name, role, root, showing)
        return found[0] if found else None

    def wait_for(self, name=None, role=None, root=None, timeout=DEFAULT_TIMEOUT, showing=True):
        """The first accessible with that name and role, waiting for it to appear; fails with
        "missing: <role> '<name>'" after the timeout."""
        found = poll(lambda: self.find(name, role, root, showing), timeout, interval=0.1, pump=self._pump)
        if not found:
            ended = self.program is not None and self.program.poll() is not None
            fail("missing: %s '%s'%s" % (role or "accessible", _describe(name),
                                          " (the program ended with %d)" % self.program.returncode if ended else ""))
        return found

    def focused(self):
        """The accessible that last took the keyboard focus (None before any did)."""
        return self._focused

    def wait_for_focus(self, name=None, role=None, timeout=DEFAULT_TIMEOUT):
        """Waits until the focus is on an accessible with that name and role (for popups, which
        are not in the application's tree); fails with "missing: <role> '<name>'"."""
        def matches():
            node = self._focused
            try:
                return node if node is not None and _matches(node.name, name) and \
                    (role is None or node.getRoleName() == role) else None
            except Exception:
                return None
        found = poll(matches, timeout, interval=0.05, pump=self._pump)
        if not found:
            fail("missing: focused %s '%s'" % (role or "accessible", _describe(name)))
        return found

    def press_for_focus(self, key, timeout=3):
        """Presses a key that moves the keyboard focus and answers the accessible that takes it
        (None when the focus stayed)."""
        before = self._focus_changes
        self.key(key)
        moved = poll(lambda: self._focus_changes > before, timeout, interval=0.05, pump=self._pump)
        return self._focused if moved else None

    def tab_to(self, name, role=None, key="Tab", limit=60):
        """Presses Tab (or `key`) until the focus is on an accessible with that name and role;
        answers it, or fails naming the controls it went through."""
        seen = []
        for _ in range(limit):
            node = self.press_for_focus(key)
            if node is None:
                continue
            try:
                here, here_role = node.name, node.getRoleName()
            except Exception:
                continue
            if _matches(here, name) and (role is None or here_role == role):
                return node
            seen.append("%s '%s'" % (here_role, here))
        fail("%s never reached %s '%s'; it went through: %s"
             % (key, role or "accessible", _describe(name), ", ".join(seen)))

    def wait_gone(self, name=None, role=None, root=None, timeout=DEFAULT_TIMEOUT):
        if not poll(lambda: self.find(name, role, root) is None, timeout, interval=0.1, pump=self._pump):
            fail("still there: %s '%s'" % (role or "accessible", _describe(name)))

    def close_tab_writing_nothing(self, path, tab, why):
        """Ctrl+W on the tab named `tab`: it closes and the file at `path` is not written (`why`
        says what made a write wrong)."""
        stamp = file_signature(path)
        self.key("ctrl+w")
        self.wait_gone(tab, "page tab")
        if file_signature(path) != stamp:
            fail("the file was written though %s" % why)

    def wait_until(self, condition, what, timeout=DEFAULT_TIMEOUT):
        """Polls condition (pumping accessibility events); fails with `what` (a text, or a
        function answering one at the time of failing) after the timeout."""
        value = poll(condition, timeout, interval=0.1, pump=self._pump)
        if not value:
            fail(what() if callable(what) else what)
        return value

    def frame(self):
        return self.wait_for(role="frame")

    def window_title(self):
        return self.frame().name

    def extents(self, acc):
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def states(self, acc):
        return acc.getState()

    def is_enabled(self, acc):
        return acc.getState().contains(pyatspi.STATE_ENABLED)

    def is_checked(self, acc):
        state = acc.getState()
        return state.contains(pyatspi.STATE_CHECKED) or state.contains(pyatspi.STATE_PRESSED)

    def text(self, acc):
        """The text of an editable or text accessible."""
        try:
            t = acc.queryText()
            return t.getText(0, t.characterCount)
        except NotImplementedError:
            return acc.name

    def do_action(self, acc, action=0):
        """The accessible's own action (press, toggle): for steps where a click is not the point."""
        acc.queryAction().doAction(action)

    # -- real input ------------------------------------------------------------------------
    def xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=self._log)

    def click(self, acc, button=1, dx=None, dy=None):
        """A real click at the accessible's centre (or at dx, dy inside it)."""
        x, y, w, h = self.extents(acc)
        if w <= 0 or h <= 0:
            fail("not on screen: %s '%s'" % (acc.getRoleName(), acc.name))
        px = x + (w // 2 if dx is None else dx)
        py = y + (h // 2 if dy is None else dy)
        self.click_at(px, py, button)

    def click_at(self, x, y, button=1):
        self.move_to(x, y)
        self.xdotool("click", button)

    def move_to(self, x, y):
        """Moves the pointer and waits until the server has it there."""
        x, y = int(x), int(y)
        # xdotool's --sync waits for a motion that never comes when the pointer is there already.
        where = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env,
                               capture_output=True, text=True).stdout
        if "X=%d\nY=%d\n" % (x, y) not in where:
            self.xdotool("mousemove", "--sync", x, y)

    def drag_screen(self, x0, y0, x1, y1, steps=8):
        self.move_to(x0, y0)
        self.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            self.move_to(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
        self.xdotool("mouseup", 1)

    def drag(self, x0, y0, x1, y1, frame=None):
        """A drag between two points in page coordinates (points from the top-left of the
        page, as pdftotext -bbox gives them) on the topmost page showing (or frame's page)."""
        frame = frame or self.page_frame()
        a, b = frame.to_screen(x0, y0), frame.to_screen(x1, y1)
        self.drag_screen(a[0], a[1], b[0], b[1])

    def hand_over(self, path):
        """A second launch with `path` (relative to the home folder), as the desktop starts one for
        a file: it must hand the file to the running program and end at once."""
        launch = subprocess.Popen([program_path(), path], env=self.env, cwd=self.home,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace")
        try:
            code = launch.wait(DEFAULT_TIMEOUT)
        except subprocess.TimeoutExpired:
            launch.kill()
            launch.wait()
            fail("the second launch did not end")
        if code != 0:
            fail("the second launch ended with %d: %s" % (code, launch.stderr.read().strip()))

    def enter_in_file_dialog(self, path):
        """Types `path` into the name field of Qt's own file dialog, once it has the focus, and
        accepts it. The field completes names while they are typed: on a busy machine its list
        can still be open when Return comes and take that press, or a key can be lost; the field
        is read back and typed again where it differs, and Return pressed again while the dialog
        stays."""
        self.wait_for(role="dialog")
        field = self.wait_for_focus(role="text")
        for _ in range(3):
            self.type_text(path)
            if poll(lambda: self.text(field) == path, 5, interval=0.1, pump=self._pump):
                break
            self.key("ctrl+a", "BackSpace")
        else:
            # A letter that is on no key is typed by xdotool through a key it maps for that
            # moment; a program slower than the mapping's return (under the sanitizers) reads
            # another letter. The name goes in as a dictation tool puts it, through the field's
            # own editable text.
            field.queryEditableText().setTextContents(path)
            if not poll(lambda: self.text(field) == path, 5, interval=0.1, pump=self._pump):
                fail("the file dialog's name field reads %r, not %r" % (self.text(field), path))
        for _ in range(3):
            self.key("Return")
            if poll(lambda: self.find(role="dialog") is None, 5, interval=0.1, pump=self._pump):
                return
        self.wait_gone(role="dialog")

    def type_text(self, text):
        self.xdotool("type", "--delay", "15", text)

    def key(self, *keys):
        """Key presses in xdotool's names: key("ctrl+s"), key("Return")."""
        self.xdotool("key", "--delay", "30", *keys)

    def menu(self, *path):
        """Opens a menu bar menu and picks the item at path ("Tools", "Highlight"), with real
        clicks on each step."""
        frame = self.frame()
        bar = self.wait_for(role="menu bar", root=frame)
        # Qt gives menus and their items the one role.
        node = self.wait_for(path[0], "menu item", root=bar)
        self.click(node)
        for i, step in enumerate(path[1:]):
            last = i == len(path) - 2
            item = self.wait_for(step, "menu item")
            if last and not self.is_enabled(item):
                fail("disabled: menu item '%s'" % " > ".join(_describe(p) for p in path))
            self.click(item)
        return node

    # -- what is shown ---------------------------------------------------------------------
    def screenshot(self, name=None):
        """The whole screen into <build>/e2e-artifacts/<name>.png (default: the journey's name)."""
        path = os.path.join(self.artifacts, (name or self.journey) + ".png")
        subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root", path],
                       env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=self._log)
        return path

    def grab(self, x, y, w, h):
        """Pixels of a screen area as an Image."""
        data = subprocess.run(["import", "-display", self.env["DISPLAY"], "-window", "root",
                               "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "ppm:-"],
                              env=self.env, check=True, capture_output=True).stdout
        return Image(data, x, y)

    def mean_grey(self, area):
        """The mean grey level (0-255) of a screen area (x, y, w, h)."""
        x, y, w, h = area
        image = self.grab(x, y, w, h)
        greys = [sum(image.pixel(col, row)) / 3 for row in range(h) for col in range(w)]
        return sum(greys) / len(greys)

    def pdf_view(self, index=0):
        """The index-th document view showing (the scroll area the pages are in)."""
        views = self.wait_until(lambda: self.find_all("Document view"), "missing: accessible 'Document view'")
        if index >= len(views):
            fail("missing: document view %d" % (index + 1))
        return views[index]

    def page_frame(self, view=None, page_width=612.0):
        """Where the topmost page showing in the view is on the screen, scaled from the page's
        width in points. The view's viewport holds one widget per page laid out."""
        view = view or self.pdf_view()
        vx, vy, vw, vh = self.extents(view)
        def pages():
            viewport = max((view.getChildAtIndex(i) for i in range(view.childCount)),
                           key=lambda c: self.extents(c)[2] * self.extents(c)[3])
            found = []
            for i in range(viewport.childCount):
                x, y, w, h = self.extents(viewport.getChildAtIndex(i))
                if w > 50 and h > 50 and y + h > vy and y < vy + vh:
                    found.append((y, x, w, h))
            return sorted(found)
        found = self.wait_until(pages, "missing: a page in the document view")
        y, x, w, h = found[0]
        return PageFrame(x, y, w / page_width)

    def settled_page_frame(self):
        """The page's frame once it stops moving: rendering and layout settle after a click, and
        selecting an annotation shows the annotation bar, which moves the pages down."""
        previous = None
        for _ in range(20):
            frame = self.page_frame()
            here = (frame.left, frame.top, frame.scale)
            if here == previous:
                return frame
            previous = here
            time.sleep(0.25)
        return frame

    def page_shown(self, view=None):
        """What the view's page indicator tells ("<n> / <count>"), read from its accessible
        name; "" while it shows no page."""
        view = view or self.pdf_view()
        indicator = self.find(re.compile(r"^\d+ / \d+$"), root=view)
        return indicator.name if indicator is not None else ""

    def assert_page_shown(self, page_number, view=None):
        """The view shows that page: its page indicator tells "<n> / <count>"."""
        view = view or self.pdf_view()
        self.wait_until(lambda: self.page_shown(view).startswith("%d /" % page_number),
                        lambda: "page %d not shown (page indicator says '%s')" % (page_number, self.page_shown(view)))


class PageFrame:
    def __init__(self, left, top, scale):
        self.left, self.top, self.scale = left, top, scale

    def to_screen(self, x, y):
        return round(self.left + x * self.scale), round(self.top + y * self.scale)


class Image:
    def __init__(self, ppm, x, y):
        # P6 <w> <h> <max>\n<data>
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.data = ppm[header.end():]
        self.x, self.y = x, y

    def pixel(self, col, row):
        i = (row * self.width + col) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]


def _matches(value, pattern):
    if pattern is None:
        return True
    if isinstance(pattern, str):
        return value == pattern
    return bool(pattern.search(value or ""))


def _describe(pattern):
    return pattern.pattern if hasattr(pattern, "pattern") else (pattern or "")


# ---------------------------------------------------------------------------------------------

def with_window_manager(journey):
    """Marks a journey to run under a window manager (Openbox)."""
    journey.window_manager = True
    return journey


def run_journeys(namespace):
    """Runs the journey named on the command line (`journey_<name>` in namespace) in its own
    session. Exit codes: 0 passed, 1 failed, 77 not run because the program was not built."""
    if len(sys.argv) != 2:
        names = sorted(k[len("journey_"):] for k in namespace if k.startswith("journey_"))
        print("usage: %s <journey>; journeys: %s" % (sys.argv[0], ", ".join(names)))
        return 2
    name = sys.argv[1]
    journey = namespace.get("journey_" + name)
    if journey is None:
        print("no such journey: " + name)
        return 2
    if not program_path() or not os.access(program_path(), os.X_OK):
        print("SKIP: the program was not built (%s)" % program_path())
        return SKIP
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    session = Session(name, window_manager=getattr(journey, "window_manager", False))
    try:
        with session:
            journey(session)
            session.screenshot()
    except JourneyFailure as failure:
        print("FAILED %s: %s" % (name, failure))
        traceback.print_exc()
        print("--- the end of %s:\n%s" % (os.path.join(session.work, "processes.log"), session.log_tail()))
        return 1
    print("passed: " + name)
    return 0
