// The session bus connected on the warm-up's thread is the one the main thread finds afterwards.
#include "desktop/SessionBusWarmUp.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "PrivateBus.h"

TEST(SessionBusWarmUp, ConnectsToTheSessionBusBeforeTheMainThreadAsks)
{
    // Asked by name, a connection is only looked up, never made.
    const QString sessionBusName = QStringLiteral("qt_default_session_bus");
    if (QDBusConnection(sessionBusName).isConnected())
        GTEST_SKIP() << "an earlier test connected to the session bus";
    zvtest::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto restore = qScopeGuard([&previous] { qputenv("DBUS_SESSION_BUS_ADDRESS", previous); });
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    {
        SessionBusWarmUp warmUp;
        warmUp.wait();
    }
    EXPECT_TRUE(QDBusConnection(sessionBusName).isConnected()) << "the warm-up did not connect";
    const QDBusConnection session = QDBusConnection::sessionBus();
    ASSERT_TRUE(session.isConnected());
    EXPECT_TRUE(session.interface()->isServiceRegistered(session.baseService()).value());
}
