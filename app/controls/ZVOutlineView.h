#pragma once

#include "ZVTableView.h"

// The themed tree of the sidebar's table of contents: a ZVTableView that shows its model as a
// tree (disclosure arrows, expandable items). Its rows are painted by row views as the table's
// are; the table of contents gives them no separators. It follows the theme like the table and
// repaints the selected row as well.
class ZVOutlineView : public ZVTableView {
    Q_OBJECT

public:
    explicit ZVOutlineView(QWidget* parent = nullptr);

    void applyTheme() override;

signals:
    // A drag of rows is about to begin: the rows selected then are the ones dragged.
    void dragWillStart();
    // The drag begun after dragWillStart has ended, dropped or not.
    void dragDidEnd();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};
