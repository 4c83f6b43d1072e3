/*
 * Answers portal calls on a test's bus without opening anything. The two adaptors receive the
 * D-Bus calls, turn each descriptor into a path and append a Request to the portal's list, which
 * the test then reads.
 */
#include "StandInPortal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QFileInfo>

namespace zvtest {

StandInPortal::StandInPortal(const QDBusConnection& bus)
    : m_bus(bus)
{
    // Needed before a list of descriptors can be read out of a D-Bus message.
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    // The portal owns both adaptors as their parent, and registering the object exports them with
    // it.
    new StandInEmailAdaptor(this);
    new StandInOpenURIAdaptor(this);
    // The name is claimed last, so a client that sees it finds the object already there.
    ok = m_bus.isConnected() && m_bus.registerObject("/org/freedesktop/portal/desktop", this)
         && m_bus.registerService("org.freedesktop.portal.Desktop");
}

StandInPortal::~StandInPortal()
{
    m_bus.unregisterService("org.freedesktop.portal.Desktop");
    m_bus.unregisterObject("/org/freedesktop/portal/desktop");
}

QString StandInPortal::pathOf(const QDBusUnixFileDescriptor& descriptor)
{
    // Linux shows each open descriptor as a link to its file; it can be read only while the
    // descriptor is open.
    return QFileInfo(QString("/proc/self/fd/%1").arg(descriptor.fileDescriptor())).symLinkTarget();
}

StandInEmailAdaptor::StandInEmailAdaptor(StandInPortal* portal)
    : QDBusAbstractAdaptor(portal)
    , m_portal(portal)
{
}

QDBusObjectPath StandInEmailAdaptor::ComposeEmail(const QString&, const QVariantMap& options)
{
    StandInPortal::Request request{"ComposeEmail", {}, options};
    const QVariant fds = options.value("attachment_fds");
    // An array nested in the options arrives still packed as a QDBusArgument and must be unpacked
    // by hand.
    if (fds.canConvert<QDBusArgument>()) {
        QList<QDBusUnixFileDescriptor> descriptors;
        fds.value<QDBusArgument>() >> descriptors;
        for (const QDBusUnixFileDescriptor& descriptor : descriptors)
            request.files.append(StandInPortal::pathOf(descriptor));
    }
    m_portal->requests.append(request);
    return QDBusObjectPath("/org/freedesktop/portal/desktop/request/1_1/email");
}

StandInOpenURIAdaptor::StandInOpenURIAdaptor(StandInPortal* portal)
    : QDBusAbstractAdaptor(portal)
    , m_portal(portal)
{
}

QDBusObjectPath StandInOpenURIAdaptor::OpenFile(const QString&, const QDBusUnixFileDescriptor& fd,
                                                const QVariantMap& options)
{
    m_portal->requests.append({"OpenFile", {StandInPortal::pathOf(fd)}, options});
    return QDBusObjectPath("/org/freedesktop/portal/desktop/request/1_1/open");
}

} // namespace zvtest
