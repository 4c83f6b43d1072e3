#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

struct Notification;

// The prompt that asks a long-time user for a review: a banner across every document window,
// shown 120 s after a launch when the program has had at least five runs of half an hour, the
// user last agreed more than 180 days ago and last closed the banner more than 10 days ago. The
// decision is taken once, at start. The counters live in the user defaults; the review page is
// a setting, empty unless set, and then "rate now" only records the answer.
//
// The half-hour tick adds one to the count stored when it fires, so closing the banner earlier
// in the run (which sets the count to 0) is not undone by a count read at start.
class ZVRateUsService : public QObject {
    Q_OBJECT
public:
    static ZVRateUsService& shared();
    // Tests make their own, with their own clock and page opener.
    explicit ZVRateUsService(QObject* parent = nullptr);
    ~ZVRateUsService() override;

    static constexpr char LongRunCountKey[] = "LongRunCount";
    static constexpr char LastAgreeRateUsTimeKey[] = "LastAgreeRateUsTime";
    static constexpr char LastDismissRateUsTimeKey[] = "LastDismissRateUsTime";
    // The address the rate-now button opens (web addresses only); empty by default.
    static constexpr char ReviewPageURLKey[] = "RateUsReviewPageURL";

    static constexpr qint64 kLeastLongRunCount = 5;
    static constexpr qint64 kAgreeQuietSeconds = 15552000; // 180 days
    static constexpr qint64 kDismissQuietSeconds = 864000; // 10 days
    static constexpr int kBannerDelay = 120 * 1000;        // ms after start
    static constexpr int kLongRunDelay = 1800 * 1000;      // ms after start

    // Seconds since 1970, whole.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    qint64 now() const;
    using PageOpener = std::function<void(const QUrl&)>;
    void setPageOpener(PageOpener opener);

    // Registers the counters, decides on the banner, plans the half-hour tick and follows new
    // windows. Once per run.
    void start();
    bool isHidden() const { return m_isHidden; }

    // Whether the counters call for the banner at this moment and there is a review page to
    // send the user to: a banner whose "Rate Now" opens nothing only nags.
    bool isBannerDue() const;
    // The review page to open: the setting when it holds a web address, else empty.
    static QUrl reviewPage();
    // Plans the banners 120 s from now when they are due; true when it did.
    bool scheduleBannerIfDue();
    void scheduleLongRunCount();
    // The half-hour tick: one more long run.
    void recordLongRun();

    void showBanners();
    void hideAllBanners();
    // The user's yes: the time is recorded, the banners go and the review page opens.
    void rateNow();
    // The user's "not now": the count starts again and the time is recorded.
    void hideBanners();

    // A fresh banner whose buttons answer to this service.
    QWidget* makeBanner();

private:
    void onNewWindowCreated(const Notification& notification);

    bool m_isHidden = true;
    bool m_started = false;
    Clock m_clock;
    PageOpener m_openPage;
};

// The rate-us banner: a blue strip with the question, "Rate Now" and a close button.
class ZVRateUsInfoBanner : public QWidget {
    Q_OBJECT
public:
    explicit ZVRateUsInfoBanner(ZVRateUsService* service, QWidget* parent = nullptr);

    static QColor fillColor() { return QColor(48, 132, 251); }

    void onCloseButtonClicked();
    void onRateNowButtonClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<ZVRateUsService> m_service;
};
