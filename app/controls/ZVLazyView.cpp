/*
 * Builds at once if not hidden at init, otherwise sets a flag that the first show event clears.
 */
#include "ZVLazyView.h"

void ZVLazyView::onViewInit()
{
    ZVView::onViewInit();
    if (isHidden())
        m_buildWhenShown = true;
    else
        buildContent();
}

void ZVLazyView::showEvent(QShowEvent* event)
{
    ZVView::showEvent(event);
    if (m_buildWhenShown) {
        m_buildWhenShown = false;
        buildContent();
    }
}
