#pragma once

#include <QString>

// The program's use of the crash and usage log, kept on this machine only (nothing is sent
// anywhere): starts it once and records how long the run has lasted ("Start", then "Stay01", "Stay05", "Stay15", "Stay30" and "Stay60" after 1, 5, 15,
// 30 and 60 minutes).
class CrashReportService {
public:
    static CrashReportService& shared();

    // The identifier this program's log lines carry: the setting under kAppIdentifierKey when it
    // is 32 lower-case hexadecimal digits, else kAppIdentifier.
    static inline const QString kAppIdentifier = QStringLiteral("5d0c3e8a91f24b67a8e1c0f93b6d2a47");
    static constexpr char kAppIdentifierKey[] = "CrashReportAppIdentifier";
    static QString appIdentifier();

    void start();
    bool isStarted() const { return m_started; }
    void trackEvent(const QString& name);

private:
    CrashReportService() = default;
    bool m_started = false;
};
