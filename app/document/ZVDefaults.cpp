/*
 * Supplies the table of default settings and reads single settings back as typed values.
 * Registration hands the table to the shared UserDefaults, and the readers ask that same store on
 * each call, keeping no copy of their own. Numeric and Boolean settings pass through one integer
 * reader, after which each reader decides what an unexpected number means. The user's name is
 * checked by type instead, with the system's account data as its fallback.
 */
#include "ZVDefaults.h"

#include "support/ZVColorDefaults.h"
#include "annotations/ZVSettingsKeys.h"
#include "foundation/UserDefaults.h"

#include <QColor>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The stored value read as an integer by the settings' one rule: a stored value that is no
// integer (text, a list, a fraction) reads as 0, so a Boolean stored as "yes" is false, not the
// registered default. Without a stored value, the registered one; without either, 0.
qint64 integerForKey(const QString& key)
{
    return UserDefaults::standard().integer(key);
}

QString loginName(const passwd* entry)
{
    // A null entry is allowed: a failed lookup or an empty login name falls back to the USER
    // variable, and the result is empty if that is unset too.
    if (entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

} // namespace

QString ZVDefaults::fullUserName()
{
    // getpwuid_r: the saving service's threads may ask at the same time.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system states no size, which must not reach the size_t
    // conversion below.
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry{};
    passwd* found = nullptr;
    // The strings in the entry point into the buffer, so each enlargement needs a fresh lookup,
    // and the buffer must live until the names are copied. From 16384 bytes, six doublings reach
    // the limit of 1048576, which is still tried once.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_gecos) {
        const QString gecos = QString::fromLocal8Bit(found->pw_gecos);
        // "Reader,Room 4" gives "Reader"; a field such as ",Room 4" gives an empty name and leads
        // to the login name.
        const QString name = gecos.section(u',', 0, 0).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return loginName(found);
}

QVariantMap ZVDefaults::defaultValues()
{
    using YExtensions::colorSettingValue;
    const QVariant yellow = colorSettingValue(QColor::fromRgbF(1, 1, 0, 1));
    // Components run from 0 to 1, so this red is 255, 68, 60 in 8-bit terms.
    const QVariant red = colorSettingValue(QColor::fromRgbF(1, 68 / 255.0, 60 / 255.0, 1));
    const QVariant clear = colorSettingValue(YExtensions::clearColor());
    return {
        {ZVUserNameKey, fullUserName()},
        {LaunchWithKey, int(ZVLaunchWith::lastOpenedWindows)},
        {SavingPromptKey, 0},
        {DisableHistoryKey, 0},
        {DefaultScaleModeKey, int(PDFViewScaleMode::none)},
        {RememberCurrentThemeKey, 1},
        {CurrentThemeKey, 2},
        {RememberLastPositionKey, 1},
        {AlwaysShowSidebarKey, 0},
        {ZVAnnHighlightColorKey, yellow},
        {ZVAnnUnderlineColorKey, red},
        {ZVAnnStrikeOutColorKey, red},
        {ZVAnnFreeTextFontNameKey, QStringLiteral("Helvetica")},
        {ZVAnnFreeTextFontSizeKey, 12},
        {ZVAnnFreeTextColorKey, red},
        {ZVAnnFreeTextBackgroundColorKey, clear},
        {ZVAnnTextIconTypeKey, 0},
        {ZVAnnInkColorKey, red},
        {ZVAnnInkLineWidthKey, 3},
        {ZVAnnLineColorKey, red},
        {ZVAnnLineLineWidthKey, 3},
        {ZVAnnLineLineTypeKey, 0},
        {ZVAnnLineArrowTypeKey, 2},
        {ZVAnnCircleColorKey, red},
        {ZVAnnCircleInteriorColorKey, clear},
        {ZVAnnCircleLineWidthKey, 3},
        {ZVAnnCircleLineTypeKey, 0},
        {ZVAnnSquareColorKey, red},
        {ZVAnnSquareInteriorColorKey, clear},
        {ZVAnnSquareLineWidthKey, 3},
        {ZVAnnSquareLineTypeKey, 0},
    };
}

void ZVDefaults::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaultValues());
}

ZVLaunchWith ZVDefaults::launchWith()
{
    // A stored 7 still reopens the last windows, but stored text reads as 0 and so gives none.
    return integerForKey(LaunchWithKey) == 0 ? ZVLaunchWith::none : ZVLaunchWith::lastOpenedWindows;
}

PDFViewScaleMode ZVDefaults::defaultScaleMode()
{
    // Mapped case by case, not cast, so that a stored 5 cannot become an enum value that does not
    // exist.
    switch (integerForKey(DefaultScaleModeKey)) {
    case 1:
        return PDFViewScaleMode::fitWidth;
    case 2:
        return PDFViewScaleMode::fitPage;
    default:
        return PDFViewScaleMode::none;
    }
}

bool ZVDefaults::boolForKey(const QString& key)
{
    // Stricter than the usual nonzero test: a stored 2 or -1 is false.
    return integerForKey(key) == 1;
}

bool ZVDefaults::savingPrompt()
{
    return boolForKey(SavingPromptKey);
}
bool ZVDefaults::disableHistory()
{
    return boolForKey(DisableHistoryKey);
}
bool ZVDefaults::rememberCurrentTheme()
{
    // Registered as 1, so this is on until something other than 1 is stored.
    return boolForKey(RememberCurrentThemeKey);
}
bool ZVDefaults::rememberLastPosition()
{
    return boolForKey(RememberLastPositionKey);
}
bool ZVDefaults::alwaysShowSidebar()
{
    return boolForKey(AlwaysShowSidebarKey);
}

QString ZVDefaults::userName()
{
    const QVariant stored = UserDefaults::standard().value(ZVUserNameKey);
    // The type is tested, not converted, so a stored number never becomes an author name.
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return fullUserName();
}
