#pragma once

#include <thread>

// Loads the system's font configuration on a thread of its own while the application object and
// the first window are being made. The first text a window measures makes Qt read it (the
// configuration files, then the cache of every font folder): 6-10 ms of the main thread at
// launch. Loaded here first, the main thread finds it ready; should it ask meanwhile, it loads
// its own and never waits for this one. The thread is joined when the object goes.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Until the configuration is loaded (tests).
    void wait();
    // The configuration the thread loaded, once waited for; null if it could not be loaded.
    const void* loadedConfiguration() const { return m_loaded; }

private:
    const void* m_loaded = nullptr;
    std::jthread m_thread; // joined when the object goes
};
