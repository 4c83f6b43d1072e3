#pragma once

#include <QString>
#include <QStringList>

// A later launch's end of the per-user socket: offers its paths to the running instance.
namespace InstanceClient {

enum class HandOff {
    Delivered,  // the running instance took the paths
    NotRunning, // nothing answers at the name (no socket file, or one left by a crashed run)
    NoAnswer,   // something is there but did not take the message in time, or is not ours
};

// Blocks for at most about `connectTimeoutMs + answerTimeoutMs`; needs no event loop, so it
// runs before the application's loop starts. A socket file owned by another user is never
// connected to: it answers NoAnswer.
HandOff handOff(const QString& serverName, const QStringList& paths, int connectTimeoutMs = 1000,
                int answerTimeoutMs = 8000);

} // namespace InstanceClient
