#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class KeyValueObservable;

// One reported change: which object, which observed key path, and its value before and after.
// A missing value (none) is an invalid QVariant.
struct KeyValueChange {
    KeyValueObservable* object = nullptr;
    QString keyPath;
    QVariant oldValue;
    QVariant newValue;
};

using KeyValueObserver = std::function<void(const KeyValueChange&)>;

// Base for model objects whose properties others watch and restore by key path.
//
// A subclass answers valueForKeyPath/setValueForKeyPath for its properties ("bounds",
// "border.lineWidth", ...) and brackets every property change with willChangeValueForKey and
// didChangeValueForKey (or uses changeValue). Observers are told synchronously, once per
// observed key path the change touches, with that path's old and new value.
//
// A change of "border" touches observers of "border" and of "border.lineWidth"; a change of
// "border.lineWidth" touches observers of "border.lineWidth" and of "border" (property values
// are values, so the border as a whole changed too). Observers are called even when the new
// value equals the old one; comparing is the observer's business.
//
// An observer is a QObject (never called after its destruction) or a token that lasts until
// it is removed or its last copy goes away. Observers may be added and removed while a change
// is being reported: one removed before its turn is not called, one added is not called for
// the change in progress. The object may even be destroyed by an observer; the remaining
// observers are then not called. Main thread only.
class KeyValueObservable {
public:
    KeyValueObservable();
    virtual ~KeyValueObservable();
    KeyValueObservable(const KeyValueObservable&) = delete;
    KeyValueObservable& operator=(const KeyValueObservable&) = delete;

    // The value at a key path; an invalid QVariant for none or for an unknown path.
    virtual QVariant valueForKeyPath(const QString& keyPath) const;
    // Sets the value at a key path (an invalid QVariant sets none). Answers false when the
    // path is unknown or the value has the wrong type; nothing changes then.
    virtual bool setValueForKeyPath(const QString& keyPath, const QVariant& value);

    void addObserver(QObject* observer, const QString& keyPath, KeyValueObserver handler);
    using Token = std::shared_ptr<void>;
    [[nodiscard]] Token addObserver(const QString& keyPath, KeyValueObserver handler);
    // An empty key path removes every registration of the observer.
    void removeObserver(QObject* observer, const QString& keyPath = QString());
    void removeObserver(const Token& token);
    // Live registrations (of one observer, or all when null); for diagnostics and tests.
    int observerCount(QObject* observer = nullptr) const;

protected:
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);

    // Assigns with change reporting around it.
    template <class T, class U>
    void changeValue(const QString& key, T& storage, U&& value)
    {
        willChangeValueForKey(key);
        storage = std::forward<U>(value);
        didChangeValueForKey(key);
    }

private:
    struct Registration {
        QString keyPath;
        QPointer<QObject> observer;
        bool hasObserver = false;
        const void* tokenKey = nullptr;
        KeyValueObserver handler;
        bool active = true;
        bool live() const { return active && (!hasObserver || observer); }
    };
    using RegistrationPtr = std::shared_ptr<Registration>;
    struct PendingChange {
        QString key;
        std::vector<std::pair<RegistrationPtr, QVariant>> oldValues;
    };
    struct State {
        bool alive = true;
        std::vector<RegistrationPtr> registrations;
        std::vector<PendingChange> pending;
    };

    static bool touches(const QString& changedKey, const QString& observedPath);
    void prune();

    std::shared_ptr<State> m_state;
};
