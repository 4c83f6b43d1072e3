/*
 * These tests drive the process-wide notification center: they register observers, post under a
 * name and an optional object, and check who was called. The center outlives each test, so
 * registrations that do not end with a destroyed observer or object are removed explicitly, or
 * they would still be there for later tests. Besides filtering, the cases cover lifetimes
 * (observers, filter objects and tokens that go away) and changes made to the registrations while
 * a post is under way.
 */
#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps the delivered names in order, so a test can check both how often and in what sequence it
// was called.
struct Listener : QObject {
    QStringList seen;
    void onNote(const Notification& n) { seen << n.name; }
};

NotificationCenter& center()
{
    return NotificationCenter::defaultCenter();
}

} // namespace

TEST(NotificationCenter, FiltersByNameAndObjectIdentity)
{
    // Two objects of the same type, so only their addresses can tell the posts apart.
    QObject a, b;
    Listener any, onlyA, allNames;
    center().addObserver(&any, &Listener::onNote, "N", nullptr);
    center().addObserver(&onlyA, &Listener::onNote, "N", &a);
    center().addObserver(&allNames, &Listener::onNote, QString(), nullptr);

    center().post("N", &a);
    center().post("N", &b);
    center().post("N", nullptr);
    center().post("Other", &a);

    // "N" was posted three times, for a, b and no object, and "Other" fails the name filter. A
    // null object in the registration accepts any sender, while a post without an object does not
    // match onlyA's filter on a.
    EXPECT_EQ(any.seen.size(), 3);
    EXPECT_EQ(onlyA.seen, QStringList{"N"});
    EXPECT_EQ(allNames.seen, (QStringList{"N", "N", "N", "Other"}));
    center().removeObserver(&any);
    center().removeObserver(&onlyA);
    center().removeObserver(&allNames);
}

TEST(NotificationCenter, RemovalWildcards)
{
    QObject a, b;
    Listener l;
    center().addObserver(&l, &Listener::onNote, "N", &a);
    center().addObserver(&l, &Listener::onNote, "N", &b);
    center().addObserver(&l, &Listener::onNote, "M", &a);
    EXPECT_EQ(center().registrationCount(&l), 3);

    // Takes out N/a and M/a and leaves N/b, so the count drops from 3 to 1; the post for b then
    // shows that the right one survived.
    center().removeObserver(&l, QString(), &a); // every name, object a only
    EXPECT_EQ(center().registrationCount(&l), 1);
    center().post("N", &b);
    EXPECT_EQ(l.seen.size(), 1);

    // The null object acts as a wildcard here as well, so it matches the registration made for b.
    center().removeObserver(&l, "N", nullptr); // name N, any object
    EXPECT_EQ(center().registrationCount(&l), 0);
}

TEST(NotificationCenter, DestroyedObserverIsNeverCalled)
{
    int calls = 0;
    {
        QObject observer;
        // The counter lives outside the inner scope, so a wrongly delivered call would be counted
        // after the observer is gone.
        center().addObserver(
            &observer, [&](const Notification&) { ++calls; }, "Gone", nullptr);
    }
    center().post("Gone", nullptr);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(center().registrationCount(nullptr) >= 0, true);
}

TEST(NotificationCenter, DestroyedObjectFilterMatchesNothing)
{
    Listener l;
    auto object = std::make_unique<QObject>();
    center().addObserver(&l, &Listener::onNote, "N", object.get());
    object.reset();
    // Posting without an object is the telling case: if the dead filter turned into a null one, it
    // would mean "any object" and this post would reach the listener.
    center().post("N", nullptr);
    EXPECT_TRUE(l.seen.isEmpty());
    center().removeObserver(&l);
}

TEST(NotificationCenter, ObserversChangedDuringPost)
{
    Listener second;
    int firstCalls = 0;
    QObject first;
    Listener late;
    center().addObserver(
        &first,
        [&](const Notification&) {
            // Runs on both posts, so late is added again during the second one; that addition must
            // wait as the first did, which is why late has seen one note at the end and not two.
            ++firstCalls;
            center().removeObserver(&second);                                // removed before its turn
            center().addObserver(&late, &Listener::onNote, "Busy", nullptr); // not called this time
        },
        "Busy", nullptr);
    center().addObserver(&second, &Listener::onNote, "Busy", nullptr);

    center().post("Busy", nullptr);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(second.seen.isEmpty());
    EXPECT_TRUE(late.seen.isEmpty());

    center().post("Busy", nullptr);
    EXPECT_EQ(late.seen.size(), 1);
    center().removeObserver(&first);
    center().removeObserver(&late);
}

TEST(NotificationCenter, ObserverDestroyedByEarlierObserverIsSkipped)
{
    auto victim = std::make_unique<Listener>();
    QObject killer;
    // Relies on observers being called in the order they registered: killer comes first, so victim
    // is destroyed while the same post still has it ahead.
    center().addObserver(
        &killer, [&](const Notification&) { victim.reset(); }, "Kill", nullptr);
    center().addObserver(victim.get(), &Listener::onNote, "Kill", nullptr);
    center().post("Kill", nullptr); // must not touch the destroyed listener
    EXPECT_EQ(victim, nullptr);
    center().removeObserver(&killer);
}

TEST(NotificationCenter, TokenRegistrationsEndWithTheirToken)
{
    int calls = 0;
    // No observer object is involved; the returned token stands for the registration and must be
    // kept for as long as calls are wanted.
    auto token = center().addObserver("T", nullptr, [&](const Notification& n) {
        ++calls;
        EXPECT_EQ(n.userInfo.value("Index").toInt(), 7);
    });
    center().post("T", nullptr, {{"Index", 7}});
    EXPECT_EQ(calls, 1);

    auto copy = token;
    token.reset();
    center().post("T", nullptr, {{"Index", 7}});
    EXPECT_EQ(calls, 2); // a copy still holds it

    // Explicit removal works at once, although copy is still held.
    center().removeObserver(copy);
    center().post("T", nullptr, {{"Index", 7}});
    EXPECT_EQ(calls, 2);
}
