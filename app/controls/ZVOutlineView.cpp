/*
 * Turns on the tree features of the table view, repaints the selected row after the base has
 * applied the theme, and brackets the base's drag with two signals.
 */
#include "ZVOutlineView.h"

ZVOutlineView::ZVOutlineView(QWidget* parent)
    : ZVTableView(parent)
{
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setAccessibleName(tr("Outline"));
}

void ZVOutlineView::applyTheme()
{
    ZVTableView::applyTheme();
    const QModelIndex selected = selectedRowIndex();
    if (selected.isValid())
        setRowNeedsDisplay(selected);
}

void ZVOutlineView::startDrag(Qt::DropActions supportedActions)
{
    emit dragWillStart();
    ZVTableView::startDrag(supportedActions);
    emit dragDidEnd();
}
