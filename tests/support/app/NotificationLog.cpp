#include "NotificationLog.h"

#include <algorithm>

namespace zvtest {

NotificationLog::NotificationLog(const QStringList& names)
{
    for (const QString& name : names)
        NotificationCenter::defaultCenter().addObserver(
            this, [this](const Notification& n) { entries.push_back(n); }, name, nullptr);
}

NotificationLog::~NotificationLog()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

QStringList NotificationLog::names() const
{
    QStringList result;
    for (const Entry& entry : entries)
        result << entry.name;
    return result;
}

int NotificationLog::count(const QString& name) const
{
    return int(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; }));
}

} // namespace zvtest
