/*
 * Checks what the settings answer in three situations: nothing stored, a value stored by the user,
 * and a stored value that does not fit its setting. Each test points the shared UserDefaults
 * object at a temporary folder and only then registers the defaults. Stored values win over
 * registered ones. Tests store them either through that object or by writing its INI file directly
 * and loading it again, which sends them through the same text form as a real restart.
 */
#include "document/ZVDefaults.h"
#include "support/ZVColorDefaults.h"
#include "annotations/ZVSettingsKeys.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QSettings>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

#include "TestSupport.h"

using YExtensions::colorForKey;

namespace {

class ZVDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        defaults().setStorageFolder(dir.path());
        ZVDefaults::registerDefaults();
    }

    static UserDefaults& defaults() { return UserDefaults::standard(); }

    // Stores through the settings file, as a value the user set in an earlier run arrives.
    void storeAndReload(const QString& key, const QVariant& value)
    {
        // This run's changes are on the disk before the earlier run's value is put there.
        defaults().synchronize();
        {
            // The inner scope is needed: QSettings writes pending changes when it is destroyed, so
            // the value is in the file before the folder is loaded below.
            QSettings raw(defaults().storageFilePath(), QSettings::IniFormat);
            raw.setValue(key, value);
        }
        // Setting the same folder again makes UserDefaults read the file anew. The registered
        // defaults outlive this, so no test registers them again after a reload.
        defaults().setStorageFolder(dir.path());
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/zvdefaults-XXXXXX"};
};

} // namespace

TEST_F(ZVDefaultsTest, FreshInstallation)
{
    EXPECT_EQ(ZVDefaults::launchWith(), ZVLaunchWith::lastOpenedWindows);
    EXPECT_FALSE(ZVDefaults::savingPrompt());
    EXPECT_FALSE(ZVDefaults::disableHistory());
    EXPECT_FALSE(ZVDefaults::alwaysShowSidebar());
    EXPECT_TRUE(ZVDefaults::rememberCurrentTheme());
    EXPECT_TRUE(ZVDefaults::rememberLastPosition());
    EXPECT_EQ(defaults().integer(ZVDefaults::CurrentThemeKey), 2);
    EXPECT_EQ(ZVDefaults::defaultScaleMode(), PDFViewScaleMode::none);
    // This key has no registered value, so the answer is an invalid variant, not an empty list.
    EXPECT_FALSE(defaults().value(ZVDefaults::LastOpenedWindowsKey).isValid());

    // Registration wrote nothing into the user's settings.
    defaults().synchronize();
    // A separate QSettings looks at the file alone; defaults() would also answer with registered
    // values and could not show the difference.
    EXPECT_TRUE(QSettings(defaults().storageFilePath(), QSettings::IniFormat).allKeys().isEmpty());
}

TEST_F(ZVDefaultsTest, RegisteredTable)
{
    const QVariantMap table = ZVDefaults::defaultValues();
    // The lists below name 19 plain values and 11 colours, 30 in all; the total also notices an
    // entry that neither list names.
    EXPECT_EQ(table.size(), 31);
    const struct {
        const char* key;
        QVariant value;
    } numbers[] = {
        {"LaunchWith", 1},
        {"SavingPrompt", 0},
        {"DisableHistory", 0},
        {"DefaultScaleMode", 0},
        {"RememberCurrentTheme", 1},
        {"CurrentTheme", 2},
        {"RememberLastPosition", 1},
        {"AlwaysShowSidebar", 0},
        {"Ann_FreeTextFontName", "Helvetica"},
        {"Ann_FreeTextFontSize", 12},
        {"Ann_TextIconType", 0},
        {"Ann_InkLineWidth", 3},
        {"Ann_LineLineWidth", 3},
        {"Ann_LineLineType", 0},
        {"Ann_LineArrowType", 2},
        {"Ann_CircleLineWidth", 3},
        {"Ann_CircleLineType", 0},
        {"Ann_SquareLineWidth", 3},
        {"Ann_SquareLineType", 0},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.key);
        EXPECT_EQ(table.value(n.key), n.value);
        EXPECT_EQ(defaults().value(n.key), n.value);
    }
    EXPECT_DOUBLE_EQ(defaults().doubleValue(ZVAnnInkLineWidthKey), 3.0);

    const QColor red = QColor::fromRgbF(1, 68 / 255.0, 60 / 255.0, 1);
    const QColor clear = QColor::fromRgbF(0, 0, 0, 0);
    const struct {
        const char* key;
        QColor color;
    } colors[] = {
        {"Ann_HighlightColor", QColor::fromRgbF(1, 1, 0, 1)},
        {"Ann_UnderlineColor", red},
        {"Ann_StrikeOutColor", red},
        {"Ann_FreeTextColor", red},
        {"Ann_FreeTextBackgroundColor", clear},
        {"Ann_InkColor", red},
        {"Ann_LineColor", red},
        {"Ann_CircleColor", red},
        {"Ann_CircleInteriorColor", clear},
        {"Ann_SquareColor", red},
        {"Ann_SquareInteriorColor", clear},
    };
    for (const auto& c : colors) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(colorForKey(defaults(), c.key), c.color);
    }
    // 68 / 255 is about 0.2667 and 60 / 255 about 0.2353, so both channels lie within 0.001 of the
    // rounded figures.
    const QColor line = colorForKey(defaults(), ZVAnnLineColorKey);
    EXPECT_NEAR(line.greenF(), 0.267, 0.001);
    EXPECT_NEAR(line.blueF(), 0.235, 0.001);
}

TEST_F(ZVDefaultsTest, StoredValuesAndTheirFallbacks)
{
    // Two fallbacks differ here. A number outside the enum gives the default choice, so LaunchWith
    // 5 or -1 means lastOpenedWindows. A value that is no number first becomes 0, which is a valid
    // choice of its own, so "soon" means none. For DefaultScaleMode both ways end at none.
    const struct {
        const char* key;
        QVariant stored;
        int launchWith; // -1: not checked
        int scaleMode;  // -1: not checked
    } enumCases[] = {
        {"LaunchWith", 0, int(ZVLaunchWith::none), -1},
        {"LaunchWith", 1, int(ZVLaunchWith::lastOpenedWindows), -1},
        {"LaunchWith", 5, int(ZVLaunchWith::lastOpenedWindows), -1},
        {"LaunchWith", -1, int(ZVLaunchWith::lastOpenedWindows), -1},
        {"LaunchWith", "soon", int(ZVLaunchWith::none), -1}, // no number: 0, not the registered 1
        {"LaunchWith", QVariantList{1}, int(ZVLaunchWith::none), -1},
        {"LaunchWith", "0", int(ZVLaunchWith::none), -1},
        {"DefaultScaleMode", 2, -1, int(PDFViewScaleMode::fitPage)},
        {"DefaultScaleMode", 1, -1, int(PDFViewScaleMode::fitWidth)},
        {"DefaultScaleMode", 3, -1, int(PDFViewScaleMode::none)},
        {"DefaultScaleMode", -1, -1, int(PDFViewScaleMode::none)},
        {"DefaultScaleMode", QStringList{"1", "2"}, -1, int(PDFViewScaleMode::none)},
    };
    for (const auto& c : enumCases) {
        SCOPED_TRACE(testing::Message() << c.key << " = " << c.stored.toString().toStdString());
        storeAndReload(c.key, c.stored);
        if (c.launchWith >= 0) {
            EXPECT_EQ(int(ZVDefaults::launchWith()), c.launchWith);
        }
        if (c.scaleMode >= 0) {
            EXPECT_EQ(int(ZVDefaults::defaultScaleMode()), c.scaleMode);
        }
        defaults().removeValue(c.key);
    }

    // Only a value that converts to exactly 1 is true: 2 and -1 are false, while 1.0 and the
    // padded " 1 " are true.
    const struct {
        QVariant stored;
        bool rememberLastPosition; // registered default: true
    } boolCases[] = {
        {1, true},      {2, false},
        {0, false},     {-1, false},
        {"1", true},    {1.0, true},
        {"yes", false}, // no number: 0, so false, not the registered true
        {"", false},    {QVariantList{1}, false},
        {" 1 ", true},
    };
    for (const auto& c : boolCases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        storeAndReload(ZVDefaults::RememberLastPositionKey, c.stored);
        EXPECT_EQ(ZVDefaults::rememberLastPosition(), c.rememberLastPosition);
    }
    defaults().removeValue(ZVDefaults::RememberLastPositionKey);
    EXPECT_TRUE(ZVDefaults::rememberLastPosition()) << "nothing stored: the registered default";
}

TEST_F(ZVDefaultsTest, RegistrationKeepsTheUsersValues)
{
    // Both values differ from the registered ones (red and theme 2), so a second registration that
    // overwrote them would show.
    YExtensions::setColor(defaults(), QColor(10, 20, 30), ZVAnnInkColorKey);
    defaults().setValue(ZVDefaults::CurrentThemeKey, 4);
    ZVDefaults::registerDefaults();
    EXPECT_EQ(colorForKey(defaults(), ZVAnnInkColorKey), QColor(10, 20, 30));
    EXPECT_EQ(defaults().integer(ZVDefaults::CurrentThemeKey), 4);
}

TEST_F(ZVDefaultsTest, UserName)
{
    // The entry may live in static storage that a later lookup overwrites, so its fields are
    // copied into strings before ZVDefaults is asked.
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // The field holds comma-separated parts with the full name first: "Full Name,Room 4" gives
    // "Full Name". If that part is blank, the login name is expected.
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "").section(u',', 0, 0).trimmed();
    const QString expected = gecos.isEmpty() ? QString::fromLocal8Bit(entry->pw_name) : gecos;
    EXPECT_EQ(ZVDefaults::fullUserName(), expected);
    EXPECT_FALSE(ZVDefaults::fullUserName().isEmpty());
    EXPECT_EQ(ZVDefaults::userName(), expected);

    defaults().setValue(ZVUserNameKey, QStringLiteral("Ann Example, Room 4"));
    EXPECT_EQ(ZVDefaults::userName(), QStringLiteral("Ann Example, Room 4")); // exactly as stored
    defaults().setValue(ZVUserNameKey, QString(""));
    EXPECT_EQ(ZVDefaults::userName(), QString());
    // A list does not convert to a string, so the account's name is used as if nothing were
    // stored.
    defaults().setValue(ZVUserNameKey, QVariantList{1, 2});
    EXPECT_EQ(ZVDefaults::userName(), expected);
    defaults().removeValue(ZVUserNameKey);
}
