#include "KeyValueObservable.h"

#include "ObserverToken.h"

#include <QHash>

#include <algorithm>

KeyValueObservable::KeyValueObservable()
    : m_state(std::make_shared<State>())
{
}

KeyValueObservable::~KeyValueObservable()
{
    m_state->alive = false;
    for (auto& r : m_state->registrations)
        r->active = false;
}

QVariant KeyValueObservable::valueForKeyPath(const QString&) const
{
    return {};
}

bool KeyValueObservable::setValueForKeyPath(const QString&, const QVariant&)
{
    return false;
}

void KeyValueObservable::prune()
{
    std::erase_if(m_state->registrations, [](const RegistrationPtr& r) { return !r->live(); });
}

void KeyValueObservable::addObserver(QObject* observer, const QString& keyPath, KeyValueObserver handler)
{
    if (!observer || !handler || keyPath.isEmpty())
        return;
    prune();
    auto registration = std::make_shared<Registration>();
    registration->keyPath = keyPath;
    registration->observer = observer;
    registration->hasObserver = true;
    registration->handler = std::move(handler);
    m_state->registrations.push_back(std::move(registration));
}

KeyValueObservable::Token KeyValueObservable::addObserver(const QString& keyPath, KeyValueObserver handler)
{
    if (!handler || keyPath.isEmpty())
        return {};
    prune();
    auto registration = std::make_shared<Registration>();
    registration->keyPath = keyPath;
    registration->handler = std::move(handler);
    Token token = makeObserverToken(registration);
    m_state->registrations.push_back(std::move(registration));
    return token;
}

void KeyValueObservable::removeObserver(QObject* observer, const QString& keyPath)
{
    if (!observer)
        return;
    for (auto& r : m_state->registrations) {
        if (r->hasObserver && r->observer == observer && (keyPath.isEmpty() || r->keyPath == keyPath))
            r->active = false;
    }
    prune();
}

void KeyValueObservable::removeObserver(const Token& token)
{
    if (!token)
        return;
    for (auto& r : m_state->registrations) {
        if (r->tokenKey == token.get())
            r->active = false;
    }
    prune();
}

int KeyValueObservable::observerCount(QObject* observer) const
{
    return int(std::count_if(m_state->registrations.begin(), m_state->registrations.end(),
                             [observer](const RegistrationPtr& r) {
                                 return r->live() && (!observer || (r->hasObserver && r->observer == observer));
                             }));
}

bool KeyValueObservable::touches(const QString& changedKey, const QString& observedPath)
{
    auto extends = [](const QString& longer, const QString& shorter) {
        return longer.size() > shorter.size() && longer.startsWith(shorter) && longer.at(shorter.size()) == u'.';
    };
    return changedKey == observedPath || extends(observedPath, changedKey) || extends(changedKey, observedPath);
}

void KeyValueObservable::willChangeValueForKey(const QString& key)
{
    PendingChange pending;
    pending.key = key;
    QHash<QString, QVariant> values; // one read per path however many observers share it
    for (const auto& r : m_state->registrations) {
        if (!r->live() || !touches(key, r->keyPath))
            continue;
        auto it = values.find(r->keyPath);
        if (it == values.end())
            it = values.insert(r->keyPath, valueForKeyPath(r->keyPath));
        pending.oldValues.emplace_back(r, *it);
    }
    m_state->pending.push_back(std::move(pending));
}

void KeyValueObservable::didChangeValueForKey(const QString& key)
{
    auto& pendingList = m_state->pending;
    auto found =
        std::find_if(pendingList.rbegin(), pendingList.rend(), [&key](const PendingChange& p) { return p.key == key; });
    if (found == pendingList.rend()) {
        qWarning("KeyValueObservable: didChangeValueForKey(%s) without willChangeValueForKey", qPrintable(key));
        return;
    }
    PendingChange pending = std::move(*found);
    pendingList.erase(std::next(found).base());
    if (pending.oldValues.empty())
        return;

    QHash<QString, QVariant> values;
    for (const auto& [r, oldValue] : pending.oldValues) {
        if (!r->live())
            continue;
        if (!values.contains(r->keyPath))
            values.insert(r->keyPath, valueForKeyPath(r->keyPath));
    }

    // Observers may destroy this object; the state copy keeps the list valid and tells.
    std::shared_ptr<State> state = m_state;
    for (const auto& [r, oldValue] : pending.oldValues) {
        if (!state->alive)
            return;
        if (!r->live())
            continue;
        KeyValueChange change;
        change.object = this;
        change.keyPath = r->keyPath;
        change.oldValue = oldValue;
        change.newValue = values.value(r->keyPath);
        r->handler(change);
    }
}
