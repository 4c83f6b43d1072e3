#include "shell/ZVRateUsService.h"

#include "VQNotificationCenter.h"
#include "desktop/ExternalURL.h"
#include "foundation/UserDefaults.h"
#include "shell/PDFWindowController.h"
#include "shell/ShellNotifications.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

ZVRateUsService& ZVRateUsService::shared()
{
    static ZVRateUsService* service = new ZVRateUsService;
    return *service;
}

ZVRateUsService::ZVRateUsService(QObject* parent)
    : QObject(parent)
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
    , m_openPage([](const QUrl& url) { openExternalURL(url); })
{
}

ZVRateUsService::~ZVRateUsService()
{
    VQNotificationCenter::removeObserver(this);
}

void ZVRateUsService::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 ZVRateUsService::now() const
{
    return m_clock();
}

void ZVRateUsService::setPageOpener(PageOpener opener)
{
    m_openPage = std::move(opener);
}

void ZVRateUsService::start()
{
    if (m_started)
        return;
    m_started = true;
    UserDefaults::standard().registerDefaults({
        {LongRunCountKey, 0},
        {LastAgreeRateUsTimeKey, 0},
        {LastDismissRateUsTimeKey, 0},
        {ReviewPageURLKey, QString()},
    });
    scheduleBannerIfDue();
    scheduleLongRunCount();
    VQNotificationCenter::addObserver(this, &ZVRateUsService::onNewWindowCreated, PDFWindow_DidCreate, nullptr);
}

bool ZVRateUsService::isBannerDue() const
{
    const UserDefaults& defaults = UserDefaults::standard();
    const qint64 count = defaults.integer(LongRunCountKey);
    const qint64 agree = defaults.integer(LastAgreeRateUsTimeKey);
    const qint64 dismiss = defaults.integer(LastDismissRateUsTimeKey);
    const qint64 time = now();
    if (reviewPage().isEmpty())
        return false;
    return count >= kLeastLongRunCount && time - agree > kAgreeQuietSeconds && time - dismiss > kDismissQuietSeconds;
}

bool ZVRateUsService::scheduleBannerIfDue()
{
    if (!isBannerDue())
        return false;
    QTimer::singleShot(kBannerDelay, this, &ZVRateUsService::showBanners);
    return true;
}

void ZVRateUsService::scheduleLongRunCount()
{
    QTimer::singleShot(kLongRunDelay, this, &ZVRateUsService::recordLongRun);
}

void ZVRateUsService::recordLongRun()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(LongRunCountKey, qMax<qint64>(0, defaults.integer(LongRunCountKey)) + 1);
}

QWidget* ZVRateUsService::makeBanner()
{
    return new ZVRateUsInfoBanner(this);
}

void ZVRateUsService::showBanners()
{
    m_isHidden = false;
    for (PDFWindowController* controller : PDFWindowController::all())
        if (controller->infoBannerContainer())
            controller->showInfoBanner(makeBanner());
}

void ZVRateUsService::onNewWindowCreated(const Notification& notification)
{
    if (m_isHidden)
        return;
    auto* controller = qobject_cast<PDFWindowController*>(notification.object);
    if (controller && controller->infoBannerContainer())
        controller->showInfoBanner(makeBanner());
}

void ZVRateUsService::hideAllBanners()
{
    m_isHidden = true;
    for (PDFWindowController* controller : PDFWindowController::all())
        controller->hideInfoBanner();
}

void ZVRateUsService::rateNow()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(LastAgreeRateUsTimeKey, now());
    hideAllBanners();
    const QUrl page = reviewPage();
    if (!page.isEmpty() && m_openPage)
        m_openPage(page);
}

QUrl ZVRateUsService::reviewPage()
{
    const QVariant address = UserDefaults::standard().value(ReviewPageURLKey);
    if (address.typeId() != QMetaType::QString || address.toString().trimmed().isEmpty())
        return {};
    const QUrl page(address.toString().trimmed(), QUrl::StrictMode);
    return page.isValid() && ExternalURL::isOpenable(page) ? page : QUrl();
}

void ZVRateUsService::hideBanners()
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(LongRunCountKey, 0);
    defaults.setValue(LastDismissRateUsTimeKey, now());
    hideAllBanners();
}

ZVRateUsInfoBanner::ZVRateUsInfoBanner(ZVRateUsService* service, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("rateUsBanner"));
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 8, 4);
    auto* text = new QLabel(tr("Enjoying Zelvado? A short review helps others find it."), this);
    QPalette white = text->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    text->setPalette(white);
    row->addWidget(text, 1);
    auto* rate = new QPushButton(tr("Rate Now"), this);
    rate->setObjectName(QStringLiteral("rateNowButton"));
    rate->setAccessibleName(tr("Rate Now"));
    row->addWidget(rate);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setText(QStringLiteral("✕"));
    close->setAccessibleName(tr("Close"));
    close->setToolTip(tr("Not now"));
    close->setAutoRaise(true);
    close->setPalette(white);
    row->addWidget(close);
    connect(rate, &QPushButton::clicked, this, &ZVRateUsInfoBanner::onRateNowButtonClicked);
    connect(close, &QToolButton::clicked, this, &ZVRateUsInfoBanner::onCloseButtonClicked);
}

void ZVRateUsInfoBanner::onCloseButtonClicked()
{
    if (m_service)
        m_service->hideBanners();
}

void ZVRateUsInfoBanner::onRateNowButtonClicked()
{
    if (m_service)
        m_service->rateNow();
}

void ZVRateUsInfoBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
}
