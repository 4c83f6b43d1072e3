#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace zvtest {

// The desktop portal's Email and OpenURI interfaces as a desktop provides them, recording each
// request. Each file handed over as a descriptor is recorded by the path it opens.
class StandInPortal : public QObject {
    Q_OBJECT
public:
    // Registers itself on `bus` as org.freedesktop.portal.Desktop; `ok` tells whether it could.
    explicit StandInPortal(const QDBusConnection& bus);
    ~StandInPortal() override;
    bool ok = false;

    struct Request {
        QString method;
        QStringList files; // the paths behind the descriptors
        QVariantMap options;
    };
    QList<Request> requests;

    // Reads the file behind a descriptor the caller sent.
    static QString pathOf(const QDBusUnixFileDescriptor& descriptor);

private:
    QDBusConnection m_bus;
};

class StandInEmailAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Email")
public:
    explicit StandInEmailAdaptor(StandInPortal* portal);
public slots:
    QDBusObjectPath ComposeEmail(const QString& parentWindow, const QVariantMap& options);

private:
    StandInPortal* m_portal;
};

class StandInOpenURIAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")
public:
    explicit StandInOpenURIAdaptor(StandInPortal* portal);
public slots:
    QDBusObjectPath OpenFile(const QString& parentWindow, const QDBusUnixFileDescriptor& fd,
                             const QVariantMap& options);

private:
    StandInPortal* m_portal;
};

} // namespace zvtest
