// Whether each menu item can be chosen now, and its check mark and title, as its command in the
// table says (PDFWindowCommands.cpp): when its menu opens, and before any of its keys can fire.

#include "shell/PDFWindowController.h"

#include "shell/ZVMenuItem.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>

#include <algorithm>

QString PDFWindowController::menuItemAction(const QAction* item)
{
    return ZVMenuItemAction(item);
}

bool PDFWindowController::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    const Command* found = command(menuItemAction(item));
    const bool enabled = found && found->validate(*this, item);
    item->setEnabled(enabled);
    return enabled;
}

void PDFWindowController::validateMenuItems()
{
    QMainWindow* main = window();
    if (!main)
        return;
    for (QAction* item : main->menuBar()->findChildren<QAction*>())
        if (!item->isSeparator() && !item->menu())
            validateMenuItem(item);
}

bool PDFWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // A key that reaches this window's surface proves the window has the keyboard. After a modal
    // panel closes, X may hand the focus back before Qt has done with the panel, and Qt then
    // counts no window active: keys still arrive, but no control shows the focus and Tab goes
    // nowhere. The window takes its place as the active one before the key is delivered.
    if (event->type() == QEvent::KeyPress && !QApplication::activeWindow() && window()
        && watched == static_cast<QObject*>(window()->windowHandle()) && !QApplication::activeModalWidget()
        && !QApplication::activePopupWidget())
        QApplication::setActiveWindow(window());
    // The controls' order for Tab is put right the moment Tab is pressed, before Qt follows it:
    // bars and panes shown, hidden and moved between tabs leave the window's chain in the order
    // they came.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            && static_cast<QWidget*>(watched)->window() == window())
            arrangeTabOrder();
    }
    // Only the items the key could fire are judged: judging Paste asks the clipboard's owner,
    // which no other key should wait for.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        QMainWindow* main = window();
        if (main && static_cast<QWidget*>(watched)->window() == main) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            for (QAction* item : main->menuBar()->findChildren<QAction*>()) {
                const QList<QKeySequence> keys = item->shortcuts();
                if (std::any_of(keys.begin(), keys.end(),
                                [key](const QKeySequence& sequence) { return sequence[0].key() == key; }))
                    validateMenuItem(item);
            }
        }
    }
    return TabWindowController::eventFilter(watched, event);
}
