#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A notification: a name, the object that posted it (compared by identity) and a userInfo map.
// A missing userInfo is an empty map; an explicit "null" value inside it is an invalid QVariant.
struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

using NotificationHandler = std::function<void(const Notification&)>;

// The process-wide notification centre.
//
// - Observers are QObjects; an observer that has been destroyed is never called and its
//   registrations are dropped.
// - An object filter matches the posting object by identity; a null filter matches any sender.
// - removeObserver with an empty name or a null object is a wildcard for that part.
// - Posting is synchronous, on the calling thread. Observers may add or remove registrations
//   while a post is running: one removed before its turn is not called, one added during the
//   post is not called for that post.
class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    // Registers `handler` for notifications named `name` (empty: any name) from `object`
    // (null: any object). The same observer may register several times; each registration
    // is called, as with the platform centre.
    void addObserver(QObject* observer, NotificationHandler handler, const QString& name, QObject* object);

    // Member-function form: addObserver(this, &MyView::pageChanged, "PDFViewPageChanged", view).
    template <class T>
    void addObserver(T* observer, void (T::*method)(const Notification&), const QString& name, QObject* object)
    {
        addObserver(
            static_cast<QObject*>(observer), [observer, method](const Notification& n) { (observer->*method)(n); },
            name, object);
    }

    // Registration with no observer object. Keep the returned token; the registration lasts
    // until the token is passed to removeObserver(token) or the token's last copy goes away.
    using Token = std::shared_ptr<void>;
    [[nodiscard]] Token addObserver(const QString& name, QObject* object, NotificationHandler handler);

    void removeObserver(QObject* observer);
    void removeObserver(QObject* observer, const QString& name, QObject* object);
    void removeObserver(const Token& token);

    void post(const Notification& notification);
    void post(const QString& name, QObject* object, const QVariantMap& userInfo = {});

    // Number of live registrations of `observer` (all of them when null); for diagnostics and tests.
    int registrationCount(QObject* observer = nullptr) const;

private:
    NotificationCenter() = default;

    struct Registration {
        QPointer<QObject> observer;
        bool hasObserver = false;
        const void* tokenKey = nullptr;
        QString name;
        QPointer<QObject> object;
        bool hasObject = false;
        NotificationHandler handler;
        std::atomic<bool> active{true};
    };
    using RegistrationPtr = std::shared_ptr<Registration>;

    void add(RegistrationPtr registration);
    void pruneLocked();

    mutable std::recursive_mutex m_mutex;
    std::vector<RegistrationPtr> m_registrations;
};
