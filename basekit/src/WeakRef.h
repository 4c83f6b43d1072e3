#pragma once

#include <QObject>
#include <QPointer>

#include <concepts>
#include <memory>

// A box holding a weak reference, so that an object can sit in an ordinary container without
// being kept alive. value() answers null once the referent has gone.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    explicit WeakRef(const std::shared_ptr<T>& value)
        : m_value(value)
    {
    }

    std::shared_ptr<T> value() const { return m_value.lock(); }
    void setValue(const std::shared_ptr<T>& value) { m_value = value; }

private:
    std::weak_ptr<T> m_value;
};

// The same box for QObjects, which Qt tracks itself (widgets, controllers).
template <class T>
    requires std::derived_from<T, QObject>
class WeakObjectRef {
public:
    WeakObjectRef() = default;
    explicit WeakObjectRef(T* value)
        : m_value(value)
    {
    }

    T* value() const { return m_value.data(); }
    void setValue(T* value) { m_value = value; }

private:
    QPointer<T> m_value;
};
