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

} // namespace ZVUndoSteps
