#include "VQNotificationCenter.h"

#include <QPointer>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Entry {
    QString name;
    QPointer<QObject> object;
    // Keeps the default centre's registration alive; dropping it ends exactly that registration
    // and no other registration of the same observer.
    NotificationCenter::Token token;

    bool matches(const QString& otherName, const QObject* otherObject) const
    {
        if (name != otherName)
            return false;
        return otherObject ? object.data() == otherObject : object.isNull();
    }
};

struct Record {
    QPointer<QObject> observer;
    std::vector<Entry> entries;
    QMetaObject::Connection destroyedConnection;
};

bool hasMatch(const Record& record, const QString& name, const QObject* object)
{
    return std::any_of(record.entries.begin(), record.entries.end(),
                       [&](const Entry& entry) { return entry.matches(name, object); });
}

struct Registry {
    // Recursive, and registrations are made and released outside it where possible: letting go
    // of a registration can destroy its handler, whose captures may end another observer that
    // then removes itself here.
    std::recursive_mutex mutex;
    std::unordered_map<const QObject*, Record> records;

    Record* find(const QObject* observer)
    {
        auto it = records.find(observer);
        return it != records.end() && !it->second.observer.isNull() ? &it->second : nullptr;
    }

    // Takes the record out of the map; the caller lets it go outside the lock.
    Record take(const QObject* observer)
    {
        Record taken;
        auto it = records.find(observer);
        if (it != records.end()) {
            QObject::disconnect(it->second.destroyedConnection);
            taken = std::move(it->second);
            records.erase(it);
        }
        return taken;
    }
};

Registry& registry()
{
    static Registry* instance = new Registry; // never destroyed: observers may go away at exit
    return *instance;
}

void forget(const QObject* observer)
{
    Record dropped;
    std::lock_guard lock(registry().mutex);
    dropped = registry().take(observer);
}

} // namespace

void VQNotificationCenter::addObserver(QObject* observer, NotificationHandler handler, const QString& name,
                                       QObject* object)
{
    if (!observer || !handler)
        return;
    Registry& reg = registry();
    {
        std::lock_guard lock(reg.mutex);
        if (const Record* record = reg.find(observer); record && hasMatch(*record, name, object))
            return;
    }

    QPointer<QObject> guard(observer);
    NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
        name, object, [guard, handler = std::move(handler)](const Notification& n) {
            if (guard)
                handler(n);
        });

    Record stale;                     // a record left under a reused address
    NotificationCenter::Token unused; // a registration that lost a race with an identical one
    std::lock_guard lock(reg.mutex);
    Record* record = reg.find(observer);
    if (!record) {
        stale = reg.take(observer);
        record = &reg.records[observer];
        record->observer = observer;
        record->destroyedConnection = QObject::connect(observer, &QObject::destroyed, [observer] { forget(observer); });
    } else if (hasMatch(*record, name, object)) {
        unused = std::move(token);
        return;
    }
    record->entries.push_back(Entry{name, object, std::move(token)});
}

void VQNotificationCenter::removeObserver(QObject* observer, const QString& name, QObject* object)
{
    if (!observer)
        return;
    NotificationCenter::Token released;
    {
        std::lock_guard lock(registry().mutex);
        Record* record = registry().find(observer);
        if (!record)
            return;
        auto& entries = record->entries;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const Entry& entry) { return entry.matches(name, object); });
        if (it == entries.end())
            return;
        released = std::move(it->token);
        entries.erase(it);
    }
    NotificationCenter::defaultCenter().removeObserver(released);
}

void VQNotificationCenter::removeObserver(QObject* observer, bool deep)
{
    if (!observer)
        return;
    Record dropped;
    {
        std::lock_guard lock(registry().mutex);
        dropped = registry().take(observer);
    }
    for (const Entry& entry : dropped.entries)
        NotificationCenter::defaultCenter().removeObserver(entry.token);
    if (deep)
        NotificationCenter::defaultCenter().removeObserver(observer);
}

void VQNotificationCenter::post(const Notification& notification)
{
    NotificationCenter::defaultCenter().post(notification);
}

void VQNotificationCenter::post(const QString& name, QObject* object)
{
    NotificationCenter::defaultCenter().post(name, object);
}

void VQNotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    NotificationCenter::defaultCenter().post(name, object, userInfo);
}

bool VQNotificationCenter::hasRecord(const QObject* observer)
{
    std::lock_guard lock(registry().mutex);
    return registry().find(observer) != nullptr;
}

int VQNotificationCenter::recordedCount(const QObject* observer)
{
    std::lock_guard lock(registry().mutex);
    const Record* record = registry().find(observer);
    return record ? int(record->entries.size()) : 0;
}
