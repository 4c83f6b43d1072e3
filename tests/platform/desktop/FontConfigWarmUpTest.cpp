// The font configuration loaded on the warm-up's thread is the one the main thread uses afterwards.
#include "desktop/FontConfigWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

TEST(FontConfigWarmUp, LoadsTheConfigurationTheMainThreadThenUses)
{
    FontConfigWarmUp warmUp;
    warmUp.wait();
    ASSERT_NE(warmUp.loadedConfiguration(), nullptr) << "the configuration was not loaded";
    EXPECT_EQ(static_cast<const void*>(FcConfigGetCurrent()), warmUp.loadedConfiguration())
        << "the main thread loaded a configuration of its own";
    // Qt's font database lists the fonts from it.
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}
