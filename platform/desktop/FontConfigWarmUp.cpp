#include "desktop/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

FontConfigWarmUp::FontConfigWarmUp()
    : m_thread([this] {
        // Loads the configuration and the fonts' caches as the process's current configuration,
        // the one Qt's font database then lists from.
        if (FcInit())
            m_loaded = FcConfigGetCurrent();
    })
{
}

void FontConfigWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
