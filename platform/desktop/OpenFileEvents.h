#pragma once

#include "desktop/InstanceServer.h"

#include <QDir>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Where files to open come from: the command line of this launch and, while this instance
// runs, the command lines of later launches of the same user, which hand their files over and
// exit. Every file is checked here (a readable regular file) before it is announced.
class OpenFileEvents : public QObject {
    Q_OBJECT
public:
    enum class Launch {
        Primary,   // this process is the instance; later launches hand their files to it
        HandedOff, // a running instance took this launch's files; this process should exit
        Alone,     // another instance exists but could not be reached; run without a server
    };

    explicit OpenFileEvents(QObject* parent = nullptr);
    OpenFileEvents(const QString& serverName, QObject* parent);

    // The per-user socket path: in $XDG_RUNTIME_DIR when that is a private folder of this
    // user, else in the temporary folder; the name carries the user id.
    static QString defaultServerName();

    // Decides this process's part and, unless the files were handed off, announces the
    // command line's files through openFiles() before returning, so a caller that connects
    // first and starts before its windows exist receives them as waiting files.
    // `arguments` excludes the program name.
    Launch start(const QStringList& arguments, const QString& workingDirectory = QDir::currentPath());

    bool isListening() const { return m_server.isListening(); }
    InstanceServer& server() { return m_server; }
    QString serverName() const { return m_serverName; }

signals:
    void openFiles(const QList<QUrl>& urls);
    // A later launch was started with no files: the user wants to see the program.
    void activationRequested();

private:
    void receivePaths(const QStringList& paths);

    QString m_serverName;
    InstanceServer m_server;
};
