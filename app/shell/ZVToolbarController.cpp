#include "shell/ZVToolbarController.h"

#include "shell/ZVContents.h"

#include <QLayout>

ZVToolbarController::ZVToolbarController(QObject* parent)
    : ContentsToolbarController(parent)
{
}

QString ZVToolbarController::nibName() const
{
    return QStringLiteral("ZVToolbar");
}

QWidget* ZVToolbarController::currentToolbar() const
{
    QLayout* layout = const_cast<ZVToolbarController*>(this)->view()->layout();
    for (int i = 0; layout && i < layout->count(); ++i)
        if (QWidget* widget = layout->itemAt(i)->widget())
            return widget;
    return nullptr;
}

void ZVToolbarController::removeCurrentToolbar()
{
    QWidget* shown = currentToolbar();
    if (!shown)
        return;
    view()->layout()->removeWidget(shown);
    shown->hide();
    // Out of the window, but still its tab's: the tab deletes it when it goes.
    shown->setParent(nullptr);
}

void ZVToolbarController::updateToolbarWithContents(TabContents* contents, bool)
{
    removeCurrentToolbar();
    auto* zvContents = qobject_cast<ZVContents*>(contents);
    QWidget* toolbar = zvContents ? zvContents->toolbar() : nullptr;
    if (!toolbar)
        return;
    QWidget* area = view();
    toolbar->setParent(area);
    area->layout()->addWidget(toolbar);
    toolbar->show();
}
