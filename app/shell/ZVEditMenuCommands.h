#pragma once

#include <QString>

class QWidget;

// The Edit menu's commands ("undo:", "redo:", "cut:", "copy:", "paste:", "delete:",
// "selectAll:") go to what has the keyboard: a text field edits its text, a PDF view (or what
// lies inside one) runs its own edit commands and its undo manager's steps, a list or grid
// that can hold several rows selects all of them, and a list whose Delete key deletes its
// selected rows (the sidebar's) deletes them for Delete. With the focus elsewhere they go to the
// selected PDF view. Commands are called on their target, never sent to it as their keys: the
// keys are the menu items' own shortcuts, which would run the command again.
namespace ZVEditMenuCommands {

bool isEditCommand(const QString& action);

// What runs `action` in `window`: the focused widget of the window that takes it, else
// `fallback`.
QWidget* target(const QString& action, QWidget* window, QWidget* fallback);

// Whether the command can run on `target` now; `title` becomes the item's title where it
// depends on the target ("Undo Move" for undo), and is left alone otherwise.
bool validate(const QString& action, QWidget* target, QString* title);

void perform(const QString& action, QWidget* target);

} // namespace ZVEditMenuCommands
