#include "desktop/InstanceServer.h"

#include "desktop/OpenFileMessage.h"

#include <QLocalSocket>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

bool peerIsThisUser(const QLocalSocket& socket)
{
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& serverName)
{
    return m_server.listen(serverName);
}

void InstanceServer::close()
{
    m_server.close();
}

bool InstanceServer::isListening() const
{
    return m_server.isListening();
}

QString InstanceServer::serverName() const
{
    return m_server.fullServerName();
}

QString InstanceServer::errorString() const
{
    return m_server.errorString();
}

void InstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            qWarning("Refusing a connection to %s from another user", qUtf8Printable(m_server.fullServerName()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        std::erase_if(m_connections, [](const Connection& c) { return !c.socket; });
        while (m_connections.size() >= size_t(kMaxConnections))
            dropQuietestConnection();
        m_connections.push_back({socket, ++m_activity});
        serve(socket);
    }
}

void InstanceServer::dropQuietestConnection()
{
    const auto quietest =
        std::min_element(m_connections.begin(), m_connections.end(),
                         [](const Connection& a, const Connection& b) { return a.lastActivity < b.lastActivity; });
    if (quietest == m_connections.end())
        return;
    qWarning("Dropping the quietest open-files connection to make room for a new one");
    if (QLocalSocket* socket = quietest->socket) {
        socket->abort();
        socket->deleteLater();
    }
    m_connections.erase(quietest);
}

void InstanceServer::noteActivity(QLocalSocket* socket)
{
    for (Connection& connection : m_connections)
        if (connection.socket == socket)
            connection.lastActivity = ++m_activity;
}

void InstanceServer::serve(QLocalSocket* socket)
{
    // Qt would otherwise buffer whatever the peer sends; the reader takes it piece by piece.
    socket->setReadBufferSize(64 * 1024);
    auto reader = std::make_shared<OpenFileMessage::Reader>();
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
        qWarning("Dropping an open-files connection that sent no complete message in time");
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(m_receiveTimeoutMs);

    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader, deadline] {
        if (reader->state() != OpenFileMessage::Reader::State::NeedMore) {
            // Anything after a finished message is noise; the connection is closing.
            socket->readAll();
            return;
        }
        noteActivity(socket);
        switch (reader->append(socket->readAll())) {
        case OpenFileMessage::Reader::State::NeedMore:
            return;
        case OpenFileMessage::Reader::State::Malformed:
            qWarning("Dropping a malformed open-files message: %s", qUtf8Printable(reader->error()));
            deadline->stop();
            socket->abort();
            socket->deleteLater();
            return;
        case OpenFileMessage::Reader::State::Complete:
            deadline->stop();
            // Taken from here on, whatever becomes of the sender: it may have given up waiting,
            // but it has promised not to open the files itself once its message was sent.
            std::erase_if(m_connections, [socket](const Connection& c) { return c.socket == socket; });
            socket->write(&OpenFileMessage::kAcknowledgement, 1);
            socket->flush();
            socket->disconnectFromServer();
            emit pathsReceived(reader->paths(), reader->launchEnvironment());
            return;
        }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes may already be waiting when the connection is handed over.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}
