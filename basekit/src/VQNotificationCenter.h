#pragma once

#include "foundation/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <concepts>

// The application's front to NotificationCenter::defaultCenter(). It keeps a record of the
// registrations made through it, so that
//  - registering the same observer again for the same name and object does nothing (the first
//    handler stays in force), and an observer is called once per notification however often it
//    registers, e.g. each time its view enters a window;
//  - an observer can drop one registration exactly as it made it, or all of them at once.
//
// A recorded pair (name, object) matches a request (name, object) when the names are equal and,
// with an object given, the recorded object is that very object and still alive; with no object
// given, the recorded object is none or has gone away. The handler takes no part in matching.
//
// Observers and objects are held weakly: nothing here keeps them alive, an observer that goes
// away drops out of the record with its registrations, and a gone observer is never called.
//
// Registrations made here are removed only through this class (or by the observer going away);
// registrations an observer made directly with the default centre are left alone except by
// removeObserver(observer, true).
//
// Main thread, like the rest of the interface; the record is guarded anyway because an observer
// may be destroyed on another thread.
class VQNotificationCenter {
public:
    VQNotificationCenter() = delete;

    static void addObserver(QObject* observer, NotificationHandler handler, const QString& name, QObject* object);

    // addObserver(this, &MyView::onThemeChanged, "Global_ThemeDidChange", nullptr)
    template <class T, class C>
    requires std::derived_from<T, C> && std::derived_from<T, QObject>
    static void addObserver(T* observer, void (C::*method)(const Notification&), const QString& name, QObject* object)
    {
        addObserver(
            static_cast<QObject*>(observer), [observer, method](const Notification& n) { (observer->*method)(n); },
            name, object);
    }

    template <class T, class C>
    requires std::derived_from<T, C> && std::derived_from<T, QObject>
    static void addObserver(T* observer, void (C::*method)(), const QString& name, QObject* object)
    {
        addObserver(
            static_cast<QObject*>(observer), [observer, method](const Notification&) { (observer->*method)(); }, name,
            object);
    }

    // Drops the observer's first recorded registration that matches (name, object).
    static void removeObserver(QObject* observer, const QString& name, QObject* object);

    // Drops every registration the observer made here and forgets it. With `deep`, also removes
    // every registration it made directly with the default centre.
    static void removeObserver(QObject* observer, bool deep = false);

    static void post(const Notification& notification);
    static void post(const QString& name, QObject* object);
    static void post(const QString& name, QObject* object, const QVariantMap& userInfo);

    // Diagnostics: whether the observer has a record (possibly empty), and how many
    // registrations it holds (0 without a record).
    static bool hasRecord(const QObject* observer);
    static int recordedCount(const QObject* observer);
};
