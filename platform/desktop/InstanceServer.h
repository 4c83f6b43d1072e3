#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

// The running instance's end of the per-user socket: takes open-files messages from later
// launches and hands on their paths. Only the owner can reach the socket file, connections
// from any other user are dropped, every message is read under the limits of OpenFileMessage,
// and a peer that stalls is cut off. Nothing received is run.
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
    // A complete, well-formed message arrived; `paths` may be empty (a launch with no files).
    void pathsReceived(const QStringList& paths);

private:
    void acceptConnections();

    QLocalServer m_server;
    int m_receiveTimeoutMs = 5000;
};
