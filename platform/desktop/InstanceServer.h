#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class QLocalSocket;

// The running instance's end of the per-user socket: takes open-files messages from later
// launches and hands on their paths. Only the owner can reach the socket file, connections
// from any other user are dropped, every message is read under the limits of OpenFileMessage,
// and a peer that stalls is cut off. Nothing received is run.
//
// A message is acknowledged as soon as it has been read whole, before it is handed on: the
// sender counts on an acknowledged message being acted on here, and on a connection closed
// without one never being acted on. At its connection limit the server makes room by dropping
// the connection that has been quiet longest, so idle peers cannot lock a real launch out.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at `serverName` (a path). Fails when something else holds the name; clearing a
    // stale socket file first is the caller's decision.
    bool listen(const QString& serverName);
    void close();
    bool isListening() const;
    QString serverName() const;
    QString errorString() const;

    // How long a connection may take to deliver its whole message.
    void setReceiveTimeout(int milliseconds) { m_receiveTimeoutMs = milliseconds; }
    static constexpr int kMaxConnections = 16;

signals:
    // A complete, well-formed message arrived and was acknowledged; `paths` may be empty (a
    // launch with no files). `launchEnvironment` holds the sender's "NAME=value" tokens.
    void pathsReceived(const QStringList& paths, const QStringList& launchEnvironment);

private:
    struct Connection {
        QPointer<QLocalSocket> socket;
        quint64 lastActivity = 0; // the value of m_activity when the peer last sent something
    };

    void acceptConnections();
    void serve(QLocalSocket* socket);
    void dropQuietestConnection();
    void noteActivity(QLocalSocket* socket);

    QLocalServer m_server;
    int m_receiveTimeoutMs = 5000;
    std::vector<Connection> m_connections;
    quint64 m_activity = 0;
};
