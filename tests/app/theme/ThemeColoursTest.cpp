#include "theme/ZVThemeProvider.h"

#include "tabwin/VQThemeProvider.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}
QColor white(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

const VQTheme* day()
{
    return VQThemeProvider::sharedInstance()->day();
}
const VQTheme* nightWindow()
{
    return VQThemeProvider::sharedInstance()->night();
}

struct RoleRow {
    const char* role;
    std::function<QColor(const ZVTheme&)> read;
    // red, green, blue, sunset, night; an invalid colour means "the desktop colour of the
    // day themes", which only has to be the same in the four day themes.
    QColor expected[5];
};

QColor desktop()
{
    return QColor();
}

std::vector<RoleRow> roleTable()
{
    const QColor base237 = white(237.0 / 255.0);
    return {
        {"primaryColor",
         &ZVTheme::primaryColor,
         {rgb(255, 68, 60), rgb(64, 163, 63), rgb(58, 123, 226), rgb(249, 180, 35), rgb(58, 123, 226)}},
        {"secondaryColor",
         &ZVTheme::secondaryColor,
         {rgb(183, 20, 31), rgb(17, 111, 26), rgb(64, 166, 255), rgb(182, 126, 6), white(0.46)}},
        {"primaryButtonBackgroundColor",
         &ZVTheme::primaryButtonBackgroundColor,
         {white(0.5), white(0.5), white(0.5), white(0.5), white(0.3)}},
        {"secondaryButtonBackgroundColor",
         &ZVTheme::secondaryButtonBackgroundColor,
         {white(0.6), white(0.6), white(0.6), white(0.6), white(0.4)}},
        {"pageBackgroundColor",
         &ZVTheme::pageBackgroundColor,
         {white(1), white(1), white(1), rgb(237, 232, 205), white(0.13)}},
        {"borderColor",
         &ZVTheme::borderColor,
         {day()->tabStripBottomLineColor(), day()->tabStripBottomLineColor(), day()->tabStripBottomLineColor(),
          day()->tabStripBottomLineColor(), nightWindow()->tabStripBottomLineColor()}},
        {"secondaryBorderColor",
         &ZVTheme::secondaryBorderColor,
         {white(0.8), white(0.8), white(0.8), white(0.8), white(0.2)}},
        {"selectedBackgroundColor",
         &ZVTheme::selectedBackgroundColor,
         {rgb(255, 68, 60), rgb(64, 163, 63), rgb(58, 123, 226), rgb(182, 126, 6),
          nightWindow()->windowBackgroundColor()}},
        {"secondarySelectedBackgroundColor",
         &ZVTheme::secondarySelectedBackgroundColor,
         {desktop(), desktop(), desktop(), desktop(), white(0.4)}},
        {"selectedBackgroundTintColor",
         &ZVTheme::selectedBackgroundTintColor,
         {rgb(183, 20, 31), rgb(17, 111, 26), rgb(64, 166, 255), rgb(249, 180, 35), white(0.46)}},
        {"selectedTextColor", &ZVTheme::selectedTextColor, {white(1), white(1), white(1), white(1), white(1)}},
        {"secondarySelectedTextColor",
         &ZVTheme::secondarySelectedTextColor,
         {desktop(), desktop(), desktop(), desktop(), white(0.6)}},
        {"disabledControlColor",
         &ZVTheme::disabledControlColor,
         {rgb(192, 192, 192), rgb(192, 192, 192), rgb(192, 192, 192), rgb(192, 192, 192), white(0.4)}},
        {"contentViewBackgroundColor",
         &ZVTheme::contentViewBackgroundColor,
         {base237, base237, base237, rgb(230, 222, 207), nightWindow()->toolbarBackgroundColor()}},
        {"textFieldBackgroundColor",
         &ZVTheme::textFieldBackgroundColor,
         {white(1), white(1), white(1), white(1), rgb(78, 78, 78)}},
        {"tableViewBackgroundColor",
         &ZVTheme::tableViewBackgroundColor,
         {base237, base237, base237, rgb(230, 222, 207), nightWindow()->toolbarBackgroundColor()}},
        {"tableRowViewBackgroundColor",
         &ZVTheme::tableRowViewBackgroundColor,
         {white(1), white(1), white(1), rgb(230, 222, 207), nightWindow()->toolbarBackgroundColor()}},
        {"tableViewGroupBackgroundColor",
         &ZVTheme::tableViewGroupBackgroundColor,
         {base237, base237, base237, rgb(242, 236, 212), white(0.3)}},
        {"toolbarBackgroundColor",
         &ZVTheme::toolbarBackgroundColor,
         {day()->toolbarBackgroundColor(), day()->toolbarBackgroundColor(), day()->toolbarBackgroundColor(),
          day()->toolbarBackgroundColor(), nightWindow()->toolbarBackgroundColor()}},
        {"labelColor", &ZVTheme::labelColor, {desktop(), desktop(), desktop(), desktop(), white(1)}},
        {"secondaryLabelColor",
         &ZVTheme::secondaryLabelColor,
         {white(66.0 / 255), white(66.0 / 255), white(66.0 / 255), white(66.0 / 255), white(0.8)}},
        {"tertiaryLabelColor", &ZVTheme::tertiaryLabelColor, {desktop(), desktop(), desktop(), desktop(), white(0.45)}},
        {"quaternaryLabelColor",
         &ZVTheme::quaternaryLabelColor,
         {desktop(), desktop(), desktop(), desktop(), white(0.2)}},
        // Sunset's divider keeps the base colour, not its own content colour.
        {"paneDividerPrimaryColor",
         &ZVTheme::paneDividerPrimaryColor,
         {base237, base237, base237, base237, nightWindow()->toolbarBackgroundColor()}},
        {"paneDividerSecondaryColor",
         &ZVTheme::paneDividerSecondaryColor,
         {day()->windowBackgroundColor(), day()->windowBackgroundColor(), day()->windowBackgroundColor(),
          day()->windowBackgroundColor(), nightWindow()->windowBackgroundColor()}},
    };
}

ZVTheme* themeAt(int i)
{
    ZVTheme* themes[] = {ZVThemeProvider::red(), ZVThemeProvider::green(), ZVThemeProvider::blue(),
                         ZVThemeProvider::sunset(), ZVThemeProvider::night()};
    return themes[i];
}

TEST(ThemeColours, EveryRoleOfEveryTheme)
{
    const auto table = roleTable();
    ASSERT_EQ(table.size(), 25u);
    for (const RoleRow& row : table) {
        for (int i = 0; i < 5; ++i) {
            const QColor actual = row.read(*themeAt(i));
            const QColor expected = row.expected[i].isValid() ? row.expected[i] : row.read(*ZVThemeProvider::red());
            EXPECT_EQ(actual.rgba(), expected.rgba())
                << row.role << " of theme " << i << ": " << actual.name(QColor::HexArgb).toStdString() << " vs "
                << expected.name(QColor::HexArgb).toStdString();
        }
    }
}

TEST(ThemeColours, DayThemesDrawDarkTextOnLightWhateverTheDesktop)
{
    for (int i = 0; i < 4; ++i) {
        const ZVTheme& theme = *themeAt(i);
        EXPECT_LT(theme.labelColor().lightness(), 60);
        EXPECT_GT(theme.labelColor().alphaF(), 0.5);
        EXPECT_LT(theme.tertiaryLabelColor().alphaF(), theme.labelColor().alphaF());
        EXPECT_LT(theme.quaternaryLabelColor().alphaF(), theme.tertiaryLabelColor().alphaF());
        EXPECT_GT(theme.secondarySelectedBackgroundColor().lightness(), 150);
    }
}

TEST(ThemeColours, IdsWindowThemesAndDarkness)
{
    VQThemeProvider* windows = VQThemeProvider::sharedInstance();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(themeAt(i)->id(), i);
        EXPECT_EQ(themeAt(i)->windowTheme(), i == 4 ? windows->night() : windows->day());
        EXPECT_EQ(themeAt(i)->isDark(), i == 4);
    }
}

TEST(ThemeProvider, ThemesAreMadeOnceAndFoundById)
{
    EXPECT_EQ(ZVThemeProvider::red(), ZVThemeProvider::red());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ZVThemeProvider::themeFor(i), themeAt(i));
    for (qint64 id : {-1LL, 5LL, 7LL, 1LL << 40})
        EXPECT_EQ(ZVThemeProvider::themeFor(id), nullptr) << id;
}

} // namespace
