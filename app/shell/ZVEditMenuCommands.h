#pragma once

#include <QString>

class PDFContents;
class QWidget;

// The Edit menu's commands (undo, redo, cut, copy, paste, delete, select all) go to what has the keyboard: a text field edits its text, a PDF view (or what
// lies inside one) runs its own edit commands and its undo manager's steps, a list or grid
// that can hold several rows selects all of them, a list whose Delete key deletes its
// selected rows (the sidebar's) deletes them for Delete, and a page grid of the pages editor
// copies, pastes, deletes and selects its pages. With the focus elsewhere they go to the
// fallback the window gives (its selected PDF view, or the selected page grid while the pages
// editor hides the views). Commands are called on their target, never sent to it as their keys: the
// keys are the menu items' own shortcuts, which would run the command again.
// In the order of the Edit menu.
enum class ZVEditCommand { undo, redo, cut, copy, paste, remove, selectAll };

namespace ZVEditMenuCommands {

// The name the command's menu item sends ("undo:", …, "delete:" for remove).
const char* name(ZVEditCommand command);

// What the commands act on when the keyboard is on nothing that takes them: the tab's selected
// PDF view, or, while the tab edits its pages, the selected page grid (the views are hidden then,
// and a command must not change a page nobody sees). Null without a tab.
QWidget* fallback(PDFContents* tab);

// What runs `command` in `window`: the focused widget of the window that takes it, else
// `fallback`.
QWidget* target(ZVEditCommand command, QWidget* window, QWidget* fallback);

// Whether the command can run on `target` now; `title` becomes the item's title where it
// depends on the target ("Undo Move" for undo), and is left alone otherwise.
bool validate(ZVEditCommand command, QWidget* target, QString* title);

void perform(ZVEditCommand command, QWidget* target);

} // namespace ZVEditMenuCommands
