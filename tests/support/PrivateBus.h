#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zvtest {

// A private message bus for one test (dbus-daemon with a session configuration, started by the
// test), with no services that start on demand. `address` is empty when dbus-daemon is missing.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A new connection to the bus under a name of its own.
    QDBusConnection connect(const QString& name);

    QString address;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QStringList m_names;
};

} // namespace zvtest
