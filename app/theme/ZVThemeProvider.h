#pragma once

#include "theme/ZVTheme.h"

inline constexpr char Global_ThemeWillChange[] = "Global_ThemeWillChange";
inline constexpr char Global_ThemeDidChange[] = "Global_ThemeDidChange";

// The settings the theme is remembered under (ZVDefaults registers their starting values).
inline constexpr char ZVRememberCurrentThemeKey[] = "RememberCurrentTheme";
inline constexpr char ZVCurrentThemeKey[] = "CurrentTheme";

// The five themes and the current one. Every member is static.
//
// The current theme is chosen on its first read: the remembered one ("CurrentTheme") when
// "RememberCurrentTheme" is 1, blue otherwise or when the remembered value is not a theme.
// Each switch — the first read included — runs on the main thread and, in this order, posts
// "Global_ThemeWillChange", makes the theme current, stores its id in "CurrentTheme", gives the
// windows its window theme and posts "Global_ThemeDidChange". Switching to the current theme
// does all of it again.
class ZVThemeProvider {
public:
    static ZVTheme* current();
    // Null is ignored.
    static void setCurrent(ZVTheme* theme);

    static ZVTheme* red();
    static ZVTheme* green();
    static ZVTheme* blue();
    static ZVTheme* sunset();
    static ZVTheme* night();

    // The theme registered under `id` (0 red, 1 green, 2 blue, 3 sunset, 4 night), else null.
    static ZVTheme* themeFor(qint64 id);

private:
    friend class ZVTheme;
    static void registerTheme(ZVTheme* theme);
};
