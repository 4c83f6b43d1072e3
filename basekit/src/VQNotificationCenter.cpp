#include "VQNotificationCenter.h"

#include <QPointer>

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

struct Registry {
    std::mutex mutex;
    std::unordered_map<const QObject*, Record> records;

    // The record of a live observer; a record left under a reused address is discarded.
    Record* find(const QObject* observer)
    {
        auto it = records.find(observer);
        if (it == records.end())
            return nullptr;
        if (it->second.observer.isNull()) {
            QObject::disconnect(it->second.destroyedConnection);
            records.erase(it);
            return nullptr;
        }
        return &it->second;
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
    {
        std::lock_guard lock(registry().mutex);
        dropped = registry().take(observer);
    }
}

} // namespace

void VQNotificationCenter::addObserver(QObject* observer, NotificationHandler handler, const QString& name,
                                       QObject* object)
{
    if (!observer || !handler)
        return;
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    Record* record = reg.find(observer);
    if (record) {
        for (const Entry& entry : record->entries)
            if (entry.matches(name, object))
                return;
    } else {
        record = &reg.records[observer];
        record->observer = observer;
        record->destroyedConnection =
            QObject::connect(observer, &QObject::destroyed, [observer] { forget(observer); });
    }

    QPointer<QObject> guard(observer);
    auto token = NotificationCenter::defaultCenter().addObserver(
        name, object, [guard, handler = std::move(handler)](const Notification& n) {
            if (guard)
                handler(n);
        });
    record->entries.push_back(Entry{name, object, std::move(token)});
}

void VQNotificationCenter::removeObserver(QObject* observer, const QString& name, QObject* object)
{
    if (!observer)
        return;
    NotificationCenter::Token released;
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    Record* record = reg.find(observer);
    if (!record)
        return;
    auto& entries = record->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->matches(name, object)) {
            released = std::move(it->token);
            entries.erase(it);
            break;
        }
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
