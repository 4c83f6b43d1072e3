#pragma once

#include "foundation/NotificationCenter.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace zvtest {

// Every notification posted under the given names, by anyone, in the order posted (through
// NotificationCenter or VQNotificationCenter, which posts through it).
class NotificationLog : public QObject {
public:
    explicit NotificationLog(const QStringList& names);
    ~NotificationLog() override;

    using Entry = Notification;
    std::vector<Entry> entries;

    QStringList names() const;
    int count(const QString& name) const;
    void clear() { entries.clear(); }
};

} // namespace zvtest
