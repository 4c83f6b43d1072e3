#pragma once

#include "desktop/InstanceClient.h"
#include "desktop/InstanceServer.h"
#include "foundation/FileNames.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <optional>

// Where files to open come from: the command line of this launch and, while this instance
// runs, the command lines of later launches of the same user, which hand their files over and
// exit. Every file is checked here (a readable regular file) before it is announced; local
// names that are not readable files are announced apart, so the user can be told.
class OpenFileEvents : public QObject {
    Q_OBJECT
public:
    enum class Launch {
        Primary,     // this process is the instance; later launches hand their files to it
        HandedOff,   // a running instance took this launch's files; this process should exit
        Alone,       // another instance exists but could not be reached; run without a server
        Unconfirmed, // the files were sent to a running instance that did not confirm them in
                     // time; it may still open them, so this process must exit without doing so
    };

    explicit OpenFileEvents(QObject* parent = nullptr);
    // An empty `serverName` means no safe place for the socket: every launch runs alone.
    OpenFileEvents(const QString& serverName, QObject* parent);

    // The per-user socket path, in the private runtime folder (see PrivateRuntimeFolder); the
    // name carries the user id. Empty when there is no safe folder.
    static QString defaultServerName();

    // Decides this process's part and, unless the files went to another instance, announces
    // the command line's files through openFiles() and unreadableFiles() before returning, so
    // a caller that connects first and starts before its windows exist receives them as
    // waiting files. `arguments` excludes the program name.
    Launch start(const QStringList& arguments, const QString& workingDirectory = FileNames::currentDirectory());

    void setHandOffTimeouts(InstanceClient::Timeouts timeouts) { m_timeouts = timeouts; }
    // The launch's activation tokens ("NAME=value") to pass on with the files. Qt takes them out
    // of the environment when the application object is made, so the program reads them before
    // (OpenFileMessage::currentLaunchEnvironment()); by default they are read in start().
    void setLaunchEnvironment(const QStringList& entries) { m_launchEnvironment = entries; }
    bool isListening() const { return m_server.isListening(); }
    InstanceServer& server() { return m_server; }
    QString serverName() const { return m_serverName; }

signals:
    void openFiles(const QList<QUrl>& urls);
    // Local names this launch or a later one was asked to open that are not readable regular
    // files (missing, unreadable, a folder or a device).
    void unreadableFiles(const QList<QUrl>& urls);
    // A later launch was started with no files: the user wants to see the program.
    void activationRequested();

private:
    void receivePaths(const QStringList& paths, const QStringList& launchEnvironment);
    void announce(const QStringList& paths);

    QString m_serverName;
    InstanceServer m_server;
    InstanceClient::Timeouts m_timeouts;
    std::optional<QStringList> m_launchEnvironment;
};
