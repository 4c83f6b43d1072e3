#include "FreshProcess.h"

#include "theme/ZVThemeProvider.h"

#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "tabwin/TabWindowController.h"
#include "tabwin/VQThemeProvider.h"

#include <QFile>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

// The first read of the current theme, as at a launch: settings as the file on disk holds
// them, defaults registered as the program registers them.
struct FirstReadCase {
    const char* name;
    const char* settings; // the INI file's text
    bool registerLaunchDefaults;
    int expectedTheme;
};

void PrintTo(const FirstReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class FirstRead : public ::testing::TestWithParam<FirstReadCase> {};

QString readCurrentThemeFirstTime(const QString& folder, bool registerLaunchDefaults)
{
    if (registerLaunchDefaults)
        UserDefaults::standard().registerDefaults({{"RememberCurrentTheme", 1}, {"CurrentTheme", 2}});
    UserDefaults::standard().setStorageFolder(folder);
    QStringList events;
    QObject observer;
    for (const char* name : {Global_ThemeWillChange, Global_ThemeDidChange})
        NotificationCenter::defaultCenter().addObserver(
            &observer, [&](const Notification& n) { events << n.name; }, name, nullptr);
    ZVTheme* theme = ZVThemeProvider::current();
    const bool stable = ZVThemeProvider::current() == theme && events.size() == 2;
    UserDefaults::standard().synchronize();
    return QString("theme=%1 stored=%2 window=%3 events=%4 stable=%5")
        .arg(theme ? theme->id() : -1)
        .arg(UserDefaults::standard().value("CurrentTheme").toString())
        .arg(VQThemeProvider::sharedInstance()->current()->name())
        .arg(events.join(","))
        .arg(stable);
}

TEST_P(FirstRead, ChoosesAndAnnouncesTheTheme)
{
    const FirstReadCase& c = GetParam();
    const QString result = runInFreshProcess(
        [&](const QString& folder) {
            QFile file(folder + "/Zelvado.conf");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.settings);
        },
        [&](const QString& folder) { return readCurrentThemeFirstTime(folder, c.registerLaunchDefaults); });
    const QString expected = QString("theme=%1 stored=%1 window=%2 events=Global_ThemeWillChange,Global_ThemeDidChange "
                                     "stable=1")
                                 .arg(c.expectedTheme)
                                 .arg(c.expectedTheme == 4 ? "night" : "day");
    EXPECT_EQ(result, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstRead,
    ::testing::Values(
        FirstReadCase{"NothingStoredNothingRegistered", "", false, 2},
        FirstReadCase{"NothingStoredLaunchDefaults", "", true, 2},
        FirstReadCase{"RememberedNight", "[General]\nRememberCurrentTheme=1\nCurrentTheme=4\n", false, 4},
        FirstReadCase{"RememberedRedOverLaunchDefaults", "[General]\nCurrentTheme=0\n", true, 0},
        FirstReadCase{"NotRemembered", "[General]\nRememberCurrentTheme=0\nCurrentTheme=3\n", true, 2},
        FirstReadCase{"RememberFlagTwo", "[General]\nRememberCurrentTheme=2\nCurrentTheme=3\n", true, 2},
        FirstReadCase{"RememberFlagTrue", "[General]\nRememberCurrentTheme=true\nCurrentTheme=1\n", false, 1},
        FirstReadCase{"StaleId", "[General]\nRememberCurrentTheme=1\nCurrentTheme=7\n", false, 2},
        FirstReadCase{"NegativeId", "[General]\nRememberCurrentTheme=1\nCurrentTheme=-1\n", false, 2},
        FirstReadCase{"TextIsNotRed", "[General]\nRememberCurrentTheme=1\nCurrentTheme=abc\n", true, 2},
        FirstReadCase{"FractionIsNotATheme", "[General]\nRememberCurrentTheme=1\nCurrentTheme=3.5\n", true, 2},
        FirstReadCase{"WholeNumberWrittenAsDecimal", "[General]\nRememberCurrentTheme=1\nCurrentTheme=3.0\n", false, 3},
        FirstReadCase{"EmptyValue", "[General]\nRememberCurrentTheme=1\nCurrentTheme=\n", true, 2},
        FirstReadCase{"HugeNumber", "[General]\nRememberCurrentTheme=1\nCurrentTheme=99999999999999999999\n", true, 2},
        FirstReadCase{"ListInsteadOfNumber", "[General]\nRememberCurrentTheme=1\nCurrentTheme=1, 2\n", true, 2},
        FirstReadCase{"GarbledFile", "\x01\x02[[[\n=\n\xff\xfe", true, 2}),
    [](const ::testing::TestParamInfo<FirstReadCase>& info) { return std::string(info.param.name); });

TEST(FirstReadAlone, ThemeForMakesEveryThemeItNeeds)
{
    const QString result = runInFreshProcess(nullptr, [](const QString&) {
        ZVThemeProvider::blue();
        ZVThemeProvider::sunset();
        ZVThemeProvider::night();
        ZVTheme* zero = ZVThemeProvider::themeFor(0);
        return QString("%1 %2").arg(zero ? zero->id() : -1).arg(zero == ZVThemeProvider::red());
    });
    EXPECT_EQ(result, "0 1");
}

TEST(FirstReadAlone, AnObserverReadingTheThemeDuringTheFirstSwitchDoesNotStartAnother)
{
    const QString result = runInFreshProcess(nullptr, [](const QString& folder) {
        UserDefaults::standard().setStorageFolder(folder);
        int posts = 0;
        ZVTheme* seenDuringWillChange = nullptr;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(
            &observer,
            [&](const Notification&) {
                ++posts;
                seenDuringWillChange = ZVThemeProvider::current();
            },
            Global_ThemeWillChange, nullptr);
        ZVTheme* theme = ZVThemeProvider::current();
        return QString("posts=%1 seen=%2 theme=%3")
            .arg(posts)
            .arg(seenDuringWillChange ? seenDuringWillChange->id() : -1)
            .arg(theme->id());
    });
    EXPECT_EQ(result, "posts=1 seen=2 theme=2");
}

TEST(FirstReadAlone, LineWidthIsHalfAPointOnADoubleDensityScreen)
{
    qputenv("QT_SCALE_FACTOR", "2");
    const QString result = runInFreshProcess(nullptr, [](const QString&) {
        const double before = ZVThemeProvider::blue()->lineWidth();
        auto* controller = TabWindowController::create<TabWindowController>();
        controller->showWindow();
        return QString("%1 %2").arg(before).arg(ZVThemeProvider::blue()->lineWidth());
    });
    qunsetenv("QT_SCALE_FACTOR");
    EXPECT_EQ(result, "1 0.5");
}

} // namespace
