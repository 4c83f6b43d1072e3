#pragma once

#include <QPointF>
#include <Qt>

class QInputEvent;
class QKeyEvent;
class QSinglePointEvent;
class QWidget;

// What the pointer and key handling needs to know about an event.
namespace YExtensions {

// Shift, Control, Alt and Meta only: Caps Lock, the keypad flag and group switches are ignored,
// so "no modifiers" means none of the four is held.
Qt::KeyboardModifiers standardModifierFlags(const QInputEvent& event);
// The same for the keyboard's state right now.
Qt::KeyboardModifiers standardModifierFlags();

// The event's modifiers with everything outside Qt's modifier mask dropped.
Qt::KeyboardModifiers deviceIndependentModifierFlags(const QInputEvent& event);

// Special keys a key handler compares first characters with.
inline constexpr char16_t ZVEnterCharacter = 0x0003; // keypad Enter
inline constexpr char16_t ZVTabCharacter = 0x0009;
inline constexpr char16_t ZVCarriageReturnCharacter = 0x000D;
inline constexpr char16_t ZVEscapeCharacter = 0x001B;
inline constexpr char16_t ZVBackspaceCharacter = 0x007F; // the key above Return that deletes backwards
inline constexpr char16_t ZVUpArrowFunctionKey = 0xF700;
inline constexpr char16_t ZVDownArrowFunctionKey = 0xF701;
inline constexpr char16_t ZVLeftArrowFunctionKey = 0xF702;
inline constexpr char16_t ZVRightArrowFunctionKey = 0xF703;
inline constexpr char16_t ZVDeleteFunctionKey = 0xF728; // forward delete

// The first UTF-16 unit of the key's text ignoring modifiers other than Shift (Ctrl+A gives 'a');
// Return, Enter, Tab, Escape, Backspace, Delete and the arrows give the codes above; 0 when the
// key produces no character.
char16_t firstCharacter(const QKeyEvent& event);

// The pointer position of the event in `view`'s coordinates, wherever the event was delivered.
QPointF locationInView(const QSinglePointEvent& event, const QWidget* view);

// A process-wide value that only these two read and write; initially 0.
int currentPointingDeviceType();
void setCurrentPointingDeviceType(int type);

} // namespace YExtensions
