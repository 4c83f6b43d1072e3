/*
 * Checks what the program writes about itself: Logger's prefixed lines, the file in which
 * ConsoleLogFile keeps Qt's messages, and the identifier that CrashReportService takes from the
 * settings. The first two follow one path: send the output to a temporary file, write messages,
 * detach, then read the bytes back. Output and message handling are shared by the whole process,
 * so each is detached again before the next test.
 */
#include "TestSupport.h"

#include "foundation/UserDefaults.h"
#include "shell/ConsoleLogFile.h"
#include "shell/CrashReportService.h"
#include "shell/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

TEST(LoggerTest, InfoAndWarningLinesGoOutWithTheirPrefixAndDebugNever)
{
    struct Case {
        const char* name;
        std::function<void()> log;
        QByteArray written;
    };
    const std::vector<Case> cases = {
        {"info", [] { Logger::info("opened 3 files"); }, "[INFO] opened 3 files\n"},
        {"warning", [] { Logger::warn("disk nearly full"); }, "[WARN] disk nearly full\n"},
        {"empty info", [] { Logger::info(QString()); }, "[INFO] \n"},
        {"empty warning", [] { Logger::warn(""); }, "[WARN] \n"},
        {"debug", [] { Logger::debug("details"); }, ""},
        {"empty debug", [] { Logger::debug(QString()); }, ""},
        {"non-Latin text", [] { Logger::info(QString::fromUtf8("žluťoučký")); }, "[INFO] žluťoučký\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* captured = std::tmpfile();
        ASSERT_TRUE(captured);
        // The output is redirected only around the one call. It is reset before the file is
        // closed, so Logger never holds a closed stream.
        Logger::setOutput(captured);
        c.log();
        Logger::setOutput(nullptr);
        // A stream that was written to must be repositioned before it is read. This also flushes
        // what Logger wrote.
        std::rewind(captured);
        char buffer[256] = {0};
        const size_t length = std::fread(buffer, 1, sizeof buffer, captured);
        std::fclose(captured);
        // The length comes from fread(), so a debug case, which writes nothing, compares as an
        // empty array.
        EXPECT_EQ(QByteArray(buffer, qsizetype(length)), c.written);
    }
}

class ConsoleLogFileTest : public ::testing::Test {
protected:
    // Runs even when an assertion left the test early, and before the temporary folder is deleted.
    // Tests that uninstall by themselves call it twice.
    void TearDown() override { ConsoleLogFile::uninstall(); }
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/console-XXXXXX"};
};

TEST_F(ConsoleLogFileTest, MessagesAreKeptWithTheirLevelInAPrivateFile)
{
    // The folders in between do not exist yet; install() has to make them.
    const QString path = dir.filePath("state/Zelvado/console.log");
    ASSERT_TRUE(ConsoleLogFile::install(path));
    qWarning("cannot open %s", "a.pdf");
    qInfo("ready");
    qCritical("two\nlines");
    qDebug("chatter");
    ConsoleLogFile::uninstall();
    qWarning("after uninstalling");

    const QList<QByteArray> lines = zvtest::fileBytes(path).split('\n');
    // The count also shows that neither the debug message nor the one sent after uninstalling was
    // kept.
    ASSERT_EQ(lines.size(), 5) << zvtest::fileBytes(path).constData(); // four lines and the empty end
    EXPECT_TRUE(lines[0].endsWith(" [WARN] cannot open a.pdf")) << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith(" [INFO] ready"));
    EXPECT_TRUE(lines[2].endsWith(" [ERROR] two"));
    // The second line of a message has no level of its own, only four spaces that mark it as a
    // continuation.
    EXPECT_EQ(lines[3], "    lines");
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(ConsoleLogFile::defaultPath(), qEnvironmentVariable("XDG_STATE_HOME") + "/Zelvado/console.log");
}

TEST_F(ConsoleLogFileTest, TheFileMovesAsideWhenFullSoAtMostTwoAreKept)
{
    const QString path = dir.filePath("console.log");
    // Each message has at least 49 characters, so 200 of them come to more than 9800 bytes,
    // several times the cap. The file therefore moves aside more than once.
    constexpr qint64 cap = 2000;
    ASSERT_TRUE(ConsoleLogFile::install(path, cap));
    for (int i = 0; i < 200; ++i)
        qWarning("message number %d with some words to fill the file", i);
    ConsoleLogFile::uninstall();
    EXPECT_LE(QFileInfo(path).size(), cap);
    EXPECT_LE(QFileInfo(path + ".1").size(), cap);
    // The older file must be more than half full, which shows that it was moved for lack of room
    // and not too early.
    EXPECT_GT(QFileInfo(path + ".1").size(), cap / 2);
    EXPECT_FALSE(QFile::exists(path + ".2"));
    EXPECT_TRUE(zvtest::fileBytes(path).contains("message number 199 "));
}

TEST_F(ConsoleLogFileTest, AnUnusablePlaceMeansNoFileAndNothingElse)
{
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir().mkpath(dir.filePath("readonly"));
    // The owner may enter and list the folder but not create a file in it.
    QFile::setPermissions(dir.filePath("readonly"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool root = ::geteuid() == 0;
    // Four places that cannot work: no path, a path below a plain file, a folder without write
    // permission, and a path that is itself a folder.
    for (const QString& path : {QString(), dir.filePath("not-a-folder/console.log"),
                                dir.filePath("readonly/console.log"), dir.filePath("a-folder-itself")}) {
        SCOPED_TRACE(path.toStdString());
        if (path.endsWith("a-folder-itself"))
            QDir().mkpath(path);
        if (root && path.contains("readonly"))
            continue; // root writes anywhere
        EXPECT_FALSE(ConsoleLogFile::install(path));
        EXPECT_FALSE(ConsoleLogFile::isInstalled());
        qWarning("still fine");
    }
    QFile::setPermissions(dir.filePath("readonly"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(CrashReportServiceTest, TheIdentifierIsASettingWithTheBuiltInValue)
{
    QTemporaryDir settings(zvtest::xattrCapableTempRoot() + "/crashsettings-XXXXXX");
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setStorageFolder(settings.path());
    // The registered value is what a lookup falls back on when nothing is stored, as in the first
    // case.
    defaults.registerDefaults({{CrashReportService::kAppIdentifierKey, CrashReportService::kAppIdentifier}});
    struct Case {
        QVariant stored;
        QString used;
    };
    // Of the stored values only the 32 lowercase hex digits are used. Capitals, a path and a
    // number all give the built-in identifier.
    const std::vector<Case> cases = {
        {QVariant(), CrashReportService::kAppIdentifier},
        {QString("0123456789abcdef0123456789abcdef"), "0123456789abcdef0123456789abcdef"},
        {QString("0123456789ABCDEF0123456789ABCDEF"), CrashReportService::kAppIdentifier},
        {QString("../../etc"), CrashReportService::kAppIdentifier},
        {42, CrashReportService::kAppIdentifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // An invalid QVariant stands for nothing stored, so the key is removed instead of set.
        if (c.stored.isValid())
            defaults.setValue(CrashReportService::kAppIdentifierKey, c.stored);
        else
            defaults.removeValue(CrashReportService::kAppIdentifierKey);
        EXPECT_EQ(CrashReportService::appIdentifier(), c.used);
    }
}

} // namespace
