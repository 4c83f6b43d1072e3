#include "shell/ZVMenuItem.h"

#include <QAction>
#include <QVariant>

namespace {

constexpr char kActionProperty[] = "zvAction";
constexpr char kTagProperty[] = "tag";

} // namespace

void ZVSetMenuItemAction(QAction* item, const QString& action, int tag)
{
    item->setProperty(kActionProperty, action);
    item->setProperty(kTagProperty, tag);
}

QString ZVMenuItemAction(const QAction* item)
{
    return item ? item->property(kActionProperty).toString() : QString();
}

int ZVSenderTag(const QObject* sender)
{
    return sender ? sender->property(kTagProperty).toInt() : 0;
}
