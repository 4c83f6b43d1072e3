/*
 * Keeps a list of registrations and calls the handlers that match a posted notification, in the
 * order they were added. Adding, removing and matching happen under one mutex, while handlers run
 * after post has released it, on a copied list of shared pointers. A registration ends by its
 * active flag, which a removal or a dying token clears, or by its observer's destruction;
 * pruneLocked takes it off the list later.
 */
#include "NotificationCenter.h"

#include "ObserverToken.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter; // never destroyed: posts may come late at exit
    return *center;
}

void NotificationCenter::add(RegistrationPtr registration)
{
    std::lock_guard lock(m_mutex);
    // A token that dies only clears the flag, so such registrations stay listed until an add or a
    // removal sweeps them out.
    pruneLocked();
    m_registrations.push_back(std::move(registration));
}

void NotificationCenter::addObserver(QObject* observer, NotificationHandler handler, const QString& name,
                                     QObject* object)
{
    if (!observer || !handler)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    // The pointer turns null when the observer is destroyed; this flag tells that case from a
    // registration that had no observer.
    registration->hasObserver = true;
    registration->name = name;
    registration->object = object;
    registration->hasObject = object != nullptr;
    registration->handler = std::move(handler);
    add(std::move(registration));
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* object,
                                                          NotificationHandler handler)
{
    if (!handler)
        return {};
    auto registration = std::make_shared<Registration>();
    registration->name = name;
    registration->object = object;
    registration->hasObject = object != nullptr;
    registration->handler = std::move(handler);
    // Must come before add: it sets tokenKey, which other threads may compare once the
    // registration is listed, and add takes the pointer away.
    Token token = makeObserverToken(registration);
    add(std::move(registration));
    return token;
}

void NotificationCenter::removeObserver(QObject* observer)
{
    removeObserver(observer, QString(), nullptr);
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name, QObject* object)
{
    if (!observer)
        return;
    std::lock_guard lock(m_mutex);
    for (const auto& r : m_registrations) {
        if (!r->hasObserver || r->observer.data() != observer)
            continue;
        // A registration for any name is not removed by a call that gives a name, and likewise one
        // without an object filter stays when an object is given.
        if (!name.isEmpty() && r->name != name)
            continue;
        if (object && (!r->hasObject || r->object.data() != object))
            continue;
        r->active = false;
    }
    pruneLocked();
}

void NotificationCenter::removeObserver(const Token& token)
{
    if (!token)
        return;
    std::lock_guard lock(m_mutex);
    for (const auto& r : m_registrations)
        if (r->tokenKey == token.get())
            r->active = false;
    pruneLocked();
}

// The caller must hold m_mutex. It is still held when dropped goes out of scope, so destructors
// that call back in on this thread rely on the mutex being recursive.
void NotificationCenter::pruneLocked()
{
    // A handler may own objects whose destructors come back into the centre: the dropped
    // registrations are let go only once the list is whole again.
    std::vector<RegistrationPtr> dropped;
    std::erase_if(m_registrations, [&dropped](const RegistrationPtr& r) {
        const bool dead = !r->active || (r->hasObserver && r->observer.isNull());
        if (dead)
            dropped.push_back(r);
        return dead;
    });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification)
{
    std::vector<RegistrationPtr> matching;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& r : m_registrations) {
            if (!r->active)
                continue;
            if (!r->name.isEmpty() && r->name != notification.name)
                continue;
            // A destroyed filter object reads as null, which would otherwise equal the sender of a
            // post made without one.
            if (r->hasObject && (r->object.isNull() || r->object.data() != notification.object))
                continue;
            matching.push_back(r);
        }
    }
    for (const auto& r : matching) {
        // Checked again at each turn: an earlier observer may have removed this one, or
        // destroyed it.
        if (!r->active || (r->hasObserver && r->observer.isNull()))
            continue;
        // The copied pointer keeps the handler alive even if it removes its own registration while
        // running.
        r->handler(notification);
    }
}

int NotificationCenter::registrationCount(QObject* observer) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_registrations.begin(), m_registrations.end(), [observer](const RegistrationPtr& r) {
        if (!r->active || (r->hasObserver && r->observer.isNull()))
            return false;
        // Registrations held by a token have a null observer, so they are counted only when no
        // observer is asked for.
        return !observer || r->observer.data() == observer;
    }));
}
