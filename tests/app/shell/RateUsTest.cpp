/*
 * Drives the rating banner's service with a settable clock and a page opener that only records, so
 * no real time passes and no browser opens. The tests write the run count and the two answer times
 * straight into the user defaults, then ask whether a banner is due, show it in real windows, or
 * click its buttons. What the service wrote back is read from the same defaults, and the banner's
 * state from the height and visibility of each window's container.
 */
#include "ShellTestSupport.h"

#include "foundation/UserDefaults.h"
#include "shell/PDFWindowController.h"
#include "shell/ZVRateUsService.h"

#include <QAbstractButton>
#include <QTest>

#include <limits>

using namespace shelltest;

namespace {

constexpr qint64 kNow = 1800000000; // a fixed "now", seconds since 1970

class RateUsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The clock reads the member at each call, so a test moves time by assigning to now.
        rateUs.setClock([this] { return now; });
        rateUs.setPageOpener([this](const QUrl& url) { openedPages << url; });
    }

    // Sets all three values at once, so that nothing from an earlier case in a loop affects the
    // next one. A time of 0 stands for never answered.
    static void store(qint64 count, qint64 agree, qint64 dismiss)
    {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setValue(ZVRateUsService::LongRunCountKey, count);
        defaults.setValue(ZVRateUsService::LastAgreeRateUsTimeKey, agree);
        defaults.setValue(ZVRateUsService::LastDismissRateUsTimeKey, dismiss);
    }

    static qint64 stored(const QString& key) { return UserDefaults::standard().integer(key); }

    // The height is checked as well as the child, because an answered banner leaves its container
    // in place with height 0.
    static bool showsBanner(PDFWindowController* window)
    {
        QWidget* container = window->infoBannerContainer();
        return container && container->height() == PDFWindowController::kInfoBannerHeight
               && container->findChild<ZVRateUsInfoBanner*>();
    }

    ZVRateUsService rateUs;
    qint64 now = kNow;
    QList<QUrl> openedPages;
};

TEST_F(RateUsTest, TheBannerIsDueOnlyAfterFiveLongRunsAndQuietPeriods)
{
    rateUs.start();
    UserDefaults::standard().setValue(ZVRateUsService::ReviewPageURLKey, QStringLiteral("https://example.org/review"));
    struct Case {
        const char* name;
        qint64 count;
        qint64 agreeAgo;   // seconds before now; kNever: never (0 stored)
        qint64 dismissAgo; // the same
        bool due;
    };
    // Never needs a value that no case uses as a real distance. A negative number would not do in
    // general, since the clock case uses -100 for a close that lies 100 seconds in the future.
    constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    // The cases sit on both sides of each limit: ten days are 864000 seconds and 180 days are
    // 15552000. Exactly at the limit the banner is still not due; one second more makes it due.
    const std::vector<Case> cases = {
        {"first launch", 0, kNever, kNever, false},
        {"four long runs", 4, kNever, kNever, false},
        {"five long runs, never answered", 5, kNever, kNever, true},
        {"closed exactly ten days ago", 5, kNever, 864000, false},
        {"closed ten days and a second ago", 5, kNever, 864001, true},
        {"agreed exactly 180 days ago", 5, 15552000, kNever, false},
        {"agreed 180 days and a second ago", 5, 15552001, kNever, true},
        {"agreed yesterday", 9, 86400, kNever, false},
        {"both long ago", 12, 20000000, 1000000, true},
        {"a clock set back before the last close", 5, kNever, -100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Distances become absolute times: 864001 is stored as 1799135999, and -100 as 1800000100.
        // The test for kNever must come before the subtraction, which would overflow with the
        // smallest qint64.
        store(c.count, c.agreeAgo == kNever ? 0 : now - c.agreeAgo, c.dismissAgo == kNever ? 0 : now - c.dismissAgo);
        EXPECT_EQ(rateUs.isBannerDue(), c.due);
        EXPECT_EQ(rateUs.scheduleBannerIfDue(), c.due);
    }
}

TEST_F(RateUsTest, WithoutAReviewPageTheBannerIsNeverDue)
{
    // "Rate Now" would open nothing, so the banner would only ask in vain.
    rateUs.start();
    // Twelve runs and no earlier answer meet the other conditions, so the review page alone
    // decides.
    store(12, 0, 0);
    for (const QVariant& address :
         {QVariant(), QVariant(QString()), QVariant(QString("file:///etc/passwd")),
          QVariant(QString("not a url at all %%")), QVariant(QString("https://example.org/r"))}) {
        SCOPED_TRACE(address.toString().toStdString());
        // An invalid QVariant stands for no stored value, so the key is removed and the lookup
        // falls back to the registered default.
        if (address.isValid())
            UserDefaults::standard().setValue(ZVRateUsService::ReviewPageURLKey, address);
        else
            UserDefaults::standard().removeValue(ZVRateUsService::ReviewPageURLKey);
        // True for the last address only; the invalid and the empty ones both give an empty string
        // here.
        const bool web = address.toString().startsWith(QLatin1String("https:"));
        EXPECT_EQ(rateUs.isBannerDue(), web);
        EXPECT_EQ(rateUs.scheduleBannerIfDue(), web);
    }
}

TEST_F(RateUsTest, StartRegistersTheCountersAndAnEmptyReviewPage)
{
    UserDefaults& defaults = UserDefaults::standard();
    rateUs.start();
    // Looks at the registered defaults and not at stored values, so it shows what a user without
    // any settings gets.
    for (const QString& key : {ZVRateUsService::LongRunCountKey, ZVRateUsService::LastAgreeRateUsTimeKey,
                               ZVRateUsService::LastDismissRateUsTimeKey})
        EXPECT_EQ(defaults.registeredDefaults().value(key), QVariant(0)) << qPrintable(key);
    EXPECT_EQ(defaults.registeredDefaults().value(ZVRateUsService::ReviewPageURLKey), QVariant(QString()));
    EXPECT_TRUE(rateUs.isHidden());
}

TEST_F(RateUsTest, BannersShowInEveryWindowAndInNewOnesUntilAnswered)
{
    rateUs.start();
    PDFWindowController* first = newWindow();
    PDFWindowController* second = newWindow();
    // Gives the new windows' pending events a chance to run, so the check below shows that
    // starting the service alone brings up no banner.
    drainEvents();
    EXPECT_FALSE(showsBanner(first));

    rateUs.showBanners();
    EXPECT_FALSE(rateUs.isHidden());
    EXPECT_TRUE(showsBanner(first));
    EXPECT_TRUE(showsBanner(second));
    // A window made while showing gets its banner once it announces itself.
    PDFWindowController* later = newWindow();
    drainEvents();
    EXPECT_TRUE(showsBanner(later));

    // "Not now": the count starts again, the time is kept, every banner closes.
    store(7, 0, 0);
    // The count was just set to 7, so finding 0 after the click proves a reset and not merely an
    // untouched default.
    auto* banner = first->infoBannerContainer()->findChild<ZVRateUsInfoBanner*>();
    ASSERT_TRUE(banner);
    auto* close = banner->findChild<QAbstractButton*>("closeButton");
    ASSERT_TRUE(close);
    EXPECT_FALSE(close->accessibleName().isEmpty());
    // One click in the first window must close the banners of all three.
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(rateUs.isHidden());
    EXPECT_EQ(stored(ZVRateUsService::LongRunCountKey), 0);
    EXPECT_EQ(stored(ZVRateUsService::LastDismissRateUsTimeKey), kNow);
    for (PDFWindowController* window : {first, second, later}) {
        EXPECT_EQ(window->infoBannerContainer()->height(), 0);
        // Hidden, not only flattened: its buttons are gone for screen readers too.
        EXPECT_TRUE(window->infoBannerContainer()->isHidden());
        for (QAbstractButton* button : window->infoBannerContainer()->findChildren<QAbstractButton*>())
            EXPECT_FALSE(button->isVisible()) << qPrintable(button->objectName());
    }
    // The answer also has to stop the service from adding banners to windows made later.
    PDFWindowController* afterAnswer = newWindow();
    drainEvents();
    EXPECT_FALSE(showsBanner(afterAnswer));
}

TEST_F(RateUsTest, RateNowRecordsTheTimeAndOpensOnlyAWebReviewPage)
{
    rateUs.start();
    struct Case {
        QVariant address; // invalid: none stored
        bool opens;
    };
    // Only the https address may reach the page opener. The rest cover a missing value, blanks,
    // other schemes, text that is no address and a value of the wrong type.
    const std::vector<Case> cases = {
        {QVariant(), false},
        {QString("   "), false},
        {QString("https://example.org/zelvado/review"), true},
        {QString("file:///etc/passwd"), false},
        {QString("javascript:alert(1)"), false},
        {QString("not a url at all %%"), false},
        {QVariantList{"https://example.org"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toString().toStdString());
        openedPages.clear();
        if (c.address.isValid())
            UserDefaults::standard().setValue(ZVRateUsService::ReviewPageURLKey, c.address);
        else
            UserDefaults::standard().removeValue(ZVRateUsService::ReviewPageURLKey);
        store(6, 0, 0);
        // Each case gets its own time, from kNow + 10 in the first to kNow + 70 in the seventh, so
        // the stamp must come from the clock at the moment of the click.
        now += 10;
        PDFWindowController* window = newWindow();
        rateUs.showBanners();
        auto* rate = window->infoBannerContainer()->findChild<QAbstractButton*>("rateNowButton");
        ASSERT_TRUE(rate);
        QTest::mouseClick(rate, Qt::LeftButton);
        // The answer is recorded and the banner closes whether or not a page can be opened; only
        // the last check depends on the address.
        EXPECT_EQ(stored(ZVRateUsService::LastAgreeRateUsTimeKey), now);
        EXPECT_EQ(stored(ZVRateUsService::LongRunCountKey), 6) << "rating keeps the count";
        EXPECT_TRUE(rateUs.isHidden());
        EXPECT_EQ(window->infoBannerContainer()->height(), 0);
        EXPECT_EQ(openedPages.size(), c.opens ? 1 : 0);
    }
}

TEST_F(RateUsTest, TheHalfHourTickAddsOneToTheCountStoredWhenItFires)
{
    struct Case {
        const char* name;
        QVariant before;
        bool closedMeanwhile;
        qint64 after;
    };
    // The count is read again when the run is recorded. With 4 stored the result is 5, but closing
    // the banner first sets it to 0, so the result is 1. Text that is no number counts as 0 and
    // also gives 1.
    const std::vector<Case> cases = {
        {"nothing stored", QVariant(), false, 1},
        {"four runs", 4, false, 5},
        {"closed during the run", 4, true, 1},
        {"malformed count", QString("many"), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before.isValid())
            UserDefaults::standard().setValue(ZVRateUsService::LongRunCountKey, c.before);
        else
            UserDefaults::standard().removeValue(ZVRateUsService::LongRunCountKey);
        // Stands for the user closing the banner between the start of the run and the tick.
        if (c.closedMeanwhile)
            rateUs.hideBanners();
        // Called directly, so the test does not wait half an hour for the timer.
        rateUs.recordLongRun();
        EXPECT_EQ(stored(ZVRateUsService::LongRunCountKey), c.after);
    }
}

} // namespace
