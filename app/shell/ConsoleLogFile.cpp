#include "shell/ConsoleLogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

namespace ConsoleLogFile {

namespace {

// Recursive: a message raised while one is written comes back through the handler.
std::recursive_mutex g_mutex;
QtMessageHandler g_previous = nullptr;
bool g_installed = false;
QFile* g_file = nullptr;
QString g_path;
qint64 g_maxBytes = kMaxBytes;
thread_local bool t_writing = false;

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    }
    return "WARN";
}

// Opens (or reopens) the file for appending; false when it cannot be written.
bool openFile()
{
    delete g_file;
    g_file = new QFile(g_path);
    const bool created = !g_file->exists();
    if (!g_file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        delete g_file;
        g_file = nullptr;
        return false;
    }
    if (created)
        g_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void append(const QByteArray& line)
{
    if (!g_file)
        return;
    if (g_file->size() + line.size() > g_maxBytes) {
        g_file->close();
        QFile::remove(g_path + QStringLiteral(".1"));
        QFile::rename(g_path, g_path + QStringLiteral(".1"));
        if (!openFile())
            return;
    }
    g_file->write(line);
    g_file->flush();
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A message raised while writing one (a failing write warns) only goes on to the previous
    // handler.
    if (type != QtDebugMsg && !t_writing) {
        t_writing = true;
        QString text = message;
        text.replace(QLatin1Char('\n'), QLatin1String("\n    "));
        const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + " ["
                                + levelName(type) + "] " + text.toUtf8() + '\n';
        {
            std::lock_guard lock(g_mutex);
            append(line);
        }
        t_writing = false;
    }
    QtMessageHandler previous;
    {
        std::lock_guard lock(g_mutex);
        previous = g_previous;
    }
    if (previous)
        previous(type, context, message);
    else
        fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

} // namespace

QString defaultPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Zelvado/console.log");
}

bool install(const QString& path, qint64 maxBytes)
{
    uninstall();
    std::lock_guard lock(g_mutex);
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    g_path = path;
    g_maxBytes = maxBytes > 0 ? maxBytes : kMaxBytes;
    if (!openFile())
        return false;
    g_previous = qInstallMessageHandler(handleMessage);
    g_installed = true;
    return true;
}

void uninstall()
{
    std::lock_guard lock(g_mutex);
    if (!g_installed)
        return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_installed = false;
    delete g_file;
    g_file = nullptr;
}

bool isInstalled()
{
    std::lock_guard lock(g_mutex);
    return g_installed;
}

} // namespace ConsoleLogFile
