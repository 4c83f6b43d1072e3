/*
 * Checks crash reporting by the files it leaves in a folder: a log with one JSON object per line,
 * a running marker for each live process and a text report for each crash. Tests start an instance
 * on a temporary folder, record events, stop it and read the log back with readEvents. A fatal
 * signal needs a process of its own, so this binary runs itself again with a filter for a single
 * test, handing over folder and signal in environment variables. The parent then looks at the
 * folder as the next run would find it.
 */
#include "desktop/CrashReports.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

// Used by the parent and by the crashing child alike, so the parent can compare it with the "app"
// field the child logged.
const QString kIdentifier = "0123456789abcdef0123456789abcdef";

// A log that cannot be opened gives an empty list. A line that does not parse fails the test but
// still adds an empty object, so the size of the list stays the number of lines.
QList<QJsonObject> readEvents(const QString& path)
{
    QList<QJsonObject> events;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return events;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
        events.append(doc.object());
    }
    return events;
}

// Gives the id of a process that has just ended. Waiting for the end also reaps the child, so the
// id no longer names a process, as long as the system does not hand it out again.
qint64 deadPid()
{
    QProcess p;
    p.start("true", {});
    if (!p.waitForStarted())
        return 999999;
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

class CrashReportsTest : public ::testing::Test {
protected:
    // Lies two levels below the temporary directory and is not created here. Tests that plant
    // files before start() have to make it themselves.
    QString folder() const { return dir.filePath("state/Zelvado"); }
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/crash-XXXXXX"};
};

TEST_F(CrashReportsTest, DefaultFolderIsInTheStateHome)
{
    EXPECT_EQ(CrashReports::defaultFolder(), qEnvironmentVariable("XDG_STATE_HOME") + "/Zelvado");
}

TEST_F(CrashReportsTest, RecordsEventsAsJsonLinesOnlyWhileStarted)
{
    CrashReports reports(folder());
    // Before start() an event is dropped, and not even the log file appears.
    reports.recordEvent("TooEarly");
    EXPECT_FALSE(QFile::exists(reports.logFilePath()));

    reports.start(kIdentifier, false);
    ASSERT_TRUE(reports.isStarted());
    reports.start("ffffffffffffffffffffffffffffffff", false); // a second start changes nothing
    reports.recordEvent("Start");
    // The quote and the line break must be escaped in the log, or this event would spread over two
    // lines and readEvents would fail on both.
    reports.recordEvent("Stay01", {{"minutes", 1}, {"note", "x\"y\nz"}});
    // An empty name, one of 129 characters and one with a line break are dropped without stopping
    // the log.
    for (const QString& bad : {QString(), QString(129, u'a'), QString("line\nbreak")})
        reports.recordEvent(bad);
    reports.stop();
    reports.recordEvent("AfterStop");

    const QList<QJsonObject> events = readEvents(reports.logFilePath());
    // Seven events were offered. The early one, the three bad names and the one after stop() are
    // missing, which leaves "Start" and "Stay01".
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0]["event"].toString(), "Start");
    EXPECT_EQ(events[0]["app"].toString(), kIdentifier);
    EXPECT_EQ(events[0]["pid"].toInteger(), QCoreApplication::applicationPid());
    EXPECT_TRUE(QDateTime::fromString(events[0]["time"].toString(), Qt::ISODateWithMs).isValid());
    EXPECT_EQ(events[1]["event"].toString(), "Stay01");
    EXPECT_EQ(events[1]["properties"].toObject()["minutes"].toInt(), 1);
    EXPECT_EQ(events[1]["properties"].toObject()["note"].toString(), "x\"y\nz");

    EXPECT_EQ(QFileInfo(reports.logFilePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    // On a folder the execute bits allow entering it, so without them other users cannot reach the
    // files inside.
    EXPECT_EQ(QFileInfo(folder()).permissions() & (QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());
}

TEST_F(CrashReportsTest, RefusesAnUnusableIdentifier)
{
    CrashReports reports(folder());
    // Empty, with a space, 65 characters long, with a quote: each is refused, and the same
    // instance stays unstarted for the next one.
    for (const QString& id : {QString(), QString("has space"), QString(65, u'a'), QString("a\"b")}) {
        reports.start(id, false);
        EXPECT_FALSE(reports.isStarted()) << id.toStdString();
    }
}

TEST_F(CrashReportsTest, LogSizeIsBounded)
{
    CrashReports reports(folder());
    reports.start(kIdentifier, false);
    // The value alone is twice as long as a line may be. The event is still logged, with a
    // "truncated" mark in its properties.
    reports.recordEvent("Huge", {{"blob", QString(2 * CrashReports::kMaxLineBytes, u'x')}});
    const QList<QJsonObject> huge = readEvents(reports.logFilePath());
    ASSERT_EQ(huge.size(), 1);
    EXPECT_TRUE(huge[0]["properties"].toObject()["truncated"].toBool());

    const QVariantMap filler{{"text", QString(1000, u'f')}};
    // Each event takes more than 1000 bytes, so the loop offers about three times what one log
    // file may hold. The log has to be moved to ".1" on the way, and older content has to go.
    for (int i = 0; i < 3 * CrashReports::kMaxLogBytes / 1000; ++i)
        reports.recordEvent("Filler", filler);
    reports.stop();
    const qint64 current = QFileInfo(reports.logFilePath()).size();
    const qint64 previous = QFileInfo(reports.logFilePath() + ".1").size();
    EXPECT_GT(previous, 0);
    EXPECT_LE(current, CrashReports::kMaxLogBytes);
    EXPECT_LE(previous, CrashReports::kMaxLogBytes);
    // readEvents parses each line, so one cut in two by the move would fail there.
    EXPECT_FALSE(readEvents(reports.logFilePath() + ".1").isEmpty()) << "whole lines only";
}

TEST_F(CrashReportsTest, NotesARunThatDidNotStop)
{
    QDir().mkpath(folder());
    const qint64 dead = deadPid();
    QFile(folder() + QString("/running.%1").arg(dead)).open(QIODevice::WriteOnly);
    // The parent process lives as long as this test, so its marker has to survive.
    QFile(folder() + QString("/running.%1").arg(::getppid())).open(QIODevice::WriteOnly); // still running
    QFile(folder() + "/running.garbage").open(QIODevice::WriteOnly);

    CrashReports reports(folder());
    reports.start(kIdentifier, false);
    const QString mine = folder() + QString("/running.%1").arg(QCoreApplication::applicationPid());
    EXPECT_TRUE(QFile::exists(mine));

    const QList<QJsonObject> events = readEvents(reports.logFilePath());
    // Only the dead process is reported. The live parent and the marker without a process id add
    // no event.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0]["event"].toString(), CrashReports::kUnexpectedEndEvent);
    EXPECT_EQ(events[0]["properties"].toObject()["pid"].toInteger(), dead);
    EXPECT_FALSE(QFile::exists(folder() + QString("/running.%1").arg(dead)));
    EXPECT_TRUE(QFile::exists(folder() + QString("/running.%1").arg(::getppid())));

    reports.stop();
    EXPECT_FALSE(QFile::exists(mine)) << "a run that stopped leaves no marker";
}

// A real crash: this test binary run again with only the test below, which dies of a signal.
TEST_F(CrashReportsTest, FatalSignalIsLoggedAndNotedAtTheNextStart)
{
    // Each signal gets a fresh folder, so the counts below start from nothing.
    for (const int signal : {SIGSEGV, SIGABRT}) {
        QTemporaryDir crashDir(zvtest::xattrCapableTempRoot() + "/crashrun-XXXXXX");
        const QString crashFolder = crashDir.filePath("Zelvado");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZV_CRASH_FOLDER", crashFolder);
        env.insert("ZV_CRASH_SIGNAL", QString::number(signal));
        // A crashed run cannot clean up its temporary home; keep it inside the folder removed here.
        env.insert("ZV_TEST_TMPDIR", crashDir.path());
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(crashDir.path());
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CrashingRunChild.DiesOfASignal"});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Taken before the wait for the end, since QProcess gives 0 once the process is over.
        const qint64 childPid = child.processId();
        ASSERT_TRUE(child.waitForFinished(30000));
        // The process must still die of the signal after logging it, not exit in an ordinary way.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().constData();

        // Not started yet, only asked for paths, so the log still holds just what the child wrote.
        CrashReports reports(crashFolder);
        const QList<QJsonObject> before = readEvents(reports.logFilePath());
        ASSERT_EQ(before.size(), 2) << "the run's own event and the crash";
        EXPECT_EQ(before[0]["event"].toString(), "Start");
        EXPECT_EQ(before[1]["event"].toString(), "FatalSignal");
        EXPECT_EQ(before[1]["app"].toString(), kIdentifier);
        EXPECT_EQ(before[1]["pid"].toInteger(), childPid);
        EXPECT_EQ(before[1]["properties"].toObject()["signal"].toInt(), signal);

        // One report with the signal and the stack of the thread that died.
        const QStringList reportFiles = reports.reportFilePaths();
        ASSERT_EQ(reportFiles.size(), 1);
        EXPECT_TRUE(QFileInfo(reportFiles[0]).fileName().endsWith(QString("-%1.txt").arg(childPid)));
        EXPECT_EQ(QFile(reportFiles[0]).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
        QFile report(reportFiles[0]);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        EXPECT_TRUE(text.startsWith(QString("signal: %1\n").arg(signal))) << qPrintable(text);
        // Everything after the first "stack:" line, which must hold at least three lines.
        const QString stack = text.section("stack:\n", 1);
        EXPECT_GE(stack.count('\n'), 3) << qPrintable(text);
        EXPECT_TRUE(stack.contains("test_platform_desktop")) << qPrintable(text);

        // This start finds the marker the child left and adds one event to the two already there.
        // stop() adds none.
        reports.start(kIdentifier, false);
        reports.stop();
        const QList<QJsonObject> after = readEvents(reports.logFilePath());
        ASSERT_EQ(after.size(), 3);
        EXPECT_EQ(after[2]["event"].toString(), CrashReports::kUnexpectedEndEvent);
    }
}

TEST_F(CrashReportsTest, KeepsOnlyTheNewestReports)
{
    QDir().mkpath(folder());
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    // The files are one second apart in age, number 0 being the oldest. Three too many are made,
    // so 0, 1 and 2 must go, and the list runs from number 3 to kMaxReports + 2, oldest first.
    for (int i = 0; i < CrashReports::kMaxReports + 3; ++i) {
        QFile report(folder() + QString("/crash-%1-100.txt").arg(i));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        report.write("signal: 11\n");
        report.close();
        // Opened again because the time can only be set on an open file, and because the text
        // written above reaches the disk at close(), which would set the time to now.
        ASSERT_TRUE(report.open(QIODevice::ReadWrite));
        ASSERT_TRUE(report.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime));
    }
    CrashReports reports(folder());
    reports.start(kIdentifier, false);
    reports.stop();
    const QStringList kept = reports.reportFilePaths();
    ASSERT_EQ(kept.size(), CrashReports::kMaxReports);
    EXPECT_TRUE(kept.first().endsWith("/crash-3-100.txt")) << qPrintable(kept.first());
    EXPECT_TRUE(kept.last().endsWith(QString("/crash-%1-100.txt").arg(CrashReports::kMaxReports + 2)));
}

// Skipped in an ordinary run, where the folder variable is not set. As the child it never reaches
// stop(), so its running marker stays behind for the parent's start() to find.
TEST(CrashingRunChild, DiesOfASignal)
{
    const QString folder = qEnvironmentVariable("ZV_CRASH_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run as the child of FatalSignalIsLoggedAndNotedAtTheNextStart";
    // A core size limit of zero keeps this intended crash from leaving a core file.
    const struct rlimit noCore {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &noCore);
    CrashReports reports(folder);
    // The only start with true as its second argument. The other tests, which do not die of a
    // signal, pass false.
    reports.start(kIdentifier, true);
    reports.recordEvent("Start");
    ::raise(qEnvironmentVariableIntValue("ZV_CRASH_SIGNAL"));
}

} // namespace
