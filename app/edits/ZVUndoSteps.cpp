/*
 * Opens, names and closes undo groups on a manager that may be null. The name has to be set while
 * the group is still open, so asOneStep names before it closes.
 */
#include "edits/ZVUndoSteps.h"

#include "foundation/UndoManager.h"

namespace ZVUndoSteps {

bool isReplaying(const UndoManager* undo)
{
    return undo && (undo->isUndoing() || undo->isRedoing());
}

void name(UndoManager* undo, const QString& name)
{
    if (undo && !isReplaying(undo) && !name.isEmpty())
        undo->setActionName(name);
}

void renameOpenStep(UndoManager* undo, const QString& name)
{
    if (undo && undo->groupingLevel() > 0)
        ZVUndoSteps::name(undo, name);
}

void asOneStep(UndoManager* undo, const QString& name, const std::function<void()>& change)
{
    // Without a manager the change still runs; it is just not grouped or named.
    const bool opened = open(undo);
    change();
    if (opened) {
        ZVUndoSteps::name(undo, name);
        close(undo);
    }
}

bool open(UndoManager* undo)
{
    if (!undo)
        return false;
    undo->beginUndoGrouping();
    return true;
}

void close(UndoManager* undo)
{
    // Something inside may have dropped every open group (the undo manager cleared).
    if (undo && undo->groupingLevel() > 0)
        undo->endUndoGrouping();
}

} // namespace ZVUndoSteps
