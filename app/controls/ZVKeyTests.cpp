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
