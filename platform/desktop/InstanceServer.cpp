#include "desktop/InstanceServer.h"

#include "desktop/OpenFileMessage.h"

#include <QLocalSocket>
#include <QTimer>
#include <QtGlobal>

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

bool InstanceServer::listen(const QString& serverName) { return m_server.listen(serverName); }

void InstanceServer::close() { m_server.close(); }

bool InstanceServer::isListening() const { return m_server.isListening(); }

QString InstanceServer::serverName() const { return m_server.fullServerName(); }

QString InstanceServer::errorString() const { return m_server.errorString(); }

void InstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        // Sockets stay children of the server until they are deleted, so this counts the open ones.
        const qsizetype open = m_server.findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size();
        if (open > kMaxConnections || !peerIsThisUser(*socket)) {
            qWarning("Refusing a connection to %s", qUtf8Printable(m_server.fullServerName()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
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
                socket->write(&OpenFileMessage::kAcknowledgement, 1);
                socket->flush();
                socket->disconnectFromServer();
                emit pathsReceived(reader->paths());
                return;
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes may already be waiting when the connection is handed over.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
    }
}
