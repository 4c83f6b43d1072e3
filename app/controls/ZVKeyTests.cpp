/*
 * Classifies key events by key code, and for navigation keys by modifiers too.
 */
#include "ZVKeyTests.h"

#include <QKeyEvent>

bool isDeleteKeyDown(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete;
}

bool isESCKeyDown(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Escape;
}

bool isListNavigationKey(const QKeyEvent& event)
{
    // The keypad flag is let through because keys on the numeric pad carry it; Ctrl+Home still
    // fails here.
    if (event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}
