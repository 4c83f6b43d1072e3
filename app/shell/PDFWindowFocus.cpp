// The keyboard's way round a document window: F6 and Shift+F6 go from area to area (the tab
// strip, the toolbar, the annotation bar, the sidebar, each page view, the search results), and Tab and
// Shift+Tab go through the controls in the same order, whatever order the areas were built or
// shown in.

#include "shell/PDFWindowController.h"

#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/ZVToolbarController.h"
#include "shell/bars/PDFSecondaryToolbar.h"
#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"
#include "tabwin/TabStripView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSplitter>

#include <algorithm>

namespace {

// Shown with some size: a pane collapsed to nothing in its splitter still counts as visible.
bool hasRoom(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->width() <= 0 || widget->height() <= 0)
            return false;
        if (widget->isWindow())
            break;
    }
    return true;
}

bool takesTab(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
           && hasRoom(widget);
}

// The first control of `area` that the keyboard can take: the area itself (a page view), else
// the first of its descendants.
QWidget* firstControlIn(QWidget* area)
{
    if (takesTab(area))
        return area;
    const auto children = area->findChildren<QWidget*>();
    const auto found = std::find_if(children.begin(), children.end(), takesTab);
    return found != children.end() ? *found : nullptr;
}

bool shown(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

} // namespace

QList<QWidget*> PDFWindowController::keyboardAreas() const
{
    QList<QWidget*> areas;
    if (TabStripView* strip = tabStripView(); shown(strip))
        areas << strip;
    if (ZVToolbarController* toolbar = toolbarController())
        if (QWidget* bar = toolbar->currentToolbar(); shown(bar))
            areas << bar;
    PDFContents* contents = selectedPDFContents();
    if (!contents || contents->isPagesEditingMode()) {
        if (TabContents* selected = tabStripModel() ? tabStripModel()->getSelectedTabContents() : nullptr)
            if (QWidget* view = selected->view(); shown(view))
                areas << view;
        return areas;
    }
    if (PDFSecondaryToolbar* strip = contents->secondaryToolbar())
        if (QWidget* bar = strip->shownBar(); shown(bar))
            areas << bar;
    if (QSplitter* split = contents->sidebarSplitView(); split && split->count() > 0 && shown(split->widget(0)))
        areas << split->widget(0);
    for (ZVPDFView* view : {contents->primaryPDFView(), contents->secondaryPDFView()})
        if (shown(view))
            areas << view;
    if (QSplitter* split = contents->searchSplitView(); split && split->count() > 1 && shown(split->widget(1)))
        areas << split->widget(1);
    return areas;
}

void PDFWindowController::focusArea(int step)
{
    const QList<QWidget*> areas = keyboardAreas();
    if (areas.isEmpty())
        return;
    const QWidget* focused = QApplication::focusWidget();
    qsizetype current = -1;
    for (qsizetype i = 0; i < areas.size() && focused; ++i)
        if (areas[i] == focused || areas[i]->isAncestorOf(focused))
            current = i;
    // From outside every area, F6 starts at the first and Shift+F6 at the last.
    qsizetype index = current < 0 ? (step > 0 ? -1 : areas.size()) : current;
    for (qsizetype tried = 0; tried < areas.size(); ++tried) {
        index = (index + step + areas.size()) % areas.size();
        if (QWidget* control = firstControlIn(areas[index])) {
            // The focus came by the keyboard, as with Tab: the style shows where it is (Qt
            // marks the window so only for Tab itself).
            control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            control->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void PDFWindowController::focusNextArea(QObject*)
{
    focusArea(1);
}

void PDFWindowController::focusPreviousArea(QObject*)
{
    focusArea(-1);
}

void PDFWindowController::arrangeTabOrder()
{
    QMainWindow* main = window();
    if (!main)
        return;
    // A page view's area for Tab is its pane, with the pane's title bar and page navigator.
    QList<QWidget*> areas = keyboardAreas();
    for (QWidget*& area : areas)
        if (qobject_cast<ZVPDFView*>(area) && area->parentWidget())
            area = area->parentWidget();
    const auto rank = [&areas](const QWidget* widget) {
        for (qsizetype i = 0; i < areas.size(); ++i)
            if (areas[i] == widget || areas[i]->isAncestorOf(widget))
                return int(i) + 1;
        // Outside every area: first, as the window's top is.
        return 0;
    };
    QList<QWidget*> controls;
    for (QWidget* widget = main->nextInFocusChain(); widget && widget != main; widget = widget->nextInFocusChain())
        if (takesTab(widget))
            controls << widget;
    // Within an area the chain's own order stands: it is the order the area's controls were made in.
    std::stable_sort(controls.begin(), controls.end(),
                     [&rank](const QWidget* a, const QWidget* b) { return rank(a) < rank(b); });
    for (qsizetype i = 0; i + 1 < controls.size(); ++i)
        QWidget::setTabOrder(controls[i], controls[i + 1]);
}
