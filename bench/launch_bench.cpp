// Launch benchmark: starts the real program and MuPDF's viewer (mupdf-gl) on the same file,
// each as a fresh process on a private X server (Xvfb), and times launch -> first painted page
// by watching the screen; then pages both through the document with keys and reads their peak
// resident memory.
//
//   launch_bench [file.pdf] [--runs N] [--pages N] [--still MS] [--zelvado PATH] [--no-memory]
//
// The program starts as on a user's first run: a new, empty HOME and XDG folders per launch
// (so no settings, recent files, caches or running instance). Each run polls the whole screen
// with XGetImage as fast as it can until the picture has not changed for three seconds (--still:
// a document's outline may come more than a second after its page on a loaded machine); the
// last picture is the painted page, and when it first showed is when the whole window settled.
// "First painted page" is the first picture in which 95 % of the page's ink (dark details on a
// white ground: the text) matches that last picture, which needs no knowledge of either
// program's layout. Launches alternate between the two programs
// so that load hits both alike; the medians are compared.
//
// Memory: each program is launched once more, shown page 1, then sent N page-forward keys with
// xdotool (the PDF view's Right arrow goes to the next page; mupdf-gl's "." does), and the
// process's peak resident set (VmHWM) is read before it is ended.
//
// The programs' own messages are dropped; ZV_LAUNCH_STDERR=FILE appends them to FILE instead.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "BenchTiming.h"
#include "LaunchScreen.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

namespace {

struct Launch {
    double windowMs = -1;    // the first change on the screen
    double firstPageMs = -1; // -1: never painted
    double settledMs = -1;   // the last change: the whole window as it then stays (page, bars, lists)
    size_t inkBlocks = 0;
    qint64 pid = 0;
    Frame painted; // the screen once still
};

class Bench {
public:
    Bench(Display* display, QString displayName, QString folder)
        : m_screen(display)
        , m_display(display)
        , m_displayName(std::move(displayName))
        , m_folder(std::move(folder))
    {
    }

    // A fresh home and XDG folders, as on a first run.
    QProcessEnvironment freshEnvironment()
    {
        const QString home = m_folder + QStringLiteral("/home-%1").arg(++m_homes);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* sub : {"", "/.config", "/.cache", "/.local/share", "/.local/state", "/run"})
            QDir().mkpath(home + sub);
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_STATE_HOME", home + "/.local/state");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("DISPLAY", m_displayName);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }

    // Starts the program and watches the screen until it has been still for a second; the
    // process is left running (the caller ends it).
    Launch launch(QProcess& process, const QString& program, const QStringList& args)
    {
        blankScreenWait();
        process.setProcessEnvironment(freshEnvironment());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(qEnvironmentVariable("ZV_LAUNCH_STDERR", QProcess::nullDevice()),
                                     QIODevice::Append);
        std::vector<Frame> frames;
        // Started before the fork, so the time to exec, the libraries' loading and everything
        // up to the program's main count as they do for the user.
        QElapsedTimer clock;
        clock.start();
        process.start(program, args);
        if (!process.waitForStarted(5000))
            return {};
        double stillSince = 0;
        double previousGrab = 0;
        while (clock.elapsed() < 20000) {
            const double now = clock.nsecsElapsed() / 1e6;
            if (previousGrab > 0)
                pollGapsMs.push_back(now - previousGrab);
            previousGrab = now;
            Frame frame = m_screen.grab(now);
            QThread::usleep(2000);
            if (!frames.empty() && sameBlocks(frame, frames.back())) {
                if (frame.ms - stillSince > stillMs && hasInk(frame))
                    break;
                continue; // a repeat: only the first time a picture showed counts
            }
            stillSince = frame.ms;
            frames.push_back(std::move(frame));
            if (process.state() != QProcess::Running)
                return {};
        }
        Launch result;
        result.pid = process.processId();
        if (frames.empty())
            return result;
        const Frame& final = frames.back();
        result.painted = final;
        result.settledMs = final.ms;
        const auto ink = inkBlocks(final);
        result.inkBlocks = ink.size();
        if (frames.size() > 1)
            result.windowMs = frames[1].ms;
        for (const Frame& frame : frames) {
            const double shown = inkShown(frame, final, ink);
            if (m_debug)
                std::fprintf(stderr, "%s %8.1f ms: %5.1f %% of the page's ink\n", qPrintable(program), frame.ms,
                             100 * shown);
            if (shown >= 0.95 && result.firstPageMs < 0)
                result.firstPageMs = frame.ms;
        }
        if (m_debug)
            writePicture(final, QStringLiteral("launch-%1-%2.pgm").arg(QFileInfo(program).fileName()).arg(m_homes));
        return result;
    }

    std::vector<double> pollGapsMs;
    // How long the screen must stay as it is for the launch to count as over.
    double stillMs = 3000;

    void end(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Pages forward with keys, waits for the screen to settle and returns the peak resident
    // memory in MiB (-1 when it cannot be read), with the window's title and the share of page
    // 1's ink still on the screen (near 0 once it paged away).
    double pageThrough(const Launch& launched, int pages, const QString& key, bool click, QString* title,
                       double* pageOneShown)
    {
        const Window window = m_screen.largestWindow();
        if (!window || launched.pid <= 0)
            return -1;
        const QString id = QString::number(window);
        const QProcessEnvironment env = freshEnvironment();
        auto xdotool = [&](const QStringList& args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start("xdotool", args);
            p.waitForFinished(120000);
        };
        xdotool({"windowfocus", "--sync", id});
        if (click) {
            // Keyboard focus into the page view: a click in the window's middle.
            XWindowAttributes a{};
            XGetWindowAttributes(m_display, window, &a);
            xdotool({"mousemove", "--sync", QString::number(a.x + a.width / 2), QString::number(a.y + a.height / 2)});
            xdotool({"click", "1"});
        }
        // Page by page, so that each page is shown (and drawn) on the way.
        for (int i = 0; i < pages; i += 10) {
            QStringList args{"key", "--window", id, "--delay", "25"};
            for (int k = i; k < std::min(pages, i + 10); ++k)
                args << key;
            xdotool(args);
        }
        settle();
        const Frame after = m_screen.grab(0);
        *pageOneShown = inkShown(after, launched.painted, inkBlocks(launched.painted));
        if (m_debug)
            writePicture(after, QStringLiteral("paged-%1.pgm").arg(m_homes));
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name) {
            *title = QString::fromLocal8Bit(name);
            XFree(name);
        }
        QFile status(QStringLiteral("/proc/%1/status").arg(launched.pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        return -1;
    }

private:
    static bool hasInk(const Frame& frame) { return !inkBlocks(frame).empty(); }

    // The blocks' darkest pixels as a greyscale picture, to see what the bench saw.
    static void writePicture(const Frame& frame, const QString& path)
    {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QStringLiteral("P5 %1 %2 255\n").arg(kCols).arg(kRows).toLatin1());
            out.write(reinterpret_cast<const char*>(frame.darkest.data()), qint64(frame.darkest.size()));
        }
    }

    // Until the screen has been still for a second (the program drawing what it was asked).
    void settle()
    {
        QElapsedTimer clock;
        clock.start();
        Frame last = m_screen.grab(0);
        qint64 stillSince = 0;
        while (clock.elapsed() < 20000 && clock.elapsed() - stillSince < 1000) {
            QThread::msleep(20);
            Frame frame = m_screen.grab(0);
            if (!sameBlocks(frame, last))
                stillSince = clock.elapsed();
            last = std::move(frame);
        }
    }

    // The previous program's window gone before the next one starts.
    void blankScreenWait()
    {
        QElapsedTimer clock;
        clock.start();
        while (m_screen.largestWindow() && clock.elapsed() < 5000)
            QThread::msleep(10);
    }

    ScreenReader m_screen;
    Display* m_display;
    QString m_displayName;
    QString m_folder;
    int m_homes = 0;
    // ZV_BENCH_DEBUG=1: each picture's share of the page's ink, and the final pictures as PGM
    // files in the current folder.
    const bool m_debug = qEnvironmentVariableIsSet("ZV_BENCH_DEBUG");
};

// Starts Xvfb on a free display; returns its name, or empty.
QString startXvfb(QProcess& xvfb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    xvfb.setChildProcessModifier([fds] { ::close(fds[0]); });
    xvfb.start("Xvfb", {"-displayfd", QString::number(fds[1]), "-screen", "0",
                        QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), "-nolisten", "tcp"});
    ::close(fds[1]);
    if (!xvfb.waitForStarted(5000)) {
        ::close(fds[0]);
        return {};
    }
    // The number ends with a newline and may come in pieces; a child's end (QProcess's signal
    // handler) may break into the wait.
    QByteArray number;
    char buffer[32];
    while (!number.endsWith('\n')) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        number.append(buffer, n);
    }
    ::close(fds[0]);
    if (!number.endsWith('\n'))
        return {};
    return ":" + QString::fromLatin1(number).trimmed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString file = QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
    QString zelvado = QCoreApplication::applicationDirPath() + "/zelvado";
    int runs = 5, pages = 300, stillMs = 3000;
    bool memory = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--pages" && i + 1 < args.size())
            pages = args[++i].toInt();
        else if (args[i] == "--zelvado" && i + 1 < args.size())
            zelvado = args[++i];
        else if (args[i] == "--still" && i + 1 < args.size())
            stillMs = std::max(100, args[++i].toInt());
        else if (args[i] == "--no-memory")
            memory = false;
        else
            file = QFileInfo(args[i]).absoluteFilePath();
    }
    if (!QFileInfo::exists(file) || !QFileInfo(zelvado).isExecutable()) {
        std::fprintf(stderr, "need %s and %s (apt-get install r-doc-pdf; build the zelvado target)\n", qPrintable(file),
                     qPrintable(zelvado));
        return 1;
    }
    for (const char* tool : {"Xvfb", "mupdf-gl", "xdotool", "qpdf"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            std::fprintf(stderr, "%s is missing: apt-get install xvfb mupdf xdotool qpdf\n", tool);
            return 1;
        }

    QProcess npages;
    npages.start("qpdf", {"--show-npages", file});
    npages.waitForFinished(30000);
    const int pageCount = npages.readAllStandardOutput().trimmed().toInt();

    QProcess xvfb;
    // Other X servers starting at the same moment may take the display it picked: it then ends,
    // and another try picks the next free one.
    QString displayName;
    for (int attempt = 0; attempt < 5 && displayName.isEmpty(); ++attempt) {
        if (attempt > 0) {
            xvfb.kill();
            xvfb.waitForFinished(5000);
        }
        displayName = startXvfb(xvfb);
    }
    Display* display = displayName.isEmpty() ? nullptr : XOpenDisplay(displayName.toLatin1().constData());
    if (!display) {
        std::fprintf(stderr, "cannot start Xvfb (display \"%s\")\n", qPrintable(displayName));
        return 1;
    }
    QTemporaryDir folder;
    auto bench = std::make_unique<Bench>(display, displayName, folder.path());
    bench->stillMs = stillMs;
    std::printf("file: %s; screen %dx%d on Xvfb %s; %d launches each, alternating\n", qPrintable(file), kScreenWidth,
                kScreenHeight, qPrintable(displayName), runs);

    std::vector<double> ours, peer, oursWindow, peerWindow, oursSettled, peerSettled, loads;
    size_t oursInk = 0, peerInk = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess z;
        const Launch a = bench->launch(z, zelvado, {file});
        bench->end(z);
        QProcess m;
        const Launch b = bench->launch(m, "mupdf-gl", {file});
        bench->end(m);
        if (a.firstPageMs >= 0)
            ours.push_back(a.firstPageMs);
        if (b.firstPageMs >= 0)
            peer.push_back(b.firstPageMs);
        oursWindow.push_back(a.windowMs);
        peerWindow.push_back(b.windowMs);
        if (a.settledMs >= 0)
            oursSettled.push_back(a.settledMs);
        if (b.settledMs >= 0)
            peerSettled.push_back(b.settledMs);
        oursInk = a.inkBlocks;
        peerInk = b.inkBlocks;
        double load[1] = {0};
        getloadavg(load, 1);
        loads.push_back(load[0]);
        std::printf("  run %d: zelvado page %7.1f ms, settled %7.1f (window at %6.1f)   mupdf-gl page %7.1f ms, "
                    "settled %7.1f (window at %6.1f)   load %.1f\n",
                    run + 1, a.firstPageMs, a.settledMs, a.windowMs, b.firstPageMs, b.settledMs, b.windowMs, load[0]);
        std::fflush(stdout);
    }
    std::printf("launch -> first painted page, median of %d: zelvado %.1f ms, mupdf-gl %.1f ms (ours/mupdf-gl %.2fx)\n",
                runs, median(ours), median(peer), median(peer) > 0 ? median(ours) / median(peer) : 0.0);
    std::printf("| launch -> first painted page, %d pages, fresh process | %.0f ms | mupdf-gl %.0f ms | %.2fx |\n",
                pageCount, median(ours), median(peer), median(peer) > 0 ? median(ours) / median(peer) : 0.0);
    std::printf("launch -> whole window settled (page, bars, sidebar), median of %d: zelvado %.1f ms (%.0f-%.0f), "
                "mupdf-gl's first page %.1f ms (%.0f-%.0f): %.2fx; mupdf-gl settled %.1f ms; load %.1f-%.1f\n",
                runs, median(oursSettled), percentile(oursSettled, 0), percentile(oursSettled, 1), median(peer),
                percentile(peer, 0), percentile(peer, 1), median(peer) > 0 ? median(oursSettled) / median(peer) : 0.0,
                median(peerSettled), percentile(loads, 0), percentile(loads, 1));
    std::printf("| launch -> whole window settled, %d pages, fresh process | %.0f ms | mupdf-gl's first page %.0f ms | "
                "%.2fx |\n",
                pageCount, median(oursSettled), median(peer),
                median(peer) > 0 ? median(oursSettled) / median(peer) : 0.0);
    std::printf("  first change on the screen (the window), median: zelvado %.1f ms, mupdf-gl %.1f ms\n",
                median(oursWindow), median(peerWindow));
    std::printf("  (ink blocks in the final picture: zelvado %zu, mupdf-gl %zu; runs that never painted: %zu, %zu; "
                "screen read every %.1f ms, median)\n",
                oursInk, peerInk, size_t(runs) - ours.size(), size_t(runs) - peer.size(), median(bench->pollGapsMs));

    if (memory) {
        QString oursTitle, peerTitle;
        double oursPageOne = 1, peerPageOne = 1;
        QProcess z;
        const Launch a = bench->launch(z, zelvado, {file});
        const double oursMiB = bench->pageThrough(a, pages, "Right", true, &oursTitle, &oursPageOne);
        bench->end(z);
        QProcess m;
        const Launch b = bench->launch(m, "mupdf-gl", {file});
        const double peerMiB = bench->pageThrough(b, pages, "period", false, &peerTitle, &peerPageOne);
        bench->end(m);
        std::printf(
            "peak memory after paging through %d pages: zelvado %.0f MiB, mupdf-gl %.0f MiB (ours/mupdf-gl %.2fx)\n",
            pages, oursMiB, peerMiB, peerMiB > 0 ? oursMiB / peerMiB : 0.0);
        std::printf("| peak memory after paging through %d pages | %.0f MiB | mupdf-gl %.0f MiB | %.2fx |\n", pages,
                    oursMiB, peerMiB, peerMiB > 0 ? oursMiB / peerMiB : 0.0);
        std::printf("  (after paging: window titles \"%s\", \"%s\"; page 1's ink still shown %.0f %%, %.0f %%)\n",
                    qPrintable(oursTitle), qPrintable(peerTitle), 100 * oursPageOne, 100 * peerPageOne);
    }
    bench.reset();
    XCloseDisplay(display);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return 0;
}
