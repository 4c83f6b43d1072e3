#include "TestSupport.h"

#include <cctype>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>

namespace zvtest {

void isolateUserState()
{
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

QString fixturePath(const QString& name) { return QStringLiteral(ZV_FIXTURES_DIR) + "/" + name; }

// The corpus sits beside the repository; a second checkout (another work tree) can name it
// with ZV_CORPUS_DIR. Answers the first folder holding the file, else the built-in path.
QString corpusPath(const QString& name)
{
    const QString builtIn = QStringLiteral(ZV_CORPUS_DIR);
    for (const QString& folder : {qEnvironmentVariable("ZV_CORPUS_DIR"), builtIn}) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + "/" + name))
            return folder + "/" + name;
    }
    return builtIn + "/" + name;
}

QString corpusFolder()
{
    for (const QString& folder : {qEnvironmentVariable("ZV_CORPUS_DIR"), QStringLiteral(ZV_CORPUS_DIR)}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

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
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

} // namespace zvtest
