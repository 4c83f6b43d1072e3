/*
 * Helpers shared by the tests: private folders and environment, file and fixture access, running
 * tools, and settling Qt's event queue. isolateUserState builds on xattrCapableTempRoot, and both
 * copyFixture forms end in the same copy. The two scope classes change process or thread state in
 * their constructors and put it back in their destructors, so nested ones must end in reverse
 * order.
 */
#include "TestSupport.h"

#include "QtPrinters.h"

#include <cctype>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

namespace zvtest {

void isolateUserState()
{
    // Static, so the folder lasts until the process ends and is removed then; later calls use the
    // same one.
    static QTemporaryDir home(xattrCapableTempRoot() + "/zelvado-test-home-XXXXXX");
    const QString root = home.path();
    for (const char* sub : {"config", "data", "cache", "state", "runtime"})
        QDir(root).mkpath(sub);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_STATE_HOME", (root + "/state").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString xattrCapableTempRoot()
{
    // /tmp is often tmpfs, which may refuse `user.` attributes; the build tree is on a real disk.
    static const QString root = [] {
        QString dir = QString::fromUtf8(qgetenv("ZV_TEST_TMPDIR"));
        if (dir.isEmpty())
            dir = QDir::currentPath() + "/test-tmp";
        QDir().mkpath(dir);
        return dir;
    }();
    return root;
}

QString fixturePath(const QString& name)
{
    return QStringLiteral(ZV_FIXTURES_DIR) + "/" + name;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Truncating and writing keeps the same inode, so open descriptors and hard links see the new
// bytes.
bool rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    return writeFile(path, bytes);
}

// Matches any part of the maps text, so part of a library's file name is enough.
bool isMappedInThisProcess(const QByteArray& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// Saves the value without changing it, for tests that set or unset the variable themselves. Only
// the pointer `name` is kept, so the text must outlive this object.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name)
    : m_name(name)
    , m_was(qgetenv(name))
{
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const QByteArray& value)
    : ScopedEnvironmentVariable(name)
{
    qputenv(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable()
{
    // qgetenv gives a null array for an unset variable and an empty, non-null one for an empty
    // value, so the two are restored differently.
    if (m_was.isNull())
        qunsetenv(m_name);
    else
        qputenv(m_name, m_was);
}

QString copyFixture(const QString& fixture, const QString& target)
{
    // QFile::copy refuses to overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(QDir::isAbsolutePath(fixture) ? fixture : fixturePath(fixture), target)) {
        ADD_FAILURE() << "cannot copy the fixture " << qPrintable(fixture) << " to " << qPrintable(target);
        return {};
    }
    // The copy takes over the source's permissions, which may be read-only; tests need to write to
    // it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

QString copyFixture(const QString& fixture, const QString& folder, const QString& name)
{
    return copyFixture(fixture, folder + "/" + name);
}

// The corpus is part of the repository (tests/corpus): a test whose file is missing fails, naming
// the file, instead of quietly testing less.
QString corpusPath(const QString& name)
{
    const QString path = corpusFolder() + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path))
        ADD_FAILURE() << "corpus file missing: " << qPrintable(path);
    return path;
}

QString corpusFolder()
{
    return QStringLiteral(ZV_CORPUS_DIR);
}

// Answers -1 when the program does not start within ten seconds or crashes. Both output channels
// are merged in `output`.
int runTool(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    process.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::string testNameForFile(const char* fileName)
{
    std::string name = fileName;
    // gtest allows only such characters in test names: "a-b.pdf" becomes "a_b_pdf". The cast
    // matters because isalnum is undefined for negative values, which bytes beyond ASCII may have
    // as char.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Does nothing unless the effective user is root. On Linux, moving the file-system user away from
// 0 also drops root's power to bypass file permissions, and moving it back restores that power.
AsOrdinaryUser::AsOrdinaryUser()
{
    if (::geteuid() != 0)
        return;
    constexpr uid_t nobody = 65534;
    ::setfsgid(nobody);
    ::setfsuid(nobody);
    m_switched = true;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    if (!m_switched)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
}

void drainEvents()
{
    // Deferred deletions are sent explicitly because processEvents leaves them queued when no
    // event loop is running.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void expectRect(const QRectF& actual, const QRectF& expected, qreal tolerance)
{
    // Adds the whole rectangle to each failure below, which would otherwise show one number.
    SCOPED_TRACE(::testing::PrintToString(actual));
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

} // namespace zvtest
