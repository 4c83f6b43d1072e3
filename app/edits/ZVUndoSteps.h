#pragma once

#include <QString>

class UndoManager;

// Naming the step an edit records, shared by the edit commands.
namespace ZVUndoSteps {

// Whether the undo manager is replaying a step (undoing or redoing it).
bool isReplaying(const UndoManager* undo);

// Names the step being recorded. An undo or redo keeps the name of the step it replays, so
// undoing "Add Note" offers "Redo Add Note" rather than the name of the inverse.
void name(UndoManager* undo, const QString& name);

} // namespace ZVUndoSteps
