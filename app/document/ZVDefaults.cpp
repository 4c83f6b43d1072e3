#include "ZVDefaults.h"

#include "support/ZVColorDefaults.h"
#include "annotations/ZVSettingsKeys.h"
#include "foundation/UserDefaults.h"

#include <QColor>

#include <cmath>
#include <limits>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// An integer the way the settings store gives it back: a number, or its text from the settings
// file. Doubles are truncated, as integer readers always have. Anything else is no integer.
std::optional<qint64> integerFromVariant(const QVariant& v)
{
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return v.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::nullopt : std::optional<qint64>(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) < 9.2e18)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The stored value read as an integer, as settings readers always have: a stored value that is
// no number (text, a list) reads as 0, so a Boolean stored as "yes" is false, not the registered
// default. Without a stored value, the registered one; without either, 0.
qint64 integerForKey(const QString& key)
{
    const UserDefaults& defaults = UserDefaults::standard();
    const QVariant value =
        defaults.hasStoredValue(key) ? defaults.value(key) : defaults.registeredDefaults().value(key);
    return integerFromVariant(value).value_or(0);
}

QString loginName(const passwd* entry)
{
    if (entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::fromLocal8Bit(qgetenv("USER"));
}

} // namespace

QString ZVDefaults::fullUserName()
{
    // getpwuid_r: the saving service's threads may ask at the same time.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->pw_gecos) {
        const QString gecos = QString::fromLocal8Bit(found->pw_gecos);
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
    return integerForKey(LaunchWithKey) == 0 ? ZVLaunchWith::none : ZVLaunchWith::lastOpenedWindows;
}

PDFViewScaleMode ZVDefaults::defaultScaleMode()
{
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
    if (stored.typeId() == QMetaType::QString)
        return stored.toString();
    return fullUserName();
}
