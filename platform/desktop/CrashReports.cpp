#include "desktop/CrashReports.h"

#include "desktop/FatalSignalLog.h"
#include "foundation/FileNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtGlobal>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace {

bool acceptableName(const QString& name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

bool processIsAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The start of the line the crash handler writes: the members every line carries.
QByteArray crashLinePrefix(const QString& appIdentifier)
{
    const QByteArray app = QJsonDocument(QJsonArray{appIdentifier}).toJson(QJsonDocument::Compact);
    return "{\"app\":" + app.mid(1, app.size() - 2)
           + ",\"pid\":" + QByteArray::number(QCoreApplication::applicationPid()) + ",";
}

} // namespace

CrashReports& CrashReports::shared()
{
    static CrashReports instance;
    return instance;
}

CrashReports::CrashReports(const QString& folder)
    : m_folder(folder)
{
}

CrashReports::~CrashReports()
{
    QObject::disconnect(m_quitConnection);
    if (m_catchingSignals)
        FatalSignalLog::uninstall();
}

QString CrashReports::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + "/.local/state";
    return state + "/Zelvado";
}

QString CrashReports::logFilePath() const
{
    return m_folder + "/events.log";
}

QStringList CrashReports::reportFilePaths() const
{
    QStringList paths;
    // Oldest first: the names carry the time of the crash.
    const QFileInfoList reports =
        QDir(m_folder).entryInfoList({QStringLiteral("crash-*.txt")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& report : reports)
        paths << report.filePath();
    return paths;
}

void CrashReports::pruneReports()
{
    QStringList reports = reportFilePaths();
    while (reports.size() > kMaxReports)
        QFile::remove(reports.takeFirst());
}

bool CrashReports::installSignalLog()
{
    return FatalSignalLog::install(FileNames::bytesFromFileName(logFilePath()), crashLinePrefix(m_appIdentifier),
                                   FileNames::bytesFromFileName(m_folder));
}

QString CrashReports::markerPath(qint64 pid) const
{
    return QStringLiteral("%1/running.%2").arg(m_folder).arg(pid);
}

bool CrashReports::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

void CrashReports::start(const QString& appIdentifier, bool catchFatalSignals)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
        if (!identifier.match(appIdentifier).hasMatch()) {
            qWarning("Not starting the event log: unusable application identifier");
            return;
        }
        if (!QDir().mkpath(m_folder)) {
            qWarning("Not starting the event log: cannot create %s", qUtf8Printable(m_folder));
            return;
        }
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_appIdentifier = appIdentifier;
        m_started = true;
    }

    noteRunsThatDidNotStop();
    pruneReports();
    QFile marker(markerPath(QCoreApplication::applicationPid()));
    if (marker.open(QIODevice::WriteOnly))
        marker.close();

    if (catchFatalSignals) {
        std::lock_guard lock(m_mutex);
        m_catchingSignals = installSignalLog();
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        m_quitConnection = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { stop(); });
}

void CrashReports::noteRunsThatDidNotStop()
{
    static const QRegularExpression markerName(QStringLiteral("^running\\.(\\d{1,10})$"));
    const QStringList markers = QDir(m_folder).entryList({QStringLiteral("running.*")}, QDir::Files);
    for (const QString& name : markers) {
        const QRegularExpressionMatch match = markerName.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid == QCoreApplication::applicationPid() || processIsAlive(pid))
            continue;
        recordEvent(
            kUnexpectedEndEvent,
            {{QStringLiteral("pid"), pid},
             {QStringLiteral("since"), QFileInfo(m_folder + "/" + name).lastModified().toUTC().toString(Qt::ISODate)}});
        QFile::remove(m_folder + "/" + name);
    }
}

void CrashReports::recordEvent(const QString& name, const QVariantMap& properties)
{
    if (!acceptableName(name)) {
        qWarning("Not recording an event with an unusable name");
        return;
    }
    QJsonObject entry;
    {
        std::lock_guard lock(m_mutex);
        if (!m_started)
            return;
        entry.insert(QStringLiteral("app"), m_appIdentifier);
    }
    entry.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    entry.insert(QStringLiteral("pid"), QCoreApplication::applicationPid());
    entry.insert(QStringLiteral("event"), name);
    entry.insert(QStringLiteral("properties"), QJsonObject::fromVariantMap(properties));
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    if (line.size() + 1 > kMaxLineBytes) {
        entry.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("truncated"), true}});
        line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    }
    appendLine(line + '\n');
}

void CrashReports::appendLine(const QByteArray& line)
{
    std::lock_guard lock(m_mutex);
    const QString path = logFilePath();
    if (QFileInfo(path).size() + line.size() > kMaxLogBytes) {
        QFile::remove(path + ".1");
        QFile::rename(path, path + ".1");
        if (m_catchingSignals) {
            // The crash handler writes through a descriptor of its own: point it at the new log.
            m_catchingSignals = installSignalLog();
        }
    }
    QFile log(path);
    const bool created = !log.exists();
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning("Cannot write the event log %s: %s", qUtf8Printable(path), qUtf8Printable(log.errorString()));
        return;
    }
    if (created)
        log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    log.write(line);
}

void CrashReports::stop()
{
    std::lock_guard lock(m_mutex);
    if (!m_started)
        return;
    if (m_catchingSignals) {
        FatalSignalLog::uninstall();
        m_catchingSignals = false;
    }
    QFile::remove(markerPath(QCoreApplication::applicationPid()));
    m_started = false;
}
