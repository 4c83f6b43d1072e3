/*
 * Reduces Qt input events to plain values that handlers can compare: masked modifiers, one
 * character code per key, and a position in a chosen view. The pointing device type is separate
 * from the events and is shared by the whole process.
 */
#include "ZVEventHelpers.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSinglePointEvent>
#include <QWidget>

#include <atomic>

namespace {

constexpr Qt::KeyboardModifiers kStandardModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Atomic, so threads can read and store it without a data race.
std::atomic<int> g_pointingDeviceType{0};

} // namespace

namespace YExtensions {

Qt::KeyboardModifiers standardModifierFlags(const QInputEvent& event)
{
    return event.modifiers() & kStandardModifiers;
}

Qt::KeyboardModifiers standardModifierFlags()
{
    // Asks the platform for the keys held now; keyboardModifiers() would give the state as of the
    // last event delivered.
    return QGuiApplication::queryKeyboardModifiers() & kStandardModifiers;
}

Qt::KeyboardModifiers deviceIndependentModifierFlags(const QInputEvent& event)
{
    // Unlike the standard mask, this one keeps the keypad and group switch flags.
    return event.modifiers() & Qt::KeyboardModifierMask;
}

char16_t firstCharacter(const QKeyEvent& event)
{
    // These keys are settled before the text is looked at, since Return and keypad Enter can carry
    // the same text. Qt reports Shift+Tab as Backtab, so a handler must check Shift to tell the
    // two directions apart.
    switch (event.key()) {
    case Qt::Key_Return:
        return ZVCarriageReturnCharacter;
    case Qt::Key_Enter:
        return ZVEnterCharacter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return ZVTabCharacter;
    case Qt::Key_Escape:
        return ZVEscapeCharacter;
    case Qt::Key_Backspace:
        return ZVBackspaceCharacter;
    case Qt::Key_Delete:
        return ZVDeleteFunctionKey;
    case Qt::Key_Up:
        return ZVUpArrowFunctionKey;
    case Qt::Key_Down:
        return ZVDownArrowFunctionKey;
    case Qt::Key_Left:
        return ZVLeftArrowFunctionKey;
    case Qt::Key_Right:
        return ZVRightArrowFunctionKey;
    default:
        break;
    }
    const int key = event.key();
    // With Control or Alt held the text is a control code or nothing; the key itself still names
    // the character. Qt reports letters as upper case whatever Shift says.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const bool shift = event.modifiers() & Qt::ShiftModifier;
        return char16_t(shift ? key : key - Qt::Key_A + 'a');
    }
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).isPrint())
        return text.at(0).unicode();
    // In this range Qt's key codes equal Latin-1 code points, so a key without printable text
    // still names its character. Codes above it, such as function keys, are no characters and
    // would be cut short by the cast.
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return char16_t(key);
    return 0;
}

QPointF locationInView(const QSinglePointEvent& event, const QWidget* view)
{
    if (!view)
        return event.position();
    // event.position() is relative to the widget that received the event, so another view needs
    // the detour through global coordinates.
    return view->mapFromGlobal(event.globalPosition());
}

int currentPointingDeviceType()
{
    return g_pointingDeviceType.load();
}

void setCurrentPointingDeviceType(int type)
{
    g_pointingDeviceType.store(type);
}

} // namespace YExtensions
