/*
 * Records actions in groups and plays them back as undo and redo steps. registerUndo puts an
 * action in the innermost open group, opening an automatic one for the event loop turn if needed;
 * closing the outermost group makes it one step on a stack. undo and redo take a step off one
 * stack and run it while a new group collects what the actions register, which becomes the step on
 * the other stack. Notifications are sent synchronously along the way, so observers can change the
 * manager in the middle of an operation. Step numbers stay with a step as it moves between stacks
 * and serve to recognise the clean state.
 */
#include "UndoManager.h"

#include "NotificationCenter.h"

#include <QTimer>
#include <QtGlobal>

#include <algorithm>

// An entry that tracks nothing counts as alive until it is removed.
bool UndoManager::Entry::alive() const
{
    if (tracksObject && !object)
        return false;
    if (tracksShared && shared.expired())
        return false;
    return true;
}

bool UndoManager::Group::hasLiveEntry() const
{
    return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.alive(); });
}

UndoManager::UndoManager(QObject* parent)
    : QObject(parent)
{
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(QObject* target, Action action)
{
    registerEntry(target, target, {}, false, std::move(action));
}

// The lifetime of a plain pointer is not followed, so its actions stay live until removeAllActions
// is called with the same address.
void UndoManager::registerUndo(const void* target, Action action)
{
    registerEntry(target, nullptr, {}, false, std::move(action));
}

void UndoManager::registerEntry(const void* key, QObject* object, std::weak_ptr<const void> shared, bool tracksShared,
                                Action action)
{
    if (!action || m_disableCount > 0)
        return;
    if (m_openGroups.empty()) {
        if (!m_groupsByEvent) {
            qWarning("UndoManager: an action was registered outside any undo group and is dropped");
            return;
        }
        openGroup(QString(), true);
    }
    // A new change makes the redo steps obsolete. During a replay the registrations are the
    // reverse of the step being run, so the remaining redo steps stay.
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();

    Entry entry;
    entry.key = key;
    if (object) {
        entry.object = object;
        entry.tracksObject = true;
        trackDestruction(object);
    }
    entry.shared = std::move(shared);
    entry.tracksShared = tracksShared;
    entry.action = std::move(action);
    m_openGroups.back().entries.push_back(std::move(entry));
}

// One connection serves all actions of an object. The address leaves the set on destruction, so a
// new object at the same address gets a connection of its own.
void UndoManager::trackDestruction(QObject* object)
{
    if (m_trackedObjects.contains(object))
        return;
    m_trackedObjects.insert(object);
    connect(object, &QObject::destroyed, this, [this, object] {
        m_trackedObjects.remove(object);
        dropActions(object);
    });
}

void UndoManager::beginUndoGrouping()
{
    // An explicit group opened while nothing is open nests inside the turn's automatic group,
    // so a gesture that spans several events stays one step and the turn still closes it.
    if (m_openGroups.empty() && m_groupsByEvent && !m_undoing && !m_redoing)
        openGroup(QString(), true);
    openGroup(QString(), false);
}

void UndoManager::endUndoGrouping()
{
    if (m_openGroups.empty()) {
        qWarning("UndoManager: endUndoGrouping without a matching beginUndoGrouping");
        return;
    }
    closeGroup();
}

void UndoManager::openGroup(const QString& name, bool automatic)
{
    const bool topLevel = m_openGroups.empty();
    if (!topLevel)
        post(NSUndoManagerCheckpointNotification);
    Group group;
    group.actionName = name;
    m_openGroups.push_back(std::move(group));
    if (topLevel) {
        // Describes the outermost group only; groups nested inside it leave it alone.
        m_automaticGroupOpen = automatic;
        if (automatic)
            scheduleEndOfTurn();
    }
    post(NSUndoManagerDidOpenUndoGroupNotification);
}

void UndoManager::closeGroup()
{
    post(NSUndoManagerCheckpointNotification);
    post(NSUndoManagerWillCloseUndoGroupNotification);
    // Checked after the posts rather than before, because back() on an empty list would be
    // undefined.
    if (m_openGroups.empty()) // an observer emptied the manager
        return;
    Group group = std::move(m_openGroups.back());
    m_openGroups.pop_back();
    if (!m_openGroups.empty()) {
        auto& parent = m_openGroups.back().entries;
        // A nested group does not become a step: its actions join the parent in order, and its
        // name is lost.
        std::move(group.entries.begin(), group.entries.end(), std::back_inserter(parent));
        if (m_openGroups.size() == 1 && m_automaticGroupOpen)
            scheduleEndOfTurn();
    } else {
        m_automaticGroupOpen = false;
        // A group in which nothing was registered leaves no step behind.
        if (!group.entries.empty()) {
            // A step of 0 marks a new change. During a replay the group already has the number of
            // the step being replayed and keeps it.
            if (group.step == 0)
                group.step = ++m_lastStep;
            // What is registered while undoing is for redo; ordinary changes and those made while
            // redoing go to the undo stack.
            Stack& stack = m_undoing ? m_redoStack : m_undoStack;
            const bool wasClean = isClean();
            stack.push_back(std::move(group));
            if (trim(stack))
                stepsDropped(wasClean);
        }
    }
    post(NSUndoManagerDidCloseUndoGroupNotification);
}

void UndoManager::scheduleEndOfTurn()
{
    // One pending timer is enough: if undo closes the group early and another opens in the same
    // turn, the timer closes that one.
    if (m_endOfTurnScheduled)
        return;
    m_endOfTurnScheduled = true;
    // A zero timer fires once control is back in the event loop, after the current event.
    QTimer::singleShot(0, this, &UndoManager::endOfTurn);
}

void UndoManager::endOfTurn()
{
    // Cleared first, so that observers of the closing group can open another and have it
    // scheduled.
    m_endOfTurnScheduled = false;
    // With an explicit group still open inside the automatic one, closing waits: the explicit
    // group's end schedules this again.
    if (m_automaticGroupOpen && m_openGroups.size() == 1 && !m_undoing && !m_redoing)
        closeGroup();
}

// Names the outermost group, the one whose name survives closing. With no group open, the latest
// undo step is renamed, and with no step either the name is dropped.
void UndoManager::setActionName(const QString& name)
{
    if (!m_openGroups.empty())
        m_openGroups.front().actionName = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().actionName = name;
}

namespace {

template <class Groups>
bool anyLive(const Groups& groups)
{
    return std::any_of(groups.begin(), groups.end(), [](const auto& g) { return g.hasLiveEntry(); });
}

} // namespace

// Passes over steps whose targets are all gone, since these stay on the stack until a replay or a
// removal clears them. The pointer is valid only until the stack changes.
const UndoManager::Group* UndoManager::topLiveGroup(const Stack& stack)
{
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->hasLiveEntry())
            return &*it;
    }
    return nullptr;
}

QString UndoManager::undoActionName() const
{
    if (!m_undoing && anyLive(m_openGroups))
        return m_openGroups.front().actionName;
    const Group* group = topLiveGroup(m_undoStack);
    return group ? group->actionName : QString();
}

QString UndoManager::redoActionName() const
{
    if (m_undoing && anyLive(m_openGroups))
        return m_openGroups.front().actionName;
    const Group* group = topLiveGroup(m_redoStack);
    return group ? group->actionName : QString();
}

QString UndoManager::undoMenuItemTitle() const
{
    const QString name = undoActionName();
    return name.isEmpty() ? tr("Undo") : tr("Undo %1").arg(name);
}

QString UndoManager::redoMenuItemTitle() const
{
    const QString name = redoActionName();
    return name.isEmpty() ? tr("Redo") : tr("Redo %1").arg(name);
}

// An open group counts because undo closes it first and so makes it the top step. While undoing,
// its content is bound for the redo stack and counts in canRedo instead.
bool UndoManager::canUndo() const
{
    return (!m_undoing && anyLive(m_openGroups)) || topLiveGroup(m_undoStack);
}

bool UndoManager::canRedo() const
{
    return (m_undoing && anyLive(m_openGroups)) || topLiveGroup(m_redoStack);
}

void UndoManager::undo()
{
    if (m_undoing || m_redoing) {
        qWarning("UndoManager: undo requested while undoing or redoing; ignored");
        return;
    }
    if (m_openGroups.size() > 1) {
        qWarning("UndoManager: undo requested with nested undo groups open; ignored");
        return;
    }
    // Turns the current turn's changes into a step right away, so that they are what gets undone.
    if (m_openGroups.size() == 1)
        closeGroup();
    replay(m_undoStack, true);
}

void UndoManager::redo()
{
    if (m_undoing || m_redoing) {
        qWarning("UndoManager: redo requested while undoing or redoing; ignored");
        return;
    }
    if (!m_openGroups.empty()) {
        qWarning("UndoManager: redo requested with an undo group open; ignored");
        return;
    }
    replay(m_redoStack, false);
}

void UndoManager::replay(Stack& from, bool undoing)
{
    // Cleanness is read before pruning, which may remove the top step. Without pruning, a step
    // with only dead targets would use up an undo and change nothing.
    if (const bool wasClean = isClean(); pruneDead(from))
        stepsDropped(wasClean);
    if (from.empty())
        return;
    post(undoing ? NSUndoManagerWillUndoChangeNotification : NSUndoManagerWillRedoChangeNotification);
    if (from.empty()) // an observer emptied the manager
        return;
    // Moved off the stack before anything runs, so an action that clears the stacks cannot destroy
    // the group being iterated.
    Group group = std::move(from.back());
    from.pop_back();

    bool& flag = undoing ? m_undoing : m_redoing;
    flag = true;
    const quint64 generation = m_generation;
    // Gathers the reverse actions under the same name. Undoing step 7 thus leaves a step 7 with
    // that name on the redo stack.
    openGroup(group.actionName, false);
    // What the replay registers is the same step, going the other way.
    m_openGroups.front().step = group.step;

    auto finish = [&] {
        // Actions that left groups open, or that emptied the manager, must not leave it stuck.
        if (generation == m_generation) {
            // Must run while the flag is still set, as closeGroup uses m_undoing to choose the
            // stack.
            while (!m_openGroups.empty())
                closeGroup();
        }
        flag = false;
    };
    try {
        // Last registered runs first: actions A, B run as B, A. Their reverses are recorded in
        // that order, so redo runs A's before B's. Each target is checked at its turn because an
        // earlier action may have destroyed it.
        for (auto it = group.entries.rbegin(); it != group.entries.rend(); ++it) {
            if (it->alive())
                it->action();
        }
    } catch (...) {
        // What was registered before the exception is still closed into a step; the final
        // notification is not sent.
        finish();
        throw;
    }
    finish();
    post(undoing ? NSUndoManagerDidUndoChangeNotification : NSUndoManagerDidRedoChangeNotification);
}

void UndoManager::removeAllActions()
{
    m_cleanStep = 0;
    m_undoStack.clear();
    m_redoStack.clear();
    m_openGroups.clear();
    m_automaticGroupOpen = false;
    m_disableCount = 0;
    // Tells a replay in progress that its groups are gone, so it closes none that were opened
    // since.
    ++m_generation;
}

void UndoManager::removeAllActions(QObject* target)
{
    dropActions(target);
}

void UndoManager::removeAllActions(const void* target)
{
    dropActions(target);
}

void UndoManager::dropActions(const void* key)
{
    const bool wasClean = isClean();
    const size_t steps = m_undoStack.size() + m_redoStack.size();
    auto drop = [key](std::vector<Entry>& entries) {
        std::erase_if(entries, [key](const Entry& e) { return e.key == key; });
    };
    for (Stack* stack : {&m_undoStack, &m_redoStack}) {
        for (Group& group : *stack)
            drop(group.entries);
        std::erase_if(*stack, [](const Group& g) { return g.entries.empty(); });
    }
    // An open group stays open even when emptied, as its end is still to come.
    for (Group& group : m_openGroups)
        drop(group.entries);
    if (m_undoStack.size() + m_redoStack.size() != steps)
        stepsDropped(wasClean);
}

// True only if a whole step vanished; a step that lost one of two actions is still there and does
// not count.
bool UndoManager::pruneDead(Stack& stack)
{
    for (Group& group : stack)
        std::erase_if(group.entries, [](const Entry& e) { return !e.alive(); });
    return std::erase_if(stack, [](const Group& g) { return g.entries.empty(); }) > 0;
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disableCount == 0) {
        qWarning("UndoManager: enableUndoRegistration without a matching disableUndoRegistration");
        return;
    }
    --m_disableCount;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    m_levelsOfUndo = std::max(0, levels);
    const bool wasClean = isClean();
    const bool undoTrimmed = trim(m_undoStack);
    // Both stacks must be trimmed, so the undo result is taken beforehand; trimming on the right
    // of || could be skipped.
    if (trim(m_redoStack) || undoTrimmed)
        stepsDropped(wasClean);
}

void UndoManager::markClean()
{
    m_cleanStep = topStep();
}

bool UndoManager::isClean() const
{
    // Changes in a group still open have no step number yet, so they are looked for separately. An
    // open but empty group does not matter.
    const bool building = std::any_of(m_openGroups.begin(), m_openGroups.end(),
                                      [](const Group& group) { return !group.entries.empty(); });
    return !building && topStep() == m_cleanStep;
}

// Zero means no limit. The oldest steps are at the front: with five steps and a limit of 3, the
// first two go.
bool UndoManager::trim(Stack& stack) const
{
    if (m_levelsOfUndo <= 0 || stack.size() <= size_t(m_levelsOfUndo))
        return false;
    stack.erase(stack.begin(), stack.end() - m_levelsOfUndo);
    return true;
}

void UndoManager::stepsDropped(bool wasClean)
{
    // Without a step it took, the way back to the clean state may be gone: it is only known to
    // be where the manager is, when it was clean.
    m_cleanStep = wasClean ? topStep() : kUnreachableStep;
}

void UndoManager::post(const QString& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}
