#include "shell/CrashReportService.h"

#include "desktop/CrashReports.h"
#include "foundation/MainQueue.h"
#include "foundation/UserDefaults.h"

#include <QRegularExpression>

#include <utility>

CrashReportService& CrashReportService::shared()
{
    static CrashReportService service;
    return service;
}

QString CrashReportService::appIdentifier()
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    const QVariant stored = UserDefaults::standard().value(kAppIdentifierKey);
    if (stored.typeId() == QMetaType::QString && form.match(stored.toString()).hasMatch())
        return stored.toString();
    return kAppIdentifier;
}

void CrashReportService::start()
{
    if (m_started)
        return;
    m_started = true;
    UserDefaults::standard().registerDefaults({{kAppIdentifierKey, kAppIdentifier}});
    CrashReports::shared().start(appIdentifier());
    trackEvent(QStringLiteral("Start"));

    static const std::pair<int, const char*> stays[] = {
        {60, "Stay01"}, {300, "Stay05"}, {900, "Stay15"}, {1800, "Stay30"}, {3600, "Stay60"},
    };
    for (const auto& [seconds, name] : stays) {
        const QString event = QString::fromLatin1(name);
        MainQueue::after(MainQueue::seconds(seconds), [this, event] { trackEvent(event); });
    }
}

void CrashReportService::trackEvent(const QString& name)
{
    CrashReports::shared().recordEvent(name);
}
