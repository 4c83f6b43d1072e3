#include "tabwin/ViewDisplay.h"

#include <QWidget>

void vq_recursivelySetNeedsDisplay(QWidget* view, bool flag)
{
    if (!view || !flag)
        return;
    view->update();
    for (QWidget* child : view->findChildren<QWidget*>())
        child->update();
}
