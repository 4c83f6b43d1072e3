#pragma once

class QKeyEvent;

// Key tests of the PDF view's and the pages editor's key handling.

// Backspace or Delete: the keys that delete what is selected.
bool isDeleteKeyDown(const QKeyEvent& event);
// The Escape key, whatever text it carries.
bool isESCKeyDown(const QKeyEvent& event);
