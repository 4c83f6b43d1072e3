#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Notification names posted on NotificationCenter::defaultCenter() with the manager as object.
inline const QString NSUndoManagerCheckpointNotification = QStringLiteral("NSUndoManagerCheckpointNotification");
inline const QString NSUndoManagerDidOpenUndoGroupNotification =
    QStringLiteral("NSUndoManagerDidOpenUndoGroupNotification");
inline const QString NSUndoManagerWillCloseUndoGroupNotification =
    QStringLiteral("NSUndoManagerWillCloseUndoGroupNotification");
inline const QString NSUndoManagerDidCloseUndoGroupNotification =
    QStringLiteral("NSUndoManagerDidCloseUndoGroupNotification");
inline const QString NSUndoManagerWillUndoChangeNotification =
    QStringLiteral("NSUndoManagerWillUndoChangeNotification");
inline const QString NSUndoManagerDidUndoChangeNotification = QStringLiteral("NSUndoManagerDidUndoChangeNotification");
inline const QString NSUndoManagerWillRedoChangeNotification =
    QStringLiteral("NSUndoManagerWillRedoChangeNotification");
inline const QString NSUndoManagerDidRedoChangeNotification = QStringLiteral("NSUndoManagerDidRedoChangeNotification");

// Records inverse actions in groups and replays them as undo and redo.
//
// - An action is registered with a target. A QObject target is held weakly: once it is
//   destroyed its actions are dropped. A shared_ptr target is held weakly too and its actions
//   are skipped once it has expired. A plain pointer target is only an identity key for
//   removeAllActions(target); keeping it alive is the caller's business.
// - With groupsByEvent (the default) the first registration of a main-loop turn opens a
//   top-level group that closes when control returns to the event loop, so everything one
//   event does is one undo step. Explicit begin/endUndoGrouping nest inside it, and while an
//   explicit group is open the turn's group stays open too, so a gesture that spans several
//   events (press, drags, release) is still one step.
// - undo() first closes a top-level group that is still open, then runs the actions of the top
//   group in reverse order. What those actions register goes to the redo stack, named as the
//   undone group; what redo() runs registers onto the undo stack. A registration made outside
//   undo and redo clears the redo stack.
// - Groups without actions are dropped when they close.
// - DidCloseUndoGroup is posted for every closed group, nested ones included; an observer that
//   cares only about top-level groups checks groupingLevel() == 0.
// Main thread only.
class UndoManager : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    void registerUndo(QObject* target, Action action);
    void registerUndo(const void* target, Action action);
    template <class T>
    void registerUndo(const std::shared_ptr<T>& target, Action action)
    {
        registerEntry(target.get(), nullptr, std::weak_ptr<const void>(target), static_cast<bool>(target),
                      std::move(action));
    }

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return int(m_openGroups.size()); }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }

    // Names the group being built (the one undo or redo is filling while replaying), or, when
    // no group is open, the group on top of the undo stack.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo <name>" / "Redo <name>", or the bare word when the step has no name.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    // Forgets both stacks and any open groups, and enables registration again.
    void removeAllActions();
    void removeAllActions(QObject* target);
    void removeAllActions(const void* target);
    template <class T>
    void removeAllActions(const std::shared_ptr<T>& target)
    {
        removeAllActions(static_cast<const void*>(target.get()));
    }

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    // Maximum number of steps kept on each stack; 0 means no limit.
    void setLevelsOfUndo(int levels);

    // The state the steps lead to, as a file holds it: markClean() takes the present one (a save,
    // say), and isClean() answers whether undo and redo have come back to it, with no step open.
    // A step undone and redone is the same step again; a new step after undoing past the mark
    // makes it unreachable. A fresh manager, and one emptied by removeAllActions(), is clean.
    void markClean();
    bool isClean() const;

private:
    struct Entry {
        const void* key = nullptr;
        QPointer<QObject> object;
        bool tracksObject = false;
        std::weak_ptr<const void> shared;
        bool tracksShared = false;
        Action action;
        bool alive() const;
    };
    struct Group {
        std::vector<Entry> entries;
        QString actionName;
        // Which step it is; kept as the step moves between the stacks by undo and redo. 0 while
        // it is being built outside undo and redo.
        quint64 step = 0;
        bool hasLiveEntry() const;
    };
    using Stack = std::vector<Group>; // back() is the top

    void registerEntry(const void* key, QObject* object, std::weak_ptr<const void> shared, bool tracksShared,
                       Action action);
    void openGroup(const QString& name, bool automatic);
    void closeGroup();
    void scheduleEndOfTurn();
    void endOfTurn();
    void replay(Stack& from, bool undoing);
    // Each answers whether it dropped a step.
    bool trim(Stack& stack) const;
    static bool pruneDead(Stack& stack);
    void stepsDropped(bool wasClean);
    static const Group* topLiveGroup(const Stack& stack);
    void post(const QString& name);
    void trackDestruction(QObject* object);
    void dropActions(const void* key);

    Stack m_undoStack;
    Stack m_redoStack;
    std::vector<Group> m_openGroups; // front() is the top-level group
    bool m_automaticGroupOpen = false;
    bool m_endOfTurnScheduled = false;
    bool m_groupsByEvent = true;
    bool m_undoing = false;
    bool m_redoing = false;
    int m_disableCount = 0;
    int m_levelsOfUndo = 0;
    quint64 m_generation = 0; // bumped by removeAllActions so a replay in progress notices
    quint64 m_lastStep = 0;
    // The step on top of the undo stack in the clean state (0: none).
    static constexpr quint64 kUnreachableStep = ~quint64(0);
    quint64 m_cleanStep = 0;
    quint64 topStep() const { return m_undoStack.empty() ? 0 : m_undoStack.back().step; }
    QSet<const QObject*> m_trackedObjects;
};
