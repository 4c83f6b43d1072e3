#pragma once

#include <QString>

#include <functional>

class UndoManager;

// Naming and bounding the steps edits record, shared by the edit commands and by those who run
// several edits as one step.
namespace ZVUndoSteps {

// Whether the undo manager is replaying a step (undoing or redoing it).
bool isReplaying(const UndoManager* undo);

// Names the step being recorded. An undo or redo keeps the name of the step it replays, so
// undoing "Add Note" offers "Redo Add Note" rather than the name of the inverse.
void name(UndoManager* undo, const QString& name);

// Renames the step still being built, after the edits inside it named it: a gesture that ends up
// moving or resizing what it made says so. Nothing when no step is open (it would rename the one
// before) or while replaying.
void renameOpenStep(UndoManager* undo, const QString& name);

// Everything `change` does is one step named `name`, however many edits it makes.
void asOneStep(UndoManager* undo, const QString& name, const std::function<void()>& change);

// A step that spans several events (a press, its drags and its release): opened by `open`, which
// answers whether it opened one (none without an undo manager), and ended by `close`.
bool open(UndoManager* undo);
void close(UndoManager* undo);

} // namespace ZVUndoSteps
