#pragma once

#include <QList>
#include <QRect>

// Where an arrow key moves the keyboard among a popover's controls, laid out as they are: Up and
// Down go along the column the focused control stands in, Left and Right to the nearest control
// beside it, preferring the one level with it. A popover of a single row (or column) has no
// column (or row) to go along; there the key steps through the controls in order, as in a menu.
enum class PopoverArrow { left, up, right, down };

struct PopoverArrowMove {
    enum class Kind {
        control, // to the control at `index`
        stay,    // the focused control is at the end of its column or row
        inOrder, // to the next (Right, Down) or previous (Left, Up) control in the focus order
    };
    Kind kind = Kind::inOrder;
    int index = -1;
};

// `frames` are the controls that take the keyboard, in one coordinate system; `current` is the
// index of the focused one.
PopoverArrowMove popoverArrowMove(const QList<QRect>& frames, int current, PopoverArrow arrow);
