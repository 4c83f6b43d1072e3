/*
 * Exercises the settings store through its shared instance, which the fixture points at a fresh
 * temporary folder before each test body runs. Values are set, read back in memory, pushed to the
 * INI file with synchronize() or left to the background writer, and then checked in the file or
 * after a reload. Calling setStorageFolder() again on the same folder is how the tests make the
 * store read the file anew. One table without the fixture pins down which values count as
 * integers, and a later test holds values read from the file to the same rule.
 */
#include "foundation/UserDefaults.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#include "TestSupport.h"

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().setStorageFolder(dir.path()); }
    // Built before SetUp runs, with the X's replaced by a unique suffix; the folder is deleted
    // along with the fixture.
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
    // Synchronized first, so that a registered default wrongly treated as stored would be in the
    // file by now.
    d.synchronize();
    QSettings raw(d.storageFilePath(), QSettings::IniFormat);
    EXPECT_FALSE(raw.contains("LaunchWith"));

    // A stored 0 has to win over the registered 1: zero is a value, not a missing one. Removing it
    // uncovers the registered 1 again.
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
    // QVariant's own conversion would call this non-empty text true, so boolValue has to apply a
    // stricter rule.
    EXPECT_FALSE(d.boolValue("Garbage"));
    EXPECT_TRUE(d.dictionary("Garbage").isEmpty());
}

TEST_F(UserDefaultsTest, ValuesSurviveAReload)
{
    auto& d = UserDefaults::standard();
    d.setValue("Count", 42);
    // The length is given because the first byte is zero, which would otherwise end the literal at
    // once.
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

TEST(UserDefaultsIntegers, OneRuleForEveryIntegerSetting)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::optional<qint64> none;
    // The result is an optional so that "no integer" stays distinct from 0. Values must be whole
    // and fit: 3.0 gives 3, 3.5 gives nothing instead of being rounded. The limits are uneven for
    // doubles: -2^63 is exactly the lowest qint64, while 2^63 is one past the highest, and the
    // highest itself rounds up to 2^63 as a double.
    const struct {
        const char* what;
        QVariant value;
        std::optional<qint64> integer;
    } cases[] = {
        {"an integer", 7, 7},
        {"a negative one", qint64(-40), -40},
        {"a Boolean", true, 1},
        {"a whole double", 3.0, 3},
        {"the lowest qint64 as a double", -9223372036854775808.0, std::numeric_limits<qint64>::min()},
        {"a fraction", 3.5, none},
        {"NaN", nan, none},
        {"infinity", inf, none},
        {"minus infinity", -inf, none},
        {"1e300", 1e300, none},
        {"-1e300", -1e300, none},
        {"2^63", 9223372036854775808.0, none},
        {"an unsigned beyond qint64", std::numeric_limits<quint64>::max(), none},
        {"text", QString("12"), 12},
        {"text with spaces", QString(" 3.0 "), 3},
        {"text in exponent form", QString("1e3"), 1000},
        {"\"true\"", QString("true"), 1},
        {"\"FALSE\"", QString("FALSE"), 0},
        {"\"yes\"", QString("yes"), none},
        {"\"nan\"", QString("nan"), none},
        {"\"inf\"", QString("inf"), none},
        {"\"-inf\"", QString("-inf"), none},
        {"\"1e300\"", QString("1e300"), none},
        {"twenty nines", QString("99999999999999999999"), none},
        {"garbage", QString("\x01garbage\xff"), none},
        {"empty text", QString(""), none},
        {"a list", QVariantList{1}, none},
        {"nothing", QVariant(), none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UserDefaults::integerFrom(c.value), c.integer);
    }
}

TEST_F(UserDefaultsTest, IntegersReadFromTheSettingsFileFollowTheSameRule)
{
    auto& d = UserDefaults::standard();
    d.synchronize();
    {
        // The inner scope closes the file, so its bytes are on disk before the store reloads it.
        QFile file(d.storageFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nHuge=1e300\nNotANumber=nan\nInfinite=-inf\nFlag=true\nWhole=4.0\nJunk=4 apples\n");
    }
    d.setStorageFolder(dir.path());
    // The registered 5 would show up below if an unusable stored value fell back to the default.
    d.registerDefaults({{"Huge", 5}, {"Junk", 5}});
    EXPECT_EQ(d.integer("Huge"), 0) << "a stored value that is no integer is not the registered one";
    EXPECT_EQ(d.integer("NotANumber"), 0);
    EXPECT_EQ(d.integer("Infinite"), 0);
    EXPECT_EQ(d.integer("Flag"), 1);
    EXPECT_EQ(d.integer("Whole"), 4);
    EXPECT_EQ(d.integer("Junk"), 0);
    // integerValue keeps apart what integer() folds into 0: here both junk and a missing key give
    // no value.
    EXPECT_EQ(d.integerValue("Junk"), std::nullopt);
    EXPECT_EQ(d.integerValue("Missing"), std::nullopt);
}

// A change is read back at once and reaches the file from a worker: the thread that made it
// neither writes nor turns an event loop for it. Many changes in a row end as the last one made.
TEST_F(UserDefaultsTest, ChangesReachTheFileWithoutTheCallerWriting)
{
    auto& d = UserDefaults::standard();
    // The file's lines as on the disk (a QSettings of the same file in this process would share
    // the values not written yet).
    const auto fileLines = [&] {
        QFile file(d.storageFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n') : QStringList();
    };
    // Polls the file up to 500 times, 10 ms apart, so about five seconds at worst, and stops as
    // soon as the condition holds. The last read decides the answer.
    const auto eventually = [&](const std::function<bool(const QStringList&)>& holds) {
        for (int i = 0; i < 500 && !holds(fileLines()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return holds(fileLines());
    };
    d.setValue("Gone", "soon");
    for (int i = 0; i <= 200; ++i)
        d.setValue("Page", i);
    d.removeValue("Gone");
    // Read from memory, so it holds whether or not the worker has written yet.
    EXPECT_EQ(d.value("Page"), QVariant(200));
    EXPECT_FALSE(d.hasStoredValue("Gone"));
    EXPECT_TRUE(eventually([](const QStringList& lines) {
        return lines.contains("Page=200") && !lines.filter(QRegularExpression("^Gone=")).size();
    })) << fileLines().join('|').toStdString();
    // Keys as the file keeps them.
    d.setValue("/Group//Key/", 3);
    // Leading, trailing and doubled slashes are dropped, so both spellings name one key, written
    // as Key under the section [Group].
    EXPECT_EQ(d.integer("Group/Key"), 3);
    d.synchronize();
    EXPECT_TRUE(fileLines().contains("[Group]"));
    EXPECT_TRUE(fileLines().contains("Key=3"));
    // A group removed takes its keys along, in memory as in the file.
    d.removeValue("Group");
    EXPECT_FALSE(d.hasStoredValue("Group/Key"));
    d.synchronize();
    EXPECT_FALSE(fileLines().contains("Key=3"));
}
