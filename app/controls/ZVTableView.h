#pragma once

#include "ZVTableRowView.h"

#include "foundation/NotificationCenter.h"

#include <QBasicTimer>
#include <QTreeView>

#include <functional>
#include <memory>

class ZVWindowTracker;

// Posted (object: the table, no userInfo) before a ZVTableView's selection changes; each table
// observes it for itself only, and the lists post it too when they are asked about a selection.
inline const QString NSTableViewSelectionWillChange = QStringLiteral("NSTableViewSelectionWillChange");

// The themed list of the sidebars and the search results: a flat QTreeView (no root decoration,
// no header, whole rows selected) that paints itself in the theme's table colour and each row
// through a row view (ZVTableRowView), its cells through item delegates (by default the themed
// ZVTableCellView). It follows the theme while it is in a window: on every move into one and
// every switch it takes the theme's colours and repaints, and since rows and cells read the
// theme while they paint, that remakes every row in the new colours, keeping the model,
// selection and scroll position.
//
// Rows: a row whose first item answers true for GroupRowRole is a group row (the group fill, a
// full-width separator, its first cell across the whole row). The keys step over group rows, which
// head the rows below them: Home goes to the first other row, End to the last, the arrows and
// Page Up and Down on to the next one their way. Heights: setRowHeight for one
// height for all rows (the fastest: rows are never measured), else each row's delegate sizeHint,
// which takes Qt::SizeHintRole from the model.
//
// Separators depend on the rows around them, so whenever the selection changes, rows are inserted,
// removed or moved, the table repaints the rows above the changed places (only rows on screen).
// Every selection change, by code or by the user, first posts "NSTableViewSelectionWillChange".
// A selected row that leaves takes the selection with it: no other row is selected in its stead.
class ZVTableView : public QTreeView {
    Q_OBJECT

public:
    enum Role { GroupRowRole = Qt::UserRole + 0x5A10 };

    // Makes the row view for the row of `index` (column 0). Called while painting; the table
    // keeps nothing. Without a provider rows get a plain ZVTableRowView.
    using RowViewProvider = std::function<std::unique_ptr<ZVTableRowView>(const QModelIndex& index)>;
    // Asked before the user selects the row of `index` (a click, a drag, the arrow keys); false
    // leaves the selection as it is. Selections made in code are not asked about.
    using ShouldSelectRow = std::function<bool(const QModelIndex& index)>;

    explicit ZVTableView(QWidget* parent = nullptr);
    ~ZVTableView() override;

    void setRowViewProvider(RowViewProvider provider) { m_rowViewProvider = std::move(provider); }
    void setShouldSelectRow(ShouldSelectRow shouldSelect) { m_shouldSelectRow = std::move(shouldSelect); }
    std::unique_ptr<ZVTableRowView> makeRowView(const QModelIndex& index) const;

    // 0 (the default) lets each row's delegate decide; above 0, every row is this high.
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    using QTreeView::rowHeight;
    // The fixed row height of the table a cell is painted for, 0 for none. The row height is
    // the delegates' answer, so every delegate of a ZVTableView answers this one when it is set.
    static int fixedRowHeight(const QStyleOptionViewItem& option);

    // What a list's model answers for headerData: the name of column `section` (one of `titles`,
    // in column order), shown and read by assistive technology, which would otherwise read the
    // columns as "1" and "2"; nothing for rows, other roles or columns past the titles.
    static QVariant columnTitle(int section, Qt::Orientation orientation, int role, const QStringList& titles);

    ZVSelectionHighlightStyle selectionHighlightStyle() const { return m_highlightStyle; }
    void setSelectionHighlightStyle(ZVSelectionHighlightStyle style);

    // The table's own background colour (the theme's table colour once it is in a window).
    QColor backgroundColor() const;

    // The rows of the root, and the row's first item.
    int numberOfRows() const;
    QModelIndex rowIndex(int row) const;
    // The selected row's first item: the current one when it is selected, else the last
    // selected; invalid for none.
    QModelIndex selectedRowIndex() const;
    // Its row when it is a row of the root, else -1.
    int selectedRow() const;

    // Posts "NSTableViewSelectionWillChange" (on every call), then selects whole rows of the
    // root; without `extend` only those. The last row becomes the current one.
    void selectRowIndexes(const QList<int>& rows, bool extend);

    // The selection is drawn as focused: the list has the focus in the active window.
    bool isEmphasized() const;

    // Takes the current theme's colours and repaints every row.
    virtual void applyTheme();
    // Measures and lays the rows out again and repaints them, as after a change of everything
    // but the model (a new width for wrapped text, say).
    void reloadData();

    // What a row's painting is given; public for the lists' own hit tests and for tests.
    ZVRowDrawState rowDrawState(const QModelIndex& index, const QRect& rowRect) const;

    void setModel(QAbstractItemModel* model) override;

    // A hidden table scrolls when it shows: finding a row's place lays out every row, which a
    // hidden table (a sidebar tab not shown) need not do yet.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    // Takes its navigation keys before the window's shortcuts (see isListNavigationKey).
    bool event(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Repaints the row of `index` when it is on screen; nothing for an invalid index. Asked
    // while the model changes, it repaints once the change is over.
    virtual void setRowNeedsDisplay(const QModelIndex& index);
    virtual void onThemeChanged(const Notification& notification);
    // The row above the one of `index` (the parent for a first child), repainted.
    void setRowAboveNeedsDisplay(const QModelIndex& index);

    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    // A right click only opens the list's menu, which acts on the row clicked: it neither selects
    // that row nor makes it current nor edits it, so what the selection shows (and where it took
    // the view) stays the user's choice.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class ZVTableSelectionModel;
    void viewDidMoveToWindow(QWidget* window);
    void onSelectionWillChange(const Notification& notification);
    // From `from` (itself included) on down, or up, the first row that is not a group row.
    QModelIndex rowBelowHeadingsFrom(const QModelIndex& from, bool down) const;
    void postSelectionWillChange();
    void redrawAboveSelectedRow();
    void redrawAboveRanges(const QItemSelection& selection);
    // The row above `row` of `parent` as the model has it, without asking the view's layout.
    QModelIndex modelRowAbove(const QModelIndex& parent, int row) const;
    void flushDeferredRedraws();
    void updateRow(const QModelIndex& index);

    RowViewProvider m_rowViewProvider;
    ShouldSelectRow m_shouldSelectRow;
    int m_rowHeight = 0;
    ZVSelectionHighlightStyle m_highlightStyle = ZVSelectionHighlightStyle::Regular;
    // Set while selectRowIndexes selects, which has posted already.
    bool m_selectingPosted = false;
    // While the model changes, the view's layout is out of date: rows to repaint are kept until
    // the change is over.
    bool m_deferRedraws = false;
    QList<QPersistentModelIndex> m_deferredRedraws;
    QMetaObject::Connection m_rowsMovedConnection;
    std::unique_ptr<ZVWindowTracker> m_tracker;
    // Where a hidden table was asked to scroll to, for when it shows.
    QPersistentModelIndex m_scrollOnShow;
    ScrollHint m_scrollOnShowHint = EnsureVisible;
    // The header and scroll bars were not sized while the table was hidden; they are a while
    // later, or when it shows.
    bool m_geometriesStale = false;
    QBasicTimer m_hiddenLayoutTimer;
};
