#pragma once

class QKeyEvent;

// Key tests of the PDF view's, the lists' and the pages editor's key handling.

// Backspace or Delete: the keys that delete what is selected.
bool isDeleteKeyDown(const QKeyEvent& event);
// The Escape key, whatever text it carries.
bool isESCKeyDown(const QKeyEvent& event);
// A key a focused list or grid moves through its items with (the arrows, Page Up and Down,
// Home and End, alone or with Shift to extend the selection). The list takes these before the
// window's shortcuts do: Home and End are the window's first and last page, but in a list they
// go to its first and last item.
bool isListNavigationKey(const QKeyEvent& event);
