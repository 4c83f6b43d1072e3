#pragma once

#include "document/PDFViewScaleMode.h"
#include "theme/ZVThemeProvider.h"

#include <QString>
#include <QVariantMap>

// What to open at launch, stored as this integer under "LaunchWith".
enum class ZVLaunchWith : int {
    none = 0,              // a new window
    lastOpenedWindows = 1, // the windows open when the program last quit
};

// The two values of "SavingPrompt", which is read as a Boolean.
enum class ZVSavingPrompt : int {
    none = 0,
    prompt = 1, // ask before closing every changed document, not only untitled ones
};

// The program's settings: their names, the defaults registered at every launch, and readers that
// apply the settings' rules. Booleans are stored as integers and only 1 counts as true; colours
// are stored as described in ZVColorDefaults.h. A stored value that is no number (text where a
// number belongs, a list, ...) reads as 0, as a missing integer does; the registered default
// counts only while nothing is stored.
class ZVDefaults {
public:
    ZVDefaults() = delete;

    static constexpr char LaunchWithKey[] = "LaunchWith";
    static constexpr char SavingPromptKey[] = "SavingPrompt";
    static constexpr char DisableHistoryKey[] = "DisableHistory";
    static constexpr char DefaultScaleModeKey[] = "DefaultScaleMode";
    static constexpr char LastOpenedWindowsKey[] = "LastOpenedWindows"; // written by the shell; no default
    static constexpr auto& RememberCurrentThemeKey = ZVRememberCurrentThemeKey;
    static constexpr auto& CurrentThemeKey = ZVCurrentThemeKey;
    static constexpr char RememberLastPositionKey[] = "RememberLastPosition";
    static constexpr char AlwaysShowSidebarKey[] = "AlwaysShowSidebar";

    // Registers every default with UserDefaults::standard(). Run once at launch, before the first
    // window; it never touches values the user has stored.
    static void registerDefaults();
    // The table registerDefaults() registers.
    static QVariantMap defaultValues();

    // 0 and 1 as stored; anything else gives lastOpenedWindows.
    static ZVLaunchWith launchWith();
    // 0, 1 and 2 as stored; anything else gives none.
    static PDFViewScaleMode defaultScaleMode();

    static bool savingPrompt();
    static bool disableHistory();
    static bool rememberCurrentTheme();
    static bool rememberLastPosition();
    static bool alwaysShowSidebar();

    // The stored author name (an empty one included); the user's full name when none is stored.
    static QString userName();
    // The user's full name from the password database (the GECOS field up to its first comma),
    // or the login name when that is empty.
    static QString fullUserName();

    static void migrateDefaultsFromOlderVersion() {}

    // Reads `key` by the Boolean rule: true only for the integer 1.
    static bool boolForKey(const QString& key);
};
