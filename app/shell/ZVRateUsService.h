#pragma once

#include <QString>

// The prompt that asks a long-time user for a review. For now it only registers the counters
// it keeps in the user defaults; the banner itself comes later.
class ZVRateUsService {
public:
    static ZVRateUsService& shared();

    static inline const QString LongRunCountKey = QStringLiteral("LongRunCount");
    static inline const QString LastAgreeRateUsTimeKey = QStringLiteral("LastAgreeRateUsTime");
    static inline const QString LastDismissRateUsTimeKey = QStringLiteral("LastDismissRateUsTime");

    void start();
    bool isHidden() const { return m_isHidden; }

private:
    ZVRateUsService() = default;
    bool m_isHidden = true;
};
