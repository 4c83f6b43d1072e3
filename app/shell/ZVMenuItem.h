#pragma once

#include <QString>

class QAction;
class QObject;

// What a menu item sends: the name of a command ("PDF_onChangeToolMode:") and a tag, the value
// a command that chooses among values takes from its sender.
void ZVSetMenuItemAction(QAction* item, const QString& action, int tag = 0);
QString ZVMenuItemAction(const QAction* item);

// The sender's tag: a menu item's, or the integer property "tag" of another sender (a
// button); 0 without a sender.
int ZVSenderTag(const QObject* sender);
