#include "desktop/OpenFileEvents.h"

#include "desktop/InstanceClient.h"
#include "desktop/OpenFileArguments.h"
#include "desktop/OpenFileMessage.h"
#include "desktop/PrivateRuntimeFolder.h"
#include "foundation/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The paths to hand over, as many as one message carries.
QStringList pathsForOneMessage(const QStringList& all)
{
    QStringList paths;
    qsizetype bytes = 8;
    for (const QString& path : all) {
        bytes += 4 + FileNames::bytesFromFileName(path).size();
        if (paths.size() >= qsizetype(OpenFileMessage::kMaxPaths) || bytes > OpenFileMessage::kMaxMessageBytes) {
            qWarning("Handing over only the first %lld of %lld files", qint64(paths.size()), qint64(all.size()));
            break;
        }
        paths.append(path);
    }
    return paths;
}

// The launch's activation token becomes ours, so the window raised for its files may take the
// focus (Qt's Wayland backend reads XDG_ACTIVATION_TOKEN when a window asks to be activated).
void takeOverLaunchEnvironment(const QStringList& entries)
{
    for (const QString& entry : entries) {
        const qsizetype equals = entry.indexOf(u'=');
        const QString name = entry.left(equals);
        if (equals > 0 && OpenFileMessage::kLaunchEnvironmentNames.contains(name))
            qputenv(qPrintable(name), entry.mid(equals + 1).toUtf8());
    }
}

} // namespace

OpenFileEvents::OpenFileEvents(QObject* parent)
    : OpenFileEvents(defaultServerName(), parent)
{
}

OpenFileEvents::OpenFileEvents(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(serverName)
{
    connect(&m_server, &InstanceServer::pathsReceived, this, &OpenFileEvents::receivePaths);
}

QString OpenFileEvents::defaultServerName()
{
    const QString folder = PrivateRuntimeFolder::folder();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("zelvado-%1.socket").arg(::geteuid()));
}

OpenFileEvents::Launch OpenFileEvents::start(const QStringList& arguments, const QString& workingDirectory)
{
    const QStringList paths = OpenFileArguments::localPathsFromArguments(arguments, workingDirectory);
    if (m_server.isListening()) {
        announce(paths);
        return Launch::Primary;
    }
    if (m_serverName.isEmpty()) {
        qWarning("No private folder for the single-instance socket; running on its own");
        announce(paths);
        return Launch::Alone;
    }

    // Two launches at the same moment must not both find no instance, both clear the name and
    // both listen; the lock makes one of them wait for the other's server.
    QLockFile lock(m_serverName + ".lock");
    if (!lock.tryLock(5000))
        qWarning("Could not lock %s; going on without it", qUtf8Printable(lock.fileName()));

    Launch launch = Launch::Alone;
    // The receiver checks every path again, and tells the user of those it cannot read.
    const QStringList environment = m_launchEnvironment.value_or(OpenFileMessage::currentLaunchEnvironment());
    switch (InstanceClient::handOff(m_serverName, pathsForOneMessage(paths), environment, m_timeouts)) {
    case InstanceClient::HandOff::Delivered:
        return Launch::HandedOff;
    case InstanceClient::HandOff::Unconfirmed:
        return Launch::Unconfirmed;
    case InstanceClient::HandOff::NotRunning:
        // Whatever is left at the name belongs to a run that ended without closing its server.
        QLocalServer::removeServer(m_serverName);
        if (m_server.listen(m_serverName))
            launch = Launch::Primary;
        else
            qWarning("Cannot listen at %s: %s", qUtf8Printable(m_serverName), qUtf8Printable(m_server.errorString()));
        break;
    case InstanceClient::HandOff::NoAnswer:
        qWarning("Another instance holds %s but does not answer; running on its own", qUtf8Printable(m_serverName));
        break;
    }
    lock.unlock();

    announce(paths);
    return launch;
}

void OpenFileEvents::announce(const QStringList& paths)
{
    QList<QUrl> accepted;
    QList<QUrl> unreadable;
    for (const QString& path : paths) {
        const QUrl url = OpenFileArguments::acceptedFileURL(path);
        if (url.isEmpty()) {
            if (!path.isEmpty() && QDir::isAbsolutePath(path) && !path.contains(QChar(u'\0')))
                unreadable.append(FileNames::fileURLFromPath(path));
        } else if (!accepted.contains(url)) {
            accepted.append(url);
        }
    }
    if (!accepted.isEmpty())
        emit openFiles(accepted);
    if (!unreadable.isEmpty())
        emit unreadableFiles(unreadable);
}

void OpenFileEvents::receivePaths(const QStringList& paths, const QStringList& launchEnvironment)
{
    takeOverLaunchEnvironment(launchEnvironment);
    if (paths.isEmpty()) {
        emit activationRequested();
        return;
    }
    announce(paths);
}
