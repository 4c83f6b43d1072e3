#pragma once

#include <QString>
#include <QStringList>

// A later launch's end of the per-user socket: offers its paths to the running instance.
namespace InstanceClient {

enum class HandOff {
    Delivered,   // the running instance confirmed that it took the paths
    NotRunning,  // nothing answers at the name (no socket file, or one left by a crashed run)
    NoAnswer,    // the message did not reach the instance: nobody took the connection in time, it
                 // is not ours, or the instance closed it unread; this launch may open the files
    Unconfirmed, // the message was sent but its receipt not confirmed in time: the instance may
                 // still be busy and open the files later, so this launch must not open them
};

struct Timeouts {
    int connectMs = 1000;
    // How long a sent message may wait for its acknowledgement. A busy instance (a long
    // modal dialog, a huge document loading) reads it only when it is free again.
    int answerMs = 30000;
};

// Blocks for at most about `connectMs + answerMs`; needs no event loop, so it runs before the
// application's loop starts. A socket file owned by another user is never connected to: it
// answers NoAnswer. `launchEnvironment` ("NAME=value" tokens) travels with the paths.
HandOff handOff(const QString& serverName, const QStringList& paths, const QStringList& launchEnvironment = {},
                Timeouts timeouts = {});

} // namespace InstanceClient
