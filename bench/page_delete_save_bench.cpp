// The save after one page is deleted: the whole file is written again (the deleted page's
// content must leave the file), beside `mutool clean` and `qpdf` rewriting the same file, in
// turns so the machine's load hits all three alike. For each: the wall time from the start of the
// write to the file checked and in place, and the peak memory (ours: what the save adds to the
// open document, VmHWM reset after the open and read after the save; the tools: their whole
// process's peak, from /usr/bin/time). Ours is also split into its parts: making the bytes,
// writing and flushing them, and the check of the written file, with the check's own peak over
// what the process held when it started. The document is made ready as the window makes it (read
// ahead on a worker after opening); the page is deleted and the save prepared on the main
// thread, and the file made, written and checked on a thread of its own, as the saving queue
// does.
//
//     build/bin/page_delete_save_bench [--after-search] [--ours-only] [file.pdf] [rounds] [ours.pdf]
//
// With --ours-only the tools are not run (for trying a change; the ratios need them).
// With --after-search, every page's text is read first on a thread of its own, as a search
// reads it, so the check has every page's text to compare.
// Given `ours.pdf`, the file ours wrote in the last round is kept there, to be read by hand.
//
// Not a test: run it by hand (see bench/README.md).
#include "desktop/HeapTuning.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSaveSerialisers.h"
#include "pdfkit/core/PDFSelection.h"

#include "BenchStats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// VmHWM or VmRSS of this process, in MB.
double statusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Makes the next VmHWM read the peak from now on.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Run {
    double ms = -1;
    double peakMb = -1; // the tools: the process's peak; ours: what the save added to the open document
    double bytesMs = 0, writeMs = 0, checkMs = 0;
    double checkPeakMb = -1; // over the resident memory when the check started
    double bytesPeakMb = -1; // making and writing the bytes, over the open document
    qint64 size = 0;
};

// The tool's peak is read by /usr/bin/time: a child spawned straight from this process would
// report this process's own high-water mark (the spawn shares its memory until the exec).
Run tool(const std::vector<const char*>& command, const QString& out, const QString& peakFile)
{
    Run run;
    const QByteArray peakPath = QFile::encodeName(peakFile);
    std::vector<const char*> argv{"/usr/bin/time", "-f", "%M", "-o", peakPath.constData()};
    argv.insert(argv.end(), command.begin(), command.end());
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0)
        return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 3)
        return run;
    run.ms = double(t.nsecsElapsed()) / 1e6;
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly))
        run.peakMb = peak.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    run.size = QFileInfo(out).size();
    return run;
}

void savedOnAnotherThread(const PDFSaveSerialisers& serialise, const PDFDocument::WrittenFileCheck& check,
                          const QString& out, const QElapsedTimer& t, double before, Run* result);

Run ours(const QString& source, const QString& out, bool afterSearch, double* idleMb)
{
    Run run;
    auto document = PDFDocument::documentWithFile(source);
    if (!document || document->pageCount() < 2)
        return run;
    // As the window has it: the document's pages read on a worker after opening (its page maps,
    // the pages' sizes and what the file refers to), the first page read and shown, and the
    // outline in the sidebar.
    QEventLoop settled;
    document->readPagesInBackground(&settled, [&settled] { settled.quit(); });
    settled.exec();
    (void)document->pageAtIndex(0)->string();
    (void)document->outlineRoot();
    // The window searches on a worker, and saves on the saving queue's thread: each in a heap
    // of its own, as here.
    if (afterSearch)
        std::thread([&] { (void)document->findString(QStringLiteral("a word no page holds")); }).join();
    *idleMb = statusMb("VmRSS:");
    resetPeak();
    const double before = statusMb("VmHWM:");
    QElapsedTimer t;
    t.start();
    document->removePageAtIndex(document->pageCount() / 2);
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const PDFSaveSerialisers serialise = PDFPrepareSaveSerialisers(*document);
    std::thread([&] { savedOnAnotherThread(serialise, check, out, t, before, &run); }).join();
    return run;
}

// The rest of the save, on the thread it is called on: the bytes made, written and checked.
void savedOnAnotherThread(const PDFSaveSerialisers& serialise, const PDFDocument::WrittenFileCheck& check,
                          const QString& out, const QElapsedTimer& t, double before, Run* result)
{
    Run& run = *result;
    PDFError error;
    const QByteArray bytes = serialise.bytes(&error, nullptr);
    run.bytesMs = double(t.nsecsElapsed()) / 1e6;
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "not written: %s\n", qPrintable(error.message));
        return;
    }
    const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written =
        fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    run.writeMs = double(t.nsecsElapsed()) / 1e6 - run.bytesMs;
    const double peakBeforeCheck = statusMb("VmHWM:");
    run.bytesPeakMb = peakBeforeCheck - before;
    const double residentBeforeCheck = statusMb("VmRSS:");
    resetPeak();
    const bool checked = written && check(out, &error);
    run.checkPeakMb = statusMb("VmHWM:") - residentBeforeCheck;
    if (!checked) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(error.message));
        return;
    }
    run.ms = double(t.nsecsElapsed()) / 1e6;
    run.checkMs = run.ms - run.bytesMs - run.writeMs;
    run.peakMb = std::max(peakBeforeCheck, statusMb("VmHWM:")) - before;
    run.size = bytes.size();
}

// The upper median, -1 for a tool that did not run.
double medianOrNotRun(const std::vector<double>& values)
{
    return values.empty() ? -1 : median(values);
}

} // namespace

int main(int argc, char** argv)
{
    // The C library's heap run as the program runs it: what a save holds at its peak follows it.
    HeapTuning::mergeFreedBlocksAsTheyGo();
    HeapTuning::giveBackFreeHeapEnds();
    QCoreApplication app(argc, argv);
    std::vector<const char*> args;
    bool afterSearch = false;
    bool oursOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--after-search") == 0)
            afterSearch = true;
        else if (qstrcmp(argv[i], "--ours-only") == 0)
            oursOnly = true;
        else
            args.push_back(argv[i]);
    }
    const QString source =
        args.size() > 0 ? QString::fromLocal8Bit(args[0]) : QStringLiteral("/usr/share/R/doc/manual/fullrefman.pdf");
    const int rounds = args.size() > 1 ? std::max(1, atoi(args[1])) : 3;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    const QString peakFile = dir.filePath(QStringLiteral("peak.txt"));
    const QByteArray src = QFile::encodeName(source), dst = QFile::encodeName(out);
    std::vector<double> oursMs, oursPeak, bytesPeak, bytesMs, writeMs, checkMs, checkPeak, mutoolMs, mutoolPeak, qpdfMs,
        qpdfPeak;
    double idle = -1;
    qint64 oursSize = 0, mutoolSize = 0, qpdfSize = 0;
    const double loadBefore = loadAverage();
    for (int round = 0; round < rounds; ++round) {
        const Run o = ours(source, out, afterSearch, &idle);
        if (o.ms < 0)
            return 1;
        oursMs.push_back(o.ms);
        oursPeak.push_back(o.peakMb);
        bytesPeak.push_back(o.bytesPeakMb);
        bytesMs.push_back(o.bytesMs);
        writeMs.push_back(o.writeMs);
        checkMs.push_back(o.checkMs);
        checkPeak.push_back(o.checkPeakMb);
        oursSize = o.size;
        if (args.size() > 2) {
            QFile::remove(QString::fromLocal8Bit(args[2]));
            QFile::copy(out, QString::fromLocal8Bit(args[2]));
        }
        if (oursOnly)
            continue;
        const Run m = tool({"mutool", "clean", src.constData(), dst.constData()}, out, peakFile);
        mutoolMs.push_back(m.ms);
        mutoolPeak.push_back(m.peakMb);
        mutoolSize = m.size;
        const Run q = tool({"qpdf", "--object-streams=generate", src.constData(), dst.constData()}, out, peakFile);
        qpdfMs.push_back(q.ms);
        qpdfPeak.push_back(q.peakMb);
        qpdfSize = q.size;
    }
    const double fileMb = double(QFileInfo(source).size()) / (1 << 20);
    std::printf("%s%s: %.1f MB, %d rounds, load average %.1f -> %.1f\n", qPrintable(QFileInfo(source).fileName()),
                afterSearch ? " after a search" : "", fileMb, rounds, loadBefore, loadAverage());
    std::printf(
        "ours: %.0f ms (bytes %.0f with a peak of +%.0f MB, write and flush %.0f, check %.0f with a peak of +%.0f "
        "MB), peak +%.0f MB over %.0f MB idle, file %.2f MB\n",
        medianOrNotRun(oursMs), medianOrNotRun(bytesMs), medianOrNotRun(bytesPeak), medianOrNotRun(writeMs),
        medianOrNotRun(checkMs), medianOrNotRun(checkPeak), medianOrNotRun(oursPeak), idle,
        double(oursSize) / (1 << 20));
    std::printf("ours, peak by round:");
    for (double peak : oursPeak)
        std::printf(" +%.0f MB", peak);
    std::printf("\n");
    std::printf("mutool clean: %.0f ms, peak %.0f MB, file %.2f MB\n", medianOrNotRun(mutoolMs),
                medianOrNotRun(mutoolPeak), double(mutoolSize) / (1 << 20));
    std::printf("qpdf: %.0f ms, peak %.0f MB, file %.2f MB\n", medianOrNotRun(qpdfMs), medianOrNotRun(qpdfPeak),
                double(qpdfSize) / (1 << 20));
    std::printf("| save after deleting a page, %s | %.0f ms, +%.0f MB | mutool clean %.0f ms, qpdf %.0f ms | "
                "%.2fx mutool clean | <= 1.5x; memory <= 3x the file (%.0f MB) |\n",
                qPrintable(QFileInfo(source).fileName()), medianOrNotRun(oursMs), medianOrNotRun(oursPeak),
                medianOrNotRun(mutoolMs), medianOrNotRun(qpdfMs), medianOrNotRun(oursMs) / medianOrNotRun(mutoolMs),
                3 * fileMb);
    return 0;
}
