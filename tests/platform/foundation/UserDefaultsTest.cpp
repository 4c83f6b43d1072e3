#include "foundation/UserDefaults.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().setStorageFolder(dir.path()); }
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/defaults-XXXXXX"};
};

} // namespace

TEST_F(UserDefaultsTest, RegisteredDefaultsAreReadButNeverWritten)
{
    auto& d = UserDefaults::standard();
    d.registerDefaults({{"LaunchWith", 1}, {"Zoom", 1.5}, {"Name", "x"}});
    EXPECT_EQ(d.integer("LaunchWith"), 1);
    EXPECT_DOUBLE_EQ(d.doubleValue("Zoom"), 1.5);
    EXPECT_FALSE(d.hasStoredValue("LaunchWith"));
    d.synchronize();
    QSettings raw(d.storageFilePath(), QSettings::IniFormat);
    EXPECT_FALSE(raw.contains("LaunchWith"));

    d.setValue("LaunchWith", 0);
    EXPECT_EQ(d.integer("LaunchWith"), 0);
    d.removeValue("LaunchWith");
    EXPECT_EQ(d.integer("LaunchWith"), 1);
}

TEST_F(UserDefaultsTest, MissingAndMalformedValuesReadAsZero)
{
    auto& d = UserDefaults::standard();
    EXPECT_EQ(d.integer("Missing"), 0);
    EXPECT_EQ(d.string("Missing"), QString());
    EXPECT_TRUE(d.array("Missing").isEmpty());
    EXPECT_TRUE(d.data("Missing").isEmpty());

    d.setValue("Garbage", "not a number");
    EXPECT_EQ(d.integer("Garbage"), 0);
    EXPECT_DOUBLE_EQ(d.doubleValue("Garbage"), 0.0);
    EXPECT_FALSE(d.boolValue("Garbage"));
    EXPECT_TRUE(d.dictionary("Garbage").isEmpty());
}

TEST_F(UserDefaultsTest, ValuesSurviveAReload)
{
    auto& d = UserDefaults::standard();
    d.setValue("Count", 42);
    d.setValue("Blob", QByteArray("\x00\x01\xff", 3));
    d.setValue("List", QVariantList{1, "two", 3.0});
    d.setValue("Map", QVariantMap{{"a", 1}});
    d.synchronize();

    d.setStorageFolder(dir.path()); // reopen from disk
    EXPECT_EQ(d.integer("Count"), 42);
    EXPECT_TRUE(d.boolValue("Count"));
    EXPECT_EQ(d.data("Blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.array("List").size(), 3);
    EXPECT_EQ(d.dictionary("Map").value("a").toInt(), 1);
}
