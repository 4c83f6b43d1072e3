#include "VQNotificationCenter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Listener : QObject {
    std::string delivered; // one digit per call: which handler ran
    QList<Notification> notes;
    void first(const Notification& n)
    {
        delivered += '1';
        notes << n;
    }
    void second(const Notification& n)
    {
        delivered += '2';
        notes << n;
    }
};

// A registry scenario written as steps:
//   "+1a"  register handler 1 for name N and object a ("-" no object; d is an object that
//          "~d" destroys later); a trailing letter other than N sets the name ("+1aM")
//   "-a"   removeObserver(observer, N, a)      "--" the same with no object
//   "-*"   removeObserver(observer)            "~d" destroy object d
//   "!a"   post N with object a                "!-" post N with no object
struct RegistryCase {
    const char* what;
    std::vector<std::string> steps;
    std::string delivered;
    int recorded;
};

class Scenario {
public:
    void run(const std::vector<std::string>& steps)
    {
        for (const std::string& step : steps) {
            switch (step[0]) {
            case '+': {
                auto handler = step[1] == '1' ? &Listener::first : &Listener::second;
                VQNotificationCenter::addObserver(&listener, handler, nameAt(step, 3), object(step[2]));
                break;
            }
            case '-':
                if (step[1] == '*')
                    VQNotificationCenter::removeObserver(&listener);
                else
                    VQNotificationCenter::removeObserver(&listener, nameAt(step, 2), object(step[1]));
                break;
            case '~':
                doomed.reset();
                break;
            case '!':
                VQNotificationCenter::post(nameAt(step, 2), object(step[1]));
                break;
            default:
                ADD_FAILURE() << "bad step " << step;
            }
        }
    }

    static QString nameAt(const std::string& step, std::size_t index)
    {
        return index < step.size() ? QString(QChar(step[index])) : QStringLiteral("N");
    }

    QObject* object(char key)
    {
        switch (key) {
        case 'a':
            return &a;
        case 'b':
            return &b;
        case 'd':
            return doomed.get();
        default:
            return nullptr;
        }
    }

    QObject a, b;
    std::unique_ptr<QObject> doomed = std::make_unique<QObject>();
    Listener listener;
};

} // namespace

TEST(VQNotificationCenter, RegistryScenarios)
{
    const std::vector<RegistryCase> cases = {
        {"same pair twice registers once", {"+1a", "+1a", "!a"}, "1", 1},
        {"second handler for a recorded pair is ignored", {"+1a", "+2a", "!a"}, "1", 1},
        {"two objects make two registrations", {"+1a", "+1b", "!a", "!b"}, "11", 2},
        {"no object twice registers once", {"+1-", "+1-", "!a"}, "1", 1},
        {"entry of a gone object counts as no object", {"+1d", "~d", "+2-", "!a", "!-"}, "", 1},
        {"removing a pair never registered changes nothing", {"+1a", "-b", "--", "!a"}, "1", 1},
        {"removal then registration registers again", {"+1a", "-a", "+2a", "!a"}, "2", 1},
        {"removal takes only its object", {"+1a", "+1b", "-a", "!a", "!b"}, "1", 1},
        {"removing an object keeps the no-object entry", {"+1a", "+2-", "-a", "!a"}, "2", 1},
        {"removing with no object keeps object entries", {"+1a", "+2-", "--", "!a", "!b"}, "1", 1},
        {"removing with no object takes a gone object's entry", {"+1d", "~d", "--", "+2-", "!-"}, "2", 1},
        {"an ignored duplicate needs one removal", {"+1a", "+1a", "-a", "!a"}, "", 0},
        {"removal keeps other names", {"+1aN", "+2aM", "-aM", "!a", "!aM"}, "1", 1},
        {"remove all, then register again once", {"+1a", "+1b", "-*", "!a", "+2a", "+2a", "!a"}, "2", 1},
        {"post with no object skips object registrations", {"+1-", "+2a", "!-"}, "1", 2},
        {"post with an object reaches no-object registrations", {"+1-", "+2a", "!a", "!b"}, "121", 2},
    };
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.run(c.steps);
        EXPECT_EQ(s.listener.delivered, c.delivered);
        EXPECT_EQ(VQNotificationCenter::recordedCount(&s.listener), c.recorded);
        VQNotificationCenter::removeObserver(&s.listener);
    }
}

TEST(VQNotificationCenter, DeepRemovalDecidesAboutDirectRegistrations)
{
    NotificationCenter& platform = NotificationCenter::defaultCenter();
    for (bool deep : {false, true}) {
        SCOPED_TRACE(deep ? "deep" : "shallow");
        Listener listener;
        QObject a;
        VQNotificationCenter::addObserver(&listener, &Listener::first, "N", &a);
        platform.addObserver(&listener, &Listener::second, "N", &a);

        VQNotificationCenter::removeObserver(&listener, deep);
        VQNotificationCenter::post("N", &a);
        EXPECT_EQ(listener.delivered, deep ? "" : "2");
        EXPECT_FALSE(VQNotificationCenter::hasRecord(&listener));
        platform.removeObserver(&listener);
    }
}

TEST(VQNotificationCenter, RemovingOnePairLeavesDirectRegistrationsOfOtherObjects)
{
    // With no object the platform centre's removal is a wildcard over objects; removing one
    // recorded pair must not take the observer's other registrations with it.
    NotificationCenter& platform = NotificationCenter::defaultCenter();
    Listener listener;
    QObject a, b;
    VQNotificationCenter::addObserver(&listener, &Listener::first, "N", nullptr);
    VQNotificationCenter::addObserver(&listener, &Listener::first, "N", &b);
    platform.addObserver(&listener, &Listener::second, "N", &a);

    VQNotificationCenter::removeObserver(&listener, "N", nullptr);
    VQNotificationCenter::post("N", &a);
    VQNotificationCenter::post("N", &b);
    EXPECT_EQ(listener.delivered, "21");

    // The pair for b is still recorded and still delivered, so registering it again is a no-op.
    VQNotificationCenter::addObserver(&listener, &Listener::second, "N", &b);
    VQNotificationCenter::post("N", &b);
    EXPECT_EQ(listener.delivered, "211");
    VQNotificationCenter::removeObserver(&listener, true);
}

TEST(VQNotificationCenter, ObserverThatGoesAwayLeavesNothingBehind)
{
    NotificationCenter& platform = NotificationCenter::defaultCenter();
    const int before = platform.registrationCount();
    int calls = 0;
    QObject sender;
    {
        QObject observer;
        VQNotificationCenter::addObserver(
            &observer, [&](const Notification&) { ++calls; }, "Gone", nullptr);
        VQNotificationCenter::addObserver(
            &observer, [&](const Notification&) { ++calls; }, "Gone", &sender);
        EXPECT_EQ(platform.registrationCount(), before + 2);
        EXPECT_TRUE(VQNotificationCenter::hasRecord(&observer));
    }
    EXPECT_EQ(platform.registrationCount(), before);
    VQNotificationCenter::post("Gone", &sender);
    EXPECT_EQ(calls, 0);
}

TEST(VQNotificationCenter, EmptiedRecordStaysUntilRemovedWhole)
{
    Listener listener;
    VQNotificationCenter::addObserver(&listener, &Listener::first, "N", nullptr);
    VQNotificationCenter::removeObserver(&listener, "N", nullptr);
    EXPECT_TRUE(VQNotificationCenter::hasRecord(&listener));
    EXPECT_EQ(VQNotificationCenter::recordedCount(&listener), 0);
    VQNotificationCenter::removeObserver(&listener);
    EXPECT_FALSE(VQNotificationCenter::hasRecord(&listener));
}

TEST(VQNotificationCenter, PostsCarryObjectAndUserInfo)
{
    Listener listener;
    QObject sender;
    VQNotificationCenter::addObserver(&listener, &Listener::first, "Info", nullptr);

    VQNotificationCenter::post("Info", &sender);
    VQNotificationCenter::post("Info", &sender, QVariantMap{{"Index", 3}, {"Null", QVariant()}});
    VQNotificationCenter::post(Notification{"Info", nullptr, QVariantMap{{"URL", "file:///x.pdf"}}});

    ASSERT_EQ(listener.notes.size(), 3);
    EXPECT_EQ(listener.notes[0].object, &sender);
    EXPECT_TRUE(listener.notes[0].userInfo.isEmpty());
    EXPECT_EQ(listener.notes[1].userInfo.value("Index").toInt(), 3);
    EXPECT_TRUE(listener.notes[1].userInfo.contains("Null"));
    EXPECT_FALSE(listener.notes[1].userInfo.value("Null").isValid());
    EXPECT_EQ(listener.notes[2].object, nullptr);
    EXPECT_EQ(listener.notes[2].userInfo.value("URL").toString(), "file:///x.pdf");
    VQNotificationCenter::removeObserver(&listener);
}

namespace {
struct BaseView : QObject {
    int themeChanges = 0;
    void onThemeChanged() { ++themeChanges; }
};
struct DerivedView : BaseView {};
} // namespace

TEST(VQNotificationCenter, MemberFunctionsOfABaseClass)
{
    DerivedView view;
    VQNotificationCenter::addObserver(&view, &BaseView::onThemeChanged, "Global_ThemeDidChange", nullptr);
    VQNotificationCenter::post("Global_ThemeDidChange", nullptr);
    EXPECT_EQ(view.themeChanges, 1);
    VQNotificationCenter::removeObserver(&view);
}

TEST(VQNotificationCenter, ObserversChangedByAnEarlierObserverDuringAPost)
{
    auto victim = std::make_unique<Listener>();
    auto leaver = std::make_unique<Listener>();
    QObject killer;
    // Registered first, so the platform centre calls it first.
    VQNotificationCenter::addObserver(
        &killer,
        [&](const Notification&) {
            victim.reset();
            VQNotificationCenter::removeObserver(leaver.get(), "N", nullptr);
        },
        "N", nullptr);
    VQNotificationCenter::addObserver(victim.get(), &Listener::first, "N", nullptr);
    VQNotificationCenter::addObserver(leaver.get(), &Listener::first, "N", nullptr);

    VQNotificationCenter::post("N", nullptr);
    EXPECT_EQ(leaver->delivered, "");
    VQNotificationCenter::removeObserver(&killer);
    VQNotificationCenter::removeObserver(leaver.get());
}

TEST(VQNotificationCenter, NullArgumentsAreIgnored)
{
    QObject observer;
    VQNotificationCenter::addObserver(
        nullptr, [](const Notification&) {}, "N", nullptr);
    VQNotificationCenter::addObserver(&observer, NotificationHandler(), "N", nullptr);
    EXPECT_FALSE(VQNotificationCenter::hasRecord(&observer));
    VQNotificationCenter::removeObserver(nullptr, "N", nullptr);
    VQNotificationCenter::removeObserver(nullptr, true);
    EXPECT_FALSE(VQNotificationCenter::hasRecord(nullptr));
}

namespace {
// Removes its own registrations when it goes, as observers are expected to.
struct SelfRemoving : QObject {
    bool* gone;
    ~SelfRemoving() override
    {
        VQNotificationCenter::removeObserver(this);
        *gone = true;
    }
};
} // namespace

TEST(VQNotificationCenter, ReleasingAHandlerMayEndAnotherObserver)
{
    // The handler holds the only reference to a second observer; letting the registration go
    // destroys it, and its destructor comes back into the centre.
    bool gone = false;
    auto inner = std::make_shared<SelfRemoving>();
    inner->gone = &gone;
    VQNotificationCenter::addObserver(
        inner.get(), [](const Notification&) {}, "Inner", nullptr);

    QObject owner;
    VQNotificationCenter::addObserver(
        &owner, [inner](const Notification&) {}, "Outer", nullptr);
    inner.reset();
    VQNotificationCenter::removeObserver(&owner);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(VQNotificationCenter::hasRecord(&owner));

    // The same when registering prunes it: a duplicate registration made and thrown away.
    gone = false;
    auto again = std::make_shared<SelfRemoving>();
    again->gone = &gone;
    VQNotificationCenter::addObserver(
        &owner, [again](const Notification&) {}, "Outer", nullptr);
    again.reset();
    VQNotificationCenter::removeObserver(&owner, "Outer", nullptr);
    VQNotificationCenter::addObserver(
        &owner, [](const Notification&) {}, "Outer", nullptr);
    EXPECT_TRUE(gone);
    VQNotificationCenter::removeObserver(&owner);
}
