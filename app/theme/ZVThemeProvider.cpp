#include "theme/ZVThemeProvider.h"

#include "theme/CalibratedColour.h"

#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "tabwin/VQThemeProvider.h"

#include <QCoreApplication>
#include <QHash>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

std::recursive_mutex& themesMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

QHash<qint64, ZVTheme*>& registry()
{
    static QHash<qint64, ZVTheme*> themes;
    return themes;
}

std::atomic<ZVTheme*> currentTheme{nullptr};
// The theme a first read is switching to, answered to anyone who asks while that switch
// announces itself (before there is a current theme to answer).
ZVTheme* pendingFirstTheme = nullptr;

ZVTheme* rememberedTheme()
{
    if (UserDefaults::standard().integerValue(QString::fromLatin1(ZVRememberCurrentThemeKey)) != 1)
        return ZVThemeProvider::blue();
    const std::optional<qint64> id = UserDefaults::standard().integerValue(QString::fromLatin1(ZVCurrentThemeKey));
    ZVTheme* theme = id ? ZVThemeProvider::themeFor(*id) : nullptr;
    return theme ? theme : ZVThemeProvider::blue();
}

void postThemeNotification(const char* name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr);
}

void switchTo(ZVTheme* theme)
{
    postThemeNotification(Global_ThemeWillChange);
    currentTheme.store(theme, std::memory_order_release);
    UserDefaults::standard().setValue(QString::fromLatin1(ZVCurrentThemeKey), theme->id());
    VQThemeProvider::sharedInstance()->setCurrent(theme->windowTheme());
    postThemeNotification(Global_ThemeDidChange);
}

void chooseFirstTheme()
{
    if (currentTheme.load(std::memory_order_acquire) || pendingFirstTheme)
        return;
    pendingFirstTheme = rememberedTheme();
    switchTo(pendingFirstTheme);
    pendingFirstTheme = nullptr;
}

// Runs `work` on the main thread and waits for it.
template <class Work>
void onMainThread(Work work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || MainQueue::isMainThread())
        work();
    else
        QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

ZVTheme* makeTheme(ZVTheme*& slot, int id, bool night, void (*adjust)(ZVTheme&))
{
    std::lock_guard lock(themesMutex());
    if (!slot) {
        VQThemeProvider* windows = VQThemeProvider::sharedInstance();
        auto* theme = new ZVTheme(id, night ? windows->night() : windows->day()); // lives for the run
        adjust(*theme);
        slot = theme;
    }
    return slot;
}

ZVTheme* redTheme = nullptr;
ZVTheme* greenTheme = nullptr;
ZVTheme* blueTheme = nullptr;
ZVTheme* sunsetTheme = nullptr;
ZVTheme* nightTheme = nullptr;

} // namespace

ZVTheme* ZVThemeProvider::current()
{
    if (ZVTheme* theme = currentTheme.load(std::memory_order_acquire))
        return theme;
    onMainThread([] {
        if (!pendingFirstTheme)
            chooseFirstTheme();
    });
    if (ZVTheme* theme = currentTheme.load(std::memory_order_acquire))
        return theme;
    return pendingFirstTheme;
}

void ZVThemeProvider::setCurrent(ZVTheme* theme)
{
    if (!theme)
        return;
    onMainThread([theme] { switchTo(theme); });
}

void ZVThemeProvider::registerTheme(ZVTheme* theme)
{
    std::lock_guard lock(themesMutex());
    registry().insert(theme->id(), theme);
}

ZVTheme* ZVThemeProvider::themeFor(qint64 id)
{
    red();
    green();
    blue();
    sunset();
    night();
    std::lock_guard lock(themesMutex());
    return registry().value(id, nullptr);
}

ZVTheme* ZVThemeProvider::red()
{
    return makeTheme(redTheme, 0, false, [](ZVTheme& t) {
        t.setPrimaryColor(calibratedRGB(255, 68, 60));
        t.setSecondaryColor(calibratedRGB(183, 20, 31));
        t.setSelectedBackgroundColor(t.primaryColor());
        t.setSelectedBackgroundTintColor(t.secondaryColor());
    });
}

ZVTheme* ZVThemeProvider::green()
{
    return makeTheme(greenTheme, 1, false, [](ZVTheme& t) {
        t.setPrimaryColor(calibratedRGB(64, 163, 63));
        t.setSecondaryColor(calibratedRGB(17, 111, 26));
        t.setSelectedBackgroundColor(t.primaryColor());
        t.setSelectedBackgroundTintColor(t.secondaryColor());
    });
}

ZVTheme* ZVThemeProvider::blue()
{
    return makeTheme(blueTheme, 2, false, [](ZVTheme& t) { t.setSelectedBackgroundTintColor(t.secondaryColor()); });
}

ZVTheme* ZVThemeProvider::sunset()
{
    return makeTheme(sunsetTheme, 3, false, [](ZVTheme& t) {
        t.setPrimaryColor(calibratedRGB(249, 180, 35));
        t.setSecondaryColor(calibratedRGB(182, 126, 6));
        t.setContentViewBackgroundColor(calibratedRGB(230, 222, 207));
        t.setTableViewBackgroundColor(t.contentViewBackgroundColor());
        t.setTableRowViewBackgroundColor(t.tableViewBackgroundColor());
        t.setTableViewGroupBackgroundColor(calibratedRGB(242, 236, 212));
        t.setSelectedBackgroundColor(t.secondaryColor());
        t.setSelectedBackgroundTintColor(t.primaryColor());
        t.setPageBackgroundColor(calibratedRGB(237, 232, 205));
    });
}

ZVTheme* ZVThemeProvider::night()
{
    return makeTheme(nightTheme, 4, true, [](ZVTheme& t) {
        const VQTheme* window = t.windowTheme();
        t.setIsDark(true);
        t.setPrimaryButtonBackgroundColor(calibratedWhite(0.3));
        t.setSecondaryButtonBackgroundColor(calibratedWhite(0.4));
        t.setPageBackgroundColor(calibratedWhite(0.13));
        t.setSecondaryBorderColor(calibratedWhite(0.2));
        t.setSecondaryColor(calibratedWhite(0.46));
        t.setLabelColor(calibratedWhite(1.0));
        t.setSecondaryLabelColor(calibratedWhite(0.8));
        t.setTertiaryLabelColor(calibratedWhite(0.45));
        t.setQuaternaryLabelColor(calibratedWhite(0.2));
        t.setSelectedBackgroundColor(window->windowBackgroundColor());
        t.setSecondarySelectedBackgroundColor(calibratedWhite(0.4));
        t.setSelectedBackgroundTintColor(t.secondaryColor());
        t.setSelectedTextColor(calibratedWhite(1.0));
        t.setSecondarySelectedTextColor(calibratedWhite(0.6));
        t.setTextFieldBackgroundColor(calibratedRGB(78, 78, 78));
        t.setTableViewBackgroundColor(window->toolbarBackgroundColor());
        t.setTableRowViewBackgroundColor(t.tableViewBackgroundColor());
        t.setTableViewGroupBackgroundColor(calibratedWhite(0.3));
        t.setDisabledControlColor(calibratedWhite(0.4));
        t.setPaneDividerPrimaryColor(t.tableViewBackgroundColor());
        t.setPaneDividerSecondaryColor(window->windowBackgroundColor());
        t.setContentViewBackgroundColor(window->toolbarBackgroundColor());
    });
}
