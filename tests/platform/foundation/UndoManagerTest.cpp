/*
 * These tests check how registered inverse actions are gathered into undo steps, replayed, named,
 * limited and dropped. The usual path is a change that registers its inverse, endTurn() to close
 * the automatic group, then undo or redo and a look at the result. Two tables of short scripts,
 * both run by runScript(), cover the combinations of grouping and the clean state, and the
 * remaining tests handle target lifetimes, reentrancy, exceptions and notifications. Managers are
 * local to a test, but the notification center is shared, so its tokens are removed at the end.
 */
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Lets the event loop run once, so the automatic group of the current turn closes.
void endTurn()
{
    // The automatic group's close is pending work in the event loop, so without this call the
    // group stays open and later changes join the same step.
    QCoreApplication::processEvents();
}

// A counter whose changes register their inverse, as model edits do.
struct Counter : QObject {
    explicit Counter(UndoManager& m)
        : undo(m)
    {
    }
    // Undo calls set() too, so replaying a change registers its own inverse. Going from 1 to 2
    // registers set(1); undoing runs set(1), which registers set(2) for redo.
    void set(int v)
    {
        // Read before the assignment and captured by value, since value will have moved on when
        // the action runs.
        const int old = value;
        undo.registerUndo(this, [this, old] { set(old); });
        value = v;
    }
    // A reference, so the manager must outlive the counter; the tests declare the manager first
    // for that reason.
    UndoManager& undo;
    int value = 0;
};

// One row of the table: a script and what must hold after it has run and one more turn has ended.
struct ScriptCase {
    // Becomes part of the GoogleTest test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* script; // r change, | end of turn, ( ) explicit group, u undo, U redo, d/D disable/enable, x remove all
    // Expected counter value. Each 'r' adds one, so it equals the number of changes still in
    // effect, recorded or not.
    int value;
    int undoSteps;
    int redoSteps;
};

// Call it with no group open, because undo would close an open one and so alter what is being
// counted.
int countSteps(UndoManager& m, bool undo)
{
    // Counts by replaying on a throw-away manager would be circular; walk the real one and come back.
    int steps = 0;
    while (undo ? m.canUndo() : m.canRedo()) {
        undo ? m.undo() : m.redo();
        ++steps;
    }
    // Takes the same number of steps in the other direction. This only leads back if the actions
    // register their inverses, as Counter's do; actions that register nothing are used up by the
    // walk.
    for (int i = 0; i < steps; ++i)
        undo ? m.redo() : m.undo();
    return steps;
}

// Runs a script of ScriptCase's letters, and 'm' marks the clean state.
void runScript(UndoManager& manager, Counter& counter, const char* script)
{
    for (const char* p = script; *p; ++p) {
        switch (*p) {
        case 'r':
            counter.set(counter.value + 1);
            break;
        case '|':
            endTurn();
            break;
        case '(':
            manager.beginUndoGrouping();
            break;
        case ')':
            manager.endUndoGrouping();
            break;
        case 'u':
            manager.undo();
            break;
        case 'U':
            manager.redo();
            break;
        case 'd':
            manager.disableUndoRegistration();
            break;
        case 'D':
            manager.enableUndoRegistration();
            break;
        case 'x':
            manager.removeAllActions();
            break;
        case 'm':
            manager.markClean();
            break;
        // Spaces only make a script easier to read.
        case ' ':
            break;
        default:
            // FAIL() returns from the function, so the rest of the script is not run; it also
            // requires the function to return void.
            FAIL() << "bad script character " << *p;
        }
    }
}

class UndoScript : public ::testing::TestWithParam<ScriptCase> {};

} // namespace

TEST_P(UndoScript, GroupsStepsAndReplays)
{
    const ScriptCase& c = GetParam();
    UndoManager manager;
    Counter counter(manager);
    runScript(manager, counter, c.script);
    // Closes the group of scripts that stop in the middle of a turn, so the level and the step
    // counts are taken at rest.
    endTurn();
    EXPECT_EQ(counter.value, c.value);
    EXPECT_EQ(manager.groupingLevel(), 0);
    // The undo walk returns to where it started, so the redo walk after it sees the stacks as the
    // script left them.
    EXPECT_EQ(countSteps(manager, true), c.undoSteps);
    EXPECT_EQ(countSteps(manager, false), c.redoSteps);
    EXPECT_EQ(counter.value, c.value) << "walking the stacks must come back to the same state";
}

// Two rows traced: "r|rr|u" reaches 3 in two steps, and the undo takes back the turn of two,
// leaving 1 with one step on each side. In "ddr|Dr|Dr|" two disables need two enables, so the
// first two changes go unrecorded and only the third makes a step, although the value is 3.
INSTANTIATE_TEST_SUITE_P(
    UndoManager, UndoScript,
    ::testing::Values(
        ScriptCase{"OneTurnIsOneStep", "rrr|", 3, 1, 0}, ScriptCase{"EachTurnIsAStep", "r|r|r|", 3, 3, 0},
        ScriptCase{"UndoRestoresTheWholeTurn", "r|rr|u", 1, 1, 1},
        ScriptCase{"UndoClosesTheOpenGroupFirst", "rru", 0, 0, 1}, ScriptCase{"RedoReappliesTheTurn", "rr|uU", 2, 1, 0},
        ScriptCase{"UndoTwiceThenRedoOnce", "r|r|uuU", 1, 1, 1}, ScriptCase{"NewChangeClearsRedo", "r|r|u r|", 2, 2, 0},
        ScriptCase{"ExplicitGroupSpansTurns", "(r|r|r|)|", 3, 1, 0},
        ScriptCase{"NestedGroupsFoldIntoOneStep", "((r)(r))r|", 3, 1, 0},
        ScriptCase{"EmptyGroupsAreDropped", "()|(())|", 0, 0, 0}, ScriptCase{"EmptyTurnLeavesNoStep", "|", 0, 0, 0},
        ScriptCase{"DisabledRegistrationRecordsNothing", "dr|Dr|", 2, 1, 0},
        ScriptCase{"DisableNests", "ddr|Dr|Dr|", 3, 1, 0}, ScriptCase{"RemoveAllForgetsBothStacks", "r|r|u x", 1, 0, 0},
        ScriptCase{"RemoveAllReenablesRegistration", "d x r|", 1, 1, 0},
        ScriptCase{"UndoWithNestedGroupOpenIsRefused", "(r(r u))|", 2, 1, 0},
        ScriptCase{"UnbalancedEndIsIgnored", ")r|", 1, 1, 0}, ScriptCase{"UndoOnEmptyStackDoesNothing", "uU", 0, 0, 0}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST(UndoManager, ActionsRunInReverseOrderAndRegistrationsDuringUndoGoToRedo)
{
    UndoManager manager;
    QStringList journal;
    QObject target;
    // The action calls change again through a reference, so each replay registers the same k anew,
    // and change must stay alive while actions can still run. k itself is copied, as the parameter
    // is gone by then.
    std::function<void(int)> change = [&](int k) {
        manager.registerUndo(&target, [&, k] {
            // The two flags are formatted as 1 or 0, which records the manager's state at the
            // moment the action runs.
            journal
                << QString("undo %1 (undoing %2, redoing %3)").arg(k).arg(manager.isUndoing()).arg(manager.isRedoing());
            change(k);
        });
    };
    change(1);
    change(2);
    endTurn();
    manager.undo();
    EXPECT_EQ(journal, (QStringList{"undo 2 (undoing 1, redoing 0)", "undo 1 (undoing 1, redoing 0)"}));
    EXPECT_FALSE(manager.canUndo());
    ASSERT_TRUE(manager.canRedo());
    journal.clear();
    manager.redo();
    // The redo group was recorded in undo order, so redo runs it reversed again: 1 then 2.
    EXPECT_EQ(journal, (QStringList{"undo 1 (undoing 0, redoing 1)", "undo 2 (undoing 0, redoing 1)"}));
    EXPECT_TRUE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo()) << "the replayed step left the redo stack";
    EXPECT_FALSE(manager.isUndoing());
    EXPECT_FALSE(manager.isRedoing());
}

// Replaying a step registers an inverse, just as a new change does, but it must not clear the redo
// stack as a new change would. Here the value goes 2, 1, 0 by undo, then 1 and 2 by redo.
TEST(UndoManager, RedoKeepsTheRestOfTheRedoStack)
{
    UndoManager manager;
    Counter counter(manager);
    counter.set(1);
    endTurn();
    counter.set(2);
    endTurn();
    manager.undo();
    manager.undo();
    manager.redo();
    EXPECT_EQ(counter.value, 1);
    EXPECT_TRUE(manager.canRedo());
    manager.redo();
    EXPECT_EQ(counter.value, 2);
}

TEST(UndoManager, ActionNamesFollowTheStepAcrossUndoAndRedo)
{
    UndoManager manager;
    Counter counter(manager);
    EXPECT_EQ(manager.undoMenuItemTitle(), "Undo");
    counter.set(1);
    manager.setActionName("Add Note");
    endTurn();
    counter.set(2);
    // Set before the turn ends, so the name goes to the group still being built and not to the
    // "Add Note" step below it.
    manager.setActionName("Delete Annotation");
    EXPECT_EQ(manager.undoActionName(), "Delete Annotation") << "the open group is what undo would undo";
    endTurn();
    EXPECT_EQ(manager.undoMenuItemTitle(), "Undo Delete Annotation");

    manager.undo();
    EXPECT_EQ(manager.undoActionName(), "Add Note");
    EXPECT_EQ(manager.redoActionName(), "Delete Annotation");
    EXPECT_EQ(manager.redoMenuItemTitle(), "Redo Delete Annotation");
    manager.redo();
    // The name travelled to the redo stack with its step and comes back with it, although nothing
    // set it again.
    EXPECT_EQ(manager.undoActionName(), "Delete Annotation");
    EXPECT_EQ(manager.redoActionName(), QString());
    EXPECT_EQ(manager.redoMenuItemTitle(), "Redo");

    // Naming while no group is open renames the step on top of the undo stack.
    manager.setActionName("Edit Note");
    EXPECT_EQ(manager.undoActionName(), "Edit Note");
}

TEST(UndoManager, SetActionNameWhileUndoingNamesTheRedoStep)
{
    UndoManager manager;
    QObject target;
    // While undo runs, both the new registration and the name belong to the group being collected
    // for redo; "Original" stays with the step being undone.
    manager.registerUndo(&target, [&] {
        manager.registerUndo(&target, [] {});
        manager.setActionName("Rotate Page");
    });
    manager.setActionName("Original");
    endTurn();
    manager.undo();
    EXPECT_EQ(manager.redoActionName(), "Rotate Page");
}

TEST(UndoManager, DestroyedQObjectTargetLosesItsActions)
{
    UndoManager manager;
    QObject keeper;
    int kept = 0, lost = 0;
    auto doomed = std::make_unique<QObject>();
    manager.registerUndo(&keeper, [&] { ++kept; });
    // Shares a step with keeper's action, so destroying doomed must thin out this step without
    // dropping it, whereas the next step loses its only action.
    manager.registerUndo(doomed.get(), [&] { ++lost; });
    endTurn();
    manager.registerUndo(doomed.get(), [&] { ++lost; });
    endTurn();
    doomed.reset();

    EXPECT_TRUE(manager.canUndo());
    manager.undo(); // the second step had only the destroyed target: it is gone, so the first runs
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManager, TargetDestroyedDuringUndoIsNotCalled)
{
    UndoManager manager;
    auto second = std::make_unique<QObject>();
    QObject first;
    bool secondCalled = false;
    // Registered first, so the reversed order of undo reaches it last, after its target has been
    // destroyed.
    manager.registerUndo(second.get(), [&] { secondCalled = true; });
    manager.registerUndo(&first, [&] { second.reset(); }); // runs first and destroys the other target
    endTurn();
    manager.undo();
    EXPECT_FALSE(secondCalled);
}

TEST(UndoManager, ExpiredSharedTargetIsSkippedAndNotUndoable)
{
    UndoManager manager;
    auto model = std::make_shared<int>(5);
    int calls = 0;
    // The manager must not keep the model alive: releasing the test's own pointer is enough to
    // make the step vanish from canUndo().
    manager.registerUndo(model, [&calls] { ++calls; });
    endTurn();
    EXPECT_TRUE(manager.canUndo());
    model.reset();
    EXPECT_FALSE(manager.canUndo());
    EXPECT_EQ(manager.undoActionName(), QString());
    manager.undo();
    EXPECT_EQ(calls, 0);
}

// Covers three kinds of target: a QObject, a shared pointer and a bare address used as a key. The
// first step holds a1, b1, s1 and k1; removing a and shared leaves b1 and k1, which undo runs in
// reverse.
TEST(UndoManager, RemoveAllActionsWithTargetKeepsOtherTargets)
{
    UndoManager manager;
    QObject a, b;
    auto shared = std::make_shared<int>(0);
    int opaqueKey = 0;
    QStringList journal;
    manager.registerUndo(&a, [&] { journal << "a1"; });
    manager.registerUndo(&b, [&] { journal << "b1"; });
    manager.registerUndo(shared, [&] { journal << "s1"; });
    // The cast passes a plain address, which carries identity but says nothing about the lifetime
    // of what it points to.
    manager.registerUndo(static_cast<const void*>(&opaqueKey), [&] { journal << "k1"; });
    endTurn();
    manager.registerUndo(&a, [&] { journal << "a2"; });
    endTurn();

    manager.removeAllActions(&a);
    manager.removeAllActions(shared);
    EXPECT_TRUE(manager.canUndo());
    manager.undo();
    EXPECT_EQ(journal, (QStringList{"k1", "b1"}));
    // The newer step held nothing but a2 and was dropped whole, so the single undo above already
    // reached the older step.
    EXPECT_FALSE(manager.canUndo()) << "the step that held only a's action is gone";

    manager.removeAllActions(static_cast<const void*>(&opaqueKey));
    manager.removeAllActions(&b);
    EXPECT_FALSE(manager.canRedo());
}

TEST(UndoManager, RemoveAllActionsFromInsideAnUndoAction)
{
    UndoManager manager;
    QObject target;
    bool later = false;
    manager.registerUndo(&target, [&] { later = true; });
    // Registered last, so it runs first, with the other action of the step still to come. Its own
    // registration goes into the redo group under construction, which removeAllActions() must
    // discard as well.
    manager.registerUndo(&target, [&] {
        manager.registerUndo(&target, [] {});
        manager.removeAllActions();
    });
    endTurn();
    manager.undo();
    EXPECT_TRUE(later) << "the rest of the step still runs";
    // Clearing everything in the middle of an undo must still let that undo finish and unwind its
    // state.
    EXPECT_FALSE(manager.isUndoing());
    EXPECT_EQ(manager.groupingLevel(), 0);
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
}

TEST(UndoManager, ReentrantUndoIsRefused)
{
    UndoManager manager;
    QObject target;
    int runs = 0;
    manager.registerUndo(&target, [&] { ++runs; });
    endTurn();
    // This newer step is undone first. Were the nested undo accepted, the older step would run too
    // and runs would be 2.
    manager.registerUndo(&target, [&] {
        ++runs;
        manager.undo();
        manager.redo();
    });
    endTurn();
    manager.undo();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(manager.canUndo());
}

TEST(UndoManager, ThrowingActionLeavesTheManagerUsable)
{
    UndoManager manager;
    QObject target;
    manager.registerUndo(&target, [] { throw std::runtime_error("boom"); });
    endTurn();
    // The exception passes through undo() to the caller, so the undoing state and any open group
    // have to be unwound on that path too.
    EXPECT_THROW(manager.undo(), std::runtime_error);
    EXPECT_FALSE(manager.isUndoing());
    EXPECT_EQ(manager.groupingLevel(), 0);
    // A fresh change shows that registrations go to the undo stack again: 0 becomes 4, and undo
    // brings it back to 0.
    Counter counter(manager);
    counter.set(4);
    endTurn();
    manager.undo();
    EXPECT_EQ(counter.value, 0);
}

TEST(UndoManager, LevelsOfUndoKeepsTheNewestSteps)
{
    UndoManager manager;
    Counter counter(manager);
    manager.setLevelsOfUndo(3);
    for (int i = 1; i <= 5; ++i) {
        counter.set(i);
        endTurn();
    }
    // Of the five steps the oldest two were dropped; the walk undoes the changes to 5, 4 and 3 and
    // then redoes them.
    EXPECT_EQ(countSteps(manager, true), 3);
    // Lowering the limit trims steps already recorded. The one left is the change from 4 to 5, so
    // undoing it gives 4.
    manager.setLevelsOfUndo(1);
    EXPECT_EQ(countSteps(manager, true), 1);
    manager.undo();
    EXPECT_EQ(counter.value, 4);
    // Zero means no limit, so all 20 steps of the loop are kept.
    manager.setLevelsOfUndo(0);
    for (int i = 0; i < 20; ++i) {
        counter.set(i);
        endTurn();
    }
    EXPECT_EQ(countSteps(manager, true), 20);
}

TEST(UndoManager, WithoutGroupingByEventRegistrationNeedsAnExplicitGroup)
{
    UndoManager manager;
    manager.setGroupsByEvent(false);
    Counter counter(manager);
    counter.set(1); // no group open: not recorded
    endTurn();
    EXPECT_FALSE(manager.canUndo());

    // Only the change to 2 is recorded, with 1 as its old value, so the undo below stops at 1 and
    // not at 0.
    manager.beginUndoGrouping();
    counter.set(2);
    endTurn();
    EXPECT_EQ(manager.groupingLevel(), 1) << "nothing closes the group on its own";
    manager.undo(); // closes the open top-level group, then undoes it
    EXPECT_EQ(counter.value, 1);
    EXPECT_EQ(manager.groupingLevel(), 0);
}

TEST(UndoManager, PostsNotificationsInOrder)
{
    UndoManager manager;
    UndoManager other;
    QStringList seen;
    // The null name lets through whatever this manager posts, while the object filter keeps out
    // the notifications of other.
    auto token = NotificationCenter::defaultCenter().addObserver(QString(), &manager, [&](const Notification& n) {
        // Works on a copy of the name because remove() edits in place. The suffix is the grouping
        // level at delivery, so an opened top-level group is logged as "DidOpenUndoGroup@1".
        seen << QString(n.name).remove("NSUndoManager").remove("Notification") + "@"
                    + QString::number(manager.groupingLevel());
    });
    QObject target;
    // Registers itself again when it runs, so that undo leaves a step for redo to replay.
    std::function<void()> again = [&] { manager.registerUndo(&target, again); };
    other.registerUndo(&target, [] {}); // another manager's notifications are not ours
    manager.registerUndo(&target, again);
    // An empty group nested in the automatic one that the registration opened, so it sits at level
    // 2.
    manager.beginUndoGrouping();
    manager.endUndoGrouping();
    endTurn();
    // The levels show when each notification is sent: WillClose still sees the group open, and
    // DidClose sees the level already lowered, so closing the inner group logs 2 and then 1.
    EXPECT_EQ(seen, (QStringList{"DidOpenUndoGroup@1", "Checkpoint@1", "DidOpenUndoGroup@2", "Checkpoint@2",
                                 "WillCloseUndoGroup@2", "DidCloseUndoGroup@1", "Checkpoint@1", "WillCloseUndoGroup@1",
                                 "DidCloseUndoGroup@0"}));
    seen.clear();
    manager.undo();
    // The undo itself is announced at level 0; the group in between is the one collecting the
    // inverse for redo.
    EXPECT_EQ(seen, (QStringList{"WillUndoChange@0", "DidOpenUndoGroup@1", "Checkpoint@1", "WillCloseUndoGroup@1",
                                 "DidCloseUndoGroup@0", "DidUndoChange@0"}));
    seen.clear();
    manager.redo();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), "WillRedoChange@0");
    EXPECT_EQ(seen.last(), "DidRedoChange@0");
    // The handler refers to locals of this test, so it must not stay registered once they are
    // gone.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(UndoManager, ObserverMayRegisterWhenAGroupCloses)
{
    // A client that keeps per-step state forgets it when the top-level group closes; doing
    // more work from that notification must not corrupt the stacks.
    UndoManager manager;
    QObject target;
    int closes = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(NSUndoManagerDidCloseUndoGroupNotification, &manager,
                                                                 [&](const Notification&) {
                                                                     // Inner groups are ignored, and only the first
                                                                     // top-level close registers more work; without that
                                                                     // limit each close would start another group.
                                                                     if (manager.groupingLevel() == 0 && ++closes == 1)
                                                                         manager.registerUndo(&target, [] {});
                                                                 });
    manager.registerUndo(&target, [] {});
    endTurn();
    // The registration made while the first group closed opens a group of its own, and this turn
    // end makes sure that one is closed as well.
    endTurn();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(countSteps(manager, true), 2);
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(UndoManager, DestroyingTheManagerWithAGroupOpenIsSafe)
{
    QObject target;
    {
        UndoManager manager;
        // Opens the automatic group, and the manager is destroyed before the turn that would close
        // it.
        manager.registerUndo(&target, [] {});
    }
    endTurn(); // the pending end-of-turn close must not touch the destroyed manager
    SUCCEED();
}

// The clean state follows the steps: undone back to the mark it is clean again, and so is a
// step redone to it; a step being built, or a new step after undoing past the mark, is not.
TEST(UndoManager, TheCleanStateIsWhereTheStepsLeadBackTo)
{
    struct Case {
        const char* name;
        const char* script; // as ScriptCase's, 'm' marking the clean state
        bool clean;
    };
    // The mark is a place among the steps, not a value. In "r|mr|r|uu" two undos lead back to it,
    // one does not. In "r|mur|Uu" the new step replaces the marked one, so redo finds nothing and
    // undo ends before the first step, where the state is no longer clean.
    const Case cases[] = {
        {"fresh", "", true},
        {"a step", "r|", false},
        {"a step being built", "r", false},
        {"a step undone", "r|u", true},
        {"a step undone and redone", "r|uU", false},
        {"marked after a step", "r|m", true},
        {"marked, then undone", "r|mu", false},
        {"marked, undone and redone", "r|muU", true},
        {"two steps, both undone", "r|r|uu", true},
        {"marked in the middle, undone to it", "r|mr|r|u", false},
        {"marked in the middle, undone to it twice", "r|mr|r|uu", true},
        {"a new step after undoing past the mark", "r|mur|Uu", false},
        {"emptied", "r|r|x", true},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since all rows run inside one test.
        SCOPED_TRACE(c.name);
        UndoManager manager;
        Counter counter(manager);
        // No turn is ended afterwards, because the row "r" has to be judged with its group still
        // open.
        runScript(manager, counter, c.script);
        EXPECT_EQ(manager.isClean(), c.clean);
    }
}
