#include "desktop/OpenFileEvents.h"

#include "desktop/InstanceClient.h"
#include "desktop/OpenFileArguments.h"
#include "desktop/OpenFileMessage.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLockFile>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPrivateFolderOfThisUser(const QString& folder)
{
    struct stat st {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The paths to hand over, as many as one message carries.
QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    qsizetype bytes = 8;
    for (const QUrl& url : urls) {
        const QString path = url.toLocalFile();
        bytes += 4 + path.toUtf8().size();
        if (paths.size() >= qsizetype(OpenFileMessage::kMaxPaths) || bytes > OpenFileMessage::kMaxMessageBytes) {
            qWarning("Handing over only the first %lld of %lld files", qint64(paths.size()), qint64(urls.size()));
            break;
        }
        paths.append(path);
    }
    return paths;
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
    const QString name = QStringLiteral("zelvado-%1.socket").arg(::geteuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = isPrivateFolderOfThisUser(runtime) ? runtime : QDir::tempPath();
    return QDir(folder).filePath(name);
}

OpenFileEvents::Launch OpenFileEvents::start(const QStringList& arguments, const QString& workingDirectory)
{
    const QList<QUrl> urls = OpenFileArguments::fileURLsFromArguments(arguments, workingDirectory);
    if (m_server.isListening()) {
        if (!urls.isEmpty())
            emit openFiles(urls);
        return Launch::Primary;
    }

    // Two launches at the same moment must not both find no instance, both clear the name and
    // both listen; the lock makes one of them wait for the other's server.
    QLockFile lock(m_serverName + ".lock");
    if (!lock.tryLock(5000))
        qWarning("Could not lock %s; going on without it", qUtf8Printable(lock.fileName()));

    Launch launch = Launch::Alone;
    switch (InstanceClient::handOff(m_serverName, localPaths(urls))) {
    case InstanceClient::HandOff::Delivered:
        return Launch::HandedOff;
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

    if (!urls.isEmpty())
        emit openFiles(urls);
    return launch;
}

void OpenFileEvents::receivePaths(const QStringList& paths)
{
    if (paths.isEmpty()) {
        emit activationRequested();
        return;
    }
    QList<QUrl> urls;
    for (const QString& path : paths) {
        const QUrl url = OpenFileArguments::acceptedFileURL(path);
        if (!url.isEmpty() && !urls.contains(url))
            urls.append(url);
    }
    if (!urls.isEmpty())
        emit openFiles(urls);
}
