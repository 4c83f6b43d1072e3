#include "ZVOutlineView.h"

ZVOutlineView::ZVOutlineView(QWidget* parent)
    : ZVTableView(parent)
{
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setAccessibleName(tr("Outline"));
}

QModelIndex ZVOutlineView::selectedIndex() const
{
    if (!selectionModel())
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.siblingAtColumn(0);
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.last();
}

void ZVOutlineView::applyTheme()
{
    ZVTableView::applyTheme();
    const QModelIndex selected = selectedIndex();
    if (selected.isValid())
        setRowNeedsDisplay(selected);
}
