#include "desktop/SessionBusWarmUp.h"

#include <QDBusConnection>

SessionBusWarmUp::SessionBusWarmUp()
    : m_thread([] {
        // The connection is kept by Qt for the whole process, whichever thread asked first.
        QDBusConnection::sessionBus().isConnected();
    })
{
}

void SessionBusWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
