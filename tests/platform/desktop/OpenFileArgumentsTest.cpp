/*
 * Checks how the arguments of a command line become the files to open. Raw bytes are turned into
 * strings, strings into local paths relative to a working directory, and paths into file URLs if
 * they name a readable regular file; the tests take these steps one by one and then together. The
 * fixture fills a temporary directory with one entry of each awkward kind, such as links, a pipe
 * and a file without read permission. Because root may read everything, the permission test can
 * run this binary again as an unprivileged child, steered by environment variables.
 */
#include "desktop/OpenFileArguments.h"
#include "foundation/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "DesktopTestPrinters.h"
#include "TestSupport.h"

namespace {

class OpenFileArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        good = writeFile("good.pdf");
        writeFile("notes:2024.pdf");
        writeFile("-dash.pdf");
        QDir(dir.path()).mkdir("folder");
        // Opening a pipe for reading normally blocks until someone writes to it, so a check that
        // opened the path before looking at its type would hang here.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(good, path("link.pdf")));
        ASSERT_TRUE(QFile::link(path("missing.pdf"), path("dangling.pdf")));
        unreadable = writeFile("locked.pdf");
        // Only the owner's write bit is left, so opening the file for reading fails even for its
        // owner, unless that is root.
        QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString writeFile(const QString& name) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        return f.fileName();
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/openargs-XXXXXX"};
    QString good;
    QString unreadable;
};

TEST_F(OpenFileArgumentsTest, AcceptsOnlyReadableRegularFiles)
{
    struct Case {
        const char* name;
        QString path;
        bool accepted;
    };
    const Case cases[] = {
        {"regular file", good, true},
        {"link to a regular file", path("link.pdf"), true},
        {"missing", path("missing.pdf"), false},
        {"dangling link", path("dangling.pdf"), false},
        {"directory", path("folder"), false},
        {"named pipe", path("pipe"), false},
        {"character device", "/dev/null", false},
        {"relative path", "good.pdf", false},
        {"empty", QString(), false},
        {"embedded NUL", good + QChar(u'\0') + "x", false},
    };
    for (const Case& c : cases) {
        const QUrl url = OpenFileArguments::acceptedFileURL(c.path);
        EXPECT_EQ(!url.isEmpty(), c.accepted) << c.name;
        if (c.accepted) {
            // For link.pdf this expects the link's own path in the URL, not that of good.pdf,
            // which it points to.
            EXPECT_EQ(url, QUrl::fromLocalFile(c.path)) << c.name;
        }
    }
}

TEST_F(OpenFileArgumentsTest, RefusesAFileThisUserCannotRead)
{
    if (::geteuid() != 0) {
        EXPECT_TRUE(OpenFileArguments::acceptedFileURL(unreadable).isEmpty());
        EXPECT_FALSE(OpenFileArguments::acceptedFileURL(good).isEmpty());
        return;
    }
    // Root reads every file: ask again as an unprivileged user, in a run of this binary.
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty())
        GTEST_SKIP() << "needs setpriv to drop root's rights";
    // A QTemporaryDir is open to its owner alone, so the child, which is neither the owner nor in
    // the group, could not even enter it. Others get read and enter rights here and read rights on
    // good.pdf below, while locked.pdf stays as it was; the read permission is then what sets the
    // two files apart.
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QTemporaryDir childHome(zvtest::xattrCapableTempRoot() + "/unprivileged-XXXXXX");
    // The child can't write to a directory that belongs to root, so it is given one of its own,
    // passed on through ZV_TEST_TMPDIR.
    ASSERT_EQ(::chown(QFile::encodeName(childHome.path()).constData(), 65534, 65534), 0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZV_TEST_TMPDIR", childHome.path());
    env.insert("ZV_UNREADABLE", unreadable);
    env.insert("ZV_READABLE", good);
    child.setProcessEnvironment(env);
    // setpriv complains on standard error and GoogleTest reports on standard output; both are
    // searched in the one text read below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", QCoreApplication::applicationFilePath(),
                          "--gtest_filter=UnprivilegedRunChild.RefusesUnreadableFile"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray output = child.readAll();
    if (child.exitCode() != 0 && output.contains("failed to execute"))
        GTEST_SKIP() << "the unprivileged user cannot run this build";
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // The exit code is also 0 when the child's test is skipped or the filter matches nothing, so
    // the line that counts one passed test is required as well.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(UnprivilegedRunChild, RefusesUnreadableFile)
{
    const QString unreadable = qEnvironmentVariable("ZV_UNREADABLE");
    if (unreadable.isEmpty())
        GTEST_SKIP() << "only run as the child of RefusesAFileThisUserCannotRead";
    // If the user had not been changed, root would read the locked file and the refusal below
    // would fail for the wrong reason.
    ASSERT_NE(::geteuid(), 0u);
    // The readable file proves the folder is reachable, so the refusal is about the file.
    EXPECT_FALSE(OpenFileArguments::acceptedFileURL(qEnvironmentVariable("ZV_READABLE")).isEmpty());
    EXPECT_TRUE(OpenFileArguments::acceptedFileURL(unreadable).isEmpty());
}

TEST_F(OpenFileArgumentsTest, ArgumentsBecomePathsOrAreRefused)
{
    const QString cwd = dir.path();
    struct Case {
        QString argument;
        QString path; // empty: refused
    };
    // This step turns text into a path and leaves the file check for later: "/tmp/a b.pdf" is
    // expected although the test never creates it. A file URL counts as local with no host or with
    // localhost, its %20 becomes a space, and "./folder/../good.pdf" is cleaned to "good.pdf".
    const Case cases[] = {
        {"good.pdf", path("good.pdf")},
        {"./folder/../good.pdf", path("good.pdf")},
        {good, good},
        {QUrl::fromLocalFile(good).toString(), good},
        {"file://localhost" + good, good},
        {"file:///tmp/a%20b.pdf", "/tmp/a b.pdf"},
        {"file://otherhost/etc/passwd", QString()},
        {"http://example.com/x.pdf", QString()},
        {"javascript:alert(1)", QString()},
        {"smb://server/share/x.pdf", QString()},
        {"notes:2024.pdf", path("notes:2024.pdf")}, // an existing file wins over a scheme
        {"missing.pdf", path("missing.pdf")},       // refused later, by the file check
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenFileArguments::localPathFromArgument(c.argument, cwd), c.path) << qPrintable(c.argument);
}

TEST_F(OpenFileArgumentsTest, CommandLineKeepsGoodFilesInOrderWithoutRepeats)
{
    const QStringList arguments = {
        "--some-option",
        "link.pdf",
        "missing.pdf",
        "folder",
        "good.pdf",
        "http://example.com/a.pdf",
        QUrl::fromLocalFile(good).toString(),
        "-dash.pdf",
        "--",
        "-dash.pdf",
        "pipe",
    };
    const QList<QUrl> urls = OpenFileArguments::fileURLsFromArguments(arguments, dir.path());
    // The first "-dash.pdf" stands before "--" and is taken for an option; the second comes after
    // it and is a file. The URL of good.pdf repeats a path already listed, whereas link.pdf stays
    // beside good.pdf because repeats are told by path and not by the link's target.
    const QList<QUrl> expected = {
        QUrl::fromLocalFile(path("link.pdf")),
        QUrl::fromLocalFile(good),
        QUrl::fromLocalFile(path("-dash.pdf")),
    };
    EXPECT_EQ(urls, expected);
}

// The command line gives bytes; a name that is not UTF-8, given as a relative path (in a folder
// whose own name is not UTF-8 either), an absolute one or a file URL, names the one file.
TEST_F(OpenFileArgumentsTest, ACommandLineNameKeepsItsBytes)
{
    const QByteArray folder = FileNames::bytesFromFileName(dir.path()) + "/dir \xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray name = "we\nird \xff\xfe name.pdf";
    const QByteArray file = folder + "/" + name;
    // The file is moved, not copied, so the bytes of the new name are the only way to reach it.
    ASSERT_EQ(::rename(FileNames::bytesFromFileName(good).constData(), file.constData()), 0);

    // The slashes are kept and other special bytes are escaped one by one, so \xff becomes %FF and
    // the newline %0A, with no text encoding in between.
    const QByteArray url = "file://" + file.toPercentEncoding("/");
    const QByteArray absolute = file;
    const char* argv[] = {"zelvado", name.constData(), "--option", absolute.constData(), url.constData()};
    const QStringList arguments = OpenFileArguments::argumentsFromBytes(5, argv);
    // Of the five entries the program's name is dropped; the option is still there, since sorting
    // out options is left to the next step.
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(FileNames::bytesFromFileName(arguments[0]), name);

    const QString workingDirectory = FileNames::fileNameFromBytes(folder);
    // Every path must equal the file, so "--option" may not yield one of its own.
    for (const QString& path : OpenFileArguments::localPathsFromArguments(arguments, workingDirectory))
        EXPECT_EQ(FileNames::bytesFromFileName(path), file);
    const QList<QUrl> urls = OpenFileArguments::fileURLsFromArguments(arguments, workingDirectory);
    // The relative name, the absolute name and the URL all lead to the same path and so count as
    // one file.
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(FileNames::bytesFromFileName(FileNames::pathFromFileURL(urls[0])), file);
    // The bytes ef bf bd are U+FFFD, the character that decoding as UTF-8 puts in place of an
    // invalid byte; here two of them replace \xff and \xfe.
    EXPECT_TRUE(OpenFileArguments::acceptedFileURL(
                    FileNames::fileNameFromBytes(folder + "/we\nird \xef\xbf\xbd\xef\xbf\xbd name.pdf"))
                    .isEmpty())
        << "the name Qt would have made of it names nothing";
}

} // namespace
