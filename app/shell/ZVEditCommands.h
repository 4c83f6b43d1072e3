#pragma once

#include <QString>

class QWidget;

// The Edit menu's commands ("undo:", "redo:", "cut:", "copy:", "paste:", "delete:",
// "selectAll:") go to what has the keyboard: a text field edits its text, and a PDF view (or
// what lies inside one) runs its own edit commands and its undo manager's steps. With the focus
// elsewhere they go to the selected PDF view.
namespace ZVEditCommands {

bool isEditCommand(const QString& action);

// The focused widget of `window` that takes edit commands, else `fallback`.
QWidget* target(QWidget* window, QWidget* fallback);

// Whether the command can run on `target` now; `title` becomes the item's title where it
// depends on the target ("Undo Move" for undo), and is left alone otherwise.
bool validate(const QString& action, QWidget* target, QString* title);

void perform(const QString& action, QWidget* target);

} // namespace ZVEditCommands
