#pragma once

#include <thread>

// Connects to the desktop's session bus on a thread of its own while the first window is being
// made. The first window shown starts the accessibility bridge, which connects to the session
// bus first and waits for it on the main thread: a few milliseconds on a desktop, 20-30 where
// no bus runs and one is looked for (a process started, asked and waited for). Connected here
// first, the bridge finds the connection made, or waits only for what is left. The thread is
// joined when the object goes.
class SessionBusWarmUp {
public:
    SessionBusWarmUp();
    SessionBusWarmUp(const SessionBusWarmUp&) = delete;
    SessionBusWarmUp& operator=(const SessionBusWarmUp&) = delete;

    // Until the connection is made or refused (tests).
    void wait();

private:
    std::jthread m_thread; // joined when the object goes
};
