/*
 * Starts a dbus-daemon whose configuration and socket live in a temporary folder, and takes its
 * address from the line it prints. Connections opened through connect() are remembered by name, so
 * that the destructor can drop them before it stops the daemon.
 */
#include "PrivateBus.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace zvtest {

PrivateBus::PrivateBus()
    : m_dir(QDir::tempPath() + "/zvbus-XXXXXX")
{
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty() || !m_dir.isValid())
        return;
    QFile config(m_dir.filePath("bus.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(QString(R"(<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(m_dir.path())
                     .toUtf8());
    config.close();
    m_process.start(daemon, {"--nofork", "--print-address=1", "--config-file=" + config.fileName()});
    // The address is printed on descriptor 1, which m_process reads as standard output. A return
    // before this point, or here, leaves `address` empty.
    if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
        return;
    address = QString::fromUtf8(m_process.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Qt keeps named connections for the whole process, so each must be dropped by name.
    for (const QString& name : m_names)
        QDBusConnection::disconnectFromBus(name);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    m_names.append(name);
    return QDBusConnection::connectToBus(address, name);
}

} // namespace zvtest
