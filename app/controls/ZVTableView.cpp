#include "ZVTableView.h"

#include "ZVKeyTests.h"
#include "ZVListPalette.h"
#include "ZVTableCellView.h"
#include "ZVThemedScrollBars.h"
#include "ZVWindowTracker.h"

#include "VQNotificationCenter.h"
#include "VQViewHelpers.h"
#include "theme/ZVThemeProvider.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <QTimerEvent>

#include <utility>

namespace {

// Long enough for a window's first frame to be drawn first.
constexpr int kHiddenLayoutDelayMs = 500;

} // namespace

// Posts the will-change notification before every selection change that does not come through
// selectRowIndexes (which has posted already): clicks, keys and the lists' own calls.
class ZVTableSelectionModel : public QItemSelectionModel {
public:
    ZVTableSelectionModel(QAbstractItemModel* model, ZVTableView* table)
        : QItemSelectionModel(model, table)
        , m_table(table)
    {
    }

    void forgetTable() { m_table = nullptr; }

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        if (command != QItemSelectionModel::NoUpdate && m_table && !m_table->m_selectingPosted)
            m_table->postSelectionWillChange();
        QItemSelectionModel::select(selection, command);
    }

private:
    QPointer<ZVTableView> m_table;
};

ZVTableView::ZVTableView(QWidget* parent)
    : QTreeView(parent)
    , m_tracker(std::make_unique<ZVWindowTracker>(this, [this](QWidget* window) { viewDidMoveToWindow(window); }))
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setHeaderHidden(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new ZVTableCellView(this));
    setAccessibleName(tr("List"));
}

ZVTableView::~ZVTableView()
{
    // The selection model outlives this part of the table; it must not post for it any more.
    if (auto* selection = dynamic_cast<ZVTableSelectionModel*>(selectionModel()))
        selection->forgetTable();
    VQNotificationCenter::removeObserver(this);
}

void ZVTableView::setModel(QAbstractItemModel* model)
{
    if (m_rowsMovedConnection)
        disconnect(m_rowsMovedConnection);
    QTreeView::setModel(model);
    if (!model)
        return;
    QItemSelectionModel* previous = selectionModel();
    setSelectionModel(new ZVTableSelectionModel(model, this));
    if (previous && previous->parent() == this)
        previous->deleteLater();
    // A move changes the neighbours at two places; the view lays all rows out again anyway.
    m_rowsMovedConnection = connect(model, &QAbstractItemModel::rowsMoved, viewport(), qOverload<>(&QWidget::update));
}

std::unique_ptr<ZVTableRowView> ZVTableView::makeRowView(const QModelIndex& index) const
{
    std::unique_ptr<ZVTableRowView> rowView;
    if (m_rowViewProvider)
        rowView = m_rowViewProvider(index);
    if (!rowView)
        rowView = std::make_unique<ZVTableRowView>();
    return rowView;
}

void ZVTableView::setRowHeight(int height)
{
    m_rowHeight = std::max(0, height);
    setUniformRowHeights(m_rowHeight > 0);
    reloadData();
}

void ZVTableView::setSelectionHighlightStyle(ZVSelectionHighlightStyle style)
{
    m_highlightStyle = style;
    viewport()->update();
}

QColor ZVTableView::backgroundColor() const
{
    return palette().color(QPalette::Base);
}

int ZVTableView::numberOfRows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QModelIndex ZVTableView::rowIndex(int row) const
{
    return model() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

QModelIndex ZVTableView::selectedRowIndex() const
{
    if (!selectionModel())
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.siblingAtColumn(0);
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.last();
}

int ZVTableView::selectedRow() const
{
    const QModelIndex selected = selectedRowIndex();
    return selected.isValid() && selected.parent() == rootIndex() ? selected.row() : -1;
}

void ZVTableView::selectRowIndexes(const QList<int>& rows, bool extend)
{
    postSelectionWillChange();
    if (!selectionModel())
        return;
    QItemSelection selection;
    QModelIndex last;
    for (int row : rows) {
        const QModelIndex index = rowIndex(row);
        if (!index.isValid())
            continue;
        selection.select(index, index);
        last = index;
    }
    const auto command =
        (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
    m_selectingPosted = true;
    selectionModel()->select(selection, command);
    if (last.isValid())
        selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    m_selectingPosted = false;
}

QVariant ZVTableView::columnTitle(int section, Qt::Orientation orientation, int role, const QStringList& titles)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= titles.size()
        || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return titles[section];
}

int ZVTableView::fixedRowHeight(const QStyleOptionViewItem& option)
{
    const auto* table = qobject_cast<const ZVTableView*>(option.widget);
    return table ? table->rowHeight() : 0;
}

bool ZVTableView::isEmphasized() const
{
    return hasFocus() && isActiveWindow();
}

void ZVTableView::applyTheme()
{
    ZVTheme* theme = ZVThemeProvider::current();
    QPalette colours = listPalette(*this, *theme);
    colours.setColor(QPalette::ButtonText, theme->labelColor());
    colours.setColor(QPalette::Highlight, theme->selectedBackgroundColor());
    colours.setColor(QPalette::HighlightedText, theme->selectedTextColor());
    setPalette(colours);
    applyThemeToScrollBars(*this, *theme);
    // Rows and cells are painted from the theme of the moment and their heights do not depend
    // on it: a repaint is all a switch needs, whatever the length of the list.
    viewport()->update();
}

void ZVTableView::reloadData()
{
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void ZVTableView::viewDidMoveToWindow(QWidget* window)
{
    const QString themeName = QString::fromLatin1(Global_ThemeDidChange);
    if (!window) {
        VQNotificationCenter::removeObserver(this, NSTableViewSelectionWillChange, this);
        VQNotificationCenter::removeObserver(this, themeName, nullptr);
        return;
    }
    VQNotificationCenter::addObserver(this, &ZVTableView::onSelectionWillChange, NSTableViewSelectionWillChange, this);
    VQNotificationCenter::addObserver(this, &ZVTableView::onThemeChanged, themeName, nullptr);
    applyTheme();
}

void ZVTableView::onThemeChanged(const Notification&)
{
    applyTheme();
}

void ZVTableView::postSelectionWillChange()
{
    VQNotificationCenter::post(NSTableViewSelectionWillChange, this);
}

void ZVTableView::onSelectionWillChange(const Notification&)
{
    redrawAboveSelectedRow();
}

void ZVTableView::redrawAboveSelectedRow()
{
    setRowAboveNeedsDisplay(selectedRowIndex());
}

void ZVTableView::setRowNeedsDisplay(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (m_deferRedraws) {
        if (m_deferredRedraws.isEmpty())
            QMetaObject::invokeMethod(this, &ZVTableView::flushDeferredRedraws, Qt::QueuedConnection);
        m_deferredRedraws.append(QPersistentModelIndex(index));
        return;
    }
    updateRow(index);
}

void ZVTableView::updateRow(const QModelIndex& index)
{
    // A hidden table is drawn whole when it shows; asking where a row is would lay out every
    // row first, thousands after pages came in.
    if (!isVisible())
        return;
    const QRect area = visualRect(index);
    if (!area.isValid() || !area.intersects(viewport()->rect()))
        return;
    viewport()->update(QRect(0, area.top(), viewport()->width(), area.height()));
}

void ZVTableView::setRowAboveNeedsDisplay(const QModelIndex& index)
{
    // A hidden table is drawn whole when it shows; finding the row above lays out every row.
    if (!index.isValid() || !isVisible())
        return;
    if (index.row() > 0) {
        setRowNeedsDisplay(indexAbove(index));
        return;
    }
    if (index.parent() != rootIndex())
        setRowNeedsDisplay(index.parent());
}

void ZVTableView::flushDeferredRedraws()
{
    const QList<QPersistentModelIndex> rows = std::exchange(m_deferredRedraws, {});
    for (const QPersistentModelIndex& row : rows) {
        if (row.isValid())
            updateRow(row);
    }
}

QModelIndex ZVTableView::modelRowAbove(const QModelIndex& parent, int row) const
{
    if (!model())
        return QModelIndex();
    if (row > 0)
        return model()->index(row - 1, 0, parent);
    return parent != rootIndex() ? parent : QModelIndex();
}

void ZVTableView::redrawAboveRanges(const QItemSelection& selection)
{
    for (const QItemSelectionRange& range : selection)
        setRowAboveNeedsDisplay(QModelIndex(range.topLeft()).siblingAtColumn(0));
}

void ZVTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // The rows above every place whose selection changed draw or drop their separator.
    redrawAboveRanges(deselected);
    redrawAboveRanges(selected);
}

QItemSelectionModel::SelectionFlags ZVTableView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    const QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    const bool selects = command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle);
    if (selects && index.isValid() && m_shouldSelectRow && !m_shouldSelectRow(index.siblingAtColumn(0)))
        return QItemSelectionModel::NoUpdate;
    return command;
}

namespace {

bool isGroupRow(const QModelIndex& index)
{
    return index.siblingAtColumn(0).data(ZVTableView::GroupRowRole).toBool();
}

} // namespace

QModelIndex ZVTableView::rowBelowHeadingsFrom(const QModelIndex& from, bool down) const
{
    QModelIndex index = from;
    while (index.isValid() && isGroupRow(index))
        index = down ? indexBelow(index) : indexAbove(index);
    return index;
}

QModelIndex ZVTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex landing = QTreeView::moveCursor(cursorAction, modifiers);
    if (!landing.isValid() || !isGroupRow(landing))
        return landing;
    // A heading (a page's row in the search results) cannot be selected: landing on it, the
    // keyboard's place would move while the selection, and what it shows, stayed where it was.
    bool down = false;
    switch (cursorAction) {
    case MoveHome:
    case MoveDown:
    case MoveNext:
    case MovePageDown:
        down = true;
        break;
    case MoveEnd:
    case MoveUp:
    case MovePrevious:
    case MovePageUp:
        break;
    default:
        return landing;
    }
    QModelIndex found = rowBelowHeadingsFrom(landing, down);
    // Page Up onto the first heading goes to the first row below it, Page Down onto the last
    // row's heading to the last row above it; the arrows stay where they are.
    if (!found.isValid() && (cursorAction == MovePageUp || cursorAction == MovePageDown))
        found = rowBelowHeadingsFrom(landing, !down);
    return found.isValid() ? found.siblingAtColumn(landing.column()) : currentIndex();
}

void ZVTableView::keyPressEvent(QKeyEvent* event)
{
    QTreeView::keyPressEvent(event);
    // Home shows the list's top, the heading above its first row included.
    if (event->key() == Qt::Key_Home && currentIndex().isValid() && !isGroupRow(currentIndex())
        && !rowBelowHeadingsFrom(indexAbove(currentIndex()), false).isValid())
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ZVTableView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QTreeView::rowsInserted(parent, start, end);
    // Qt lays the rows out again after the change, which repaints them all; asking the view
    // for the row now would lay them out once more for every inserted row.
    m_deferRedraws = true;
    setRowNeedsDisplay(modelRowAbove(parent, start));
    m_deferRedraws = false;
}

void ZVTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    m_deferRedraws = true;
    setRowNeedsDisplay(modelRowAbove(parent, start));
    m_deferRedraws = false;
    // Qt would make a neighbour of a current row that leaves current, and select it: a choice
    // neither the user nor the list's owner made, which a list that follows its selection would
    // act on (reading the neighbour in a model that has already changed). The row just goes,
    // and its owner selects what it shows once the rows have settled.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.parent() == parent && current.row() >= start && current.row() <= end)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void ZVTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ZVTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt would edit the row double-clicked with any button.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void ZVTableView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void ZVTableView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

void ZVTableView::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        viewport()->update();
}

void ZVTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The tree view repaints the old and new current rows, finding their places first, which
    // lays out every row of the list: at 48,300 pages, most of a window's first show, for a
    // thumbnail list not shown. A hidden list has nothing to repaint; the item view's own part
    // (editors, and scrolling to the current row once it shows) is still done.
    if (!isVisible()) {
        QAbstractItemView::currentChanged(current, previous);
        return;
    }
    QTreeView::currentChanged(current, previous);
}

void ZVTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!isVisible()) {
        m_scrollOnShow = index;
        m_scrollOnShowHint = hint;
        return;
    }
    m_scrollOnShow = QPersistentModelIndex();
    QTreeView::scrollTo(index, hint);
}

void ZVTableView::updateGeometries()
{
    // Sizing the scroll bars lays out every row (a column sized again asks for it too, even of a
    // hidden list): a hidden table does it a while later, once the window has drawn what it
    // shows, so that the list then shows at once; or when it shows, if that is sooner.
    if (!isVisible()) {
        m_geometriesStale = true;
        if (!m_hiddenLayoutTimer.isActive())
            m_hiddenLayoutTimer.start(kHiddenLayoutDelayMs, this);
        return;
    }
    m_hiddenLayoutTimer.stop();
    m_geometriesStale = false;
    QTreeView::updateGeometries();
}

void ZVTableView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_hiddenLayoutTimer.timerId()) {
        QTreeView::timerEvent(event);
        return;
    }
    m_hiddenLayoutTimer.stop();
    if (m_geometriesStale && !isVisible()) {
        m_geometriesStale = false;
        QTreeView::updateGeometries();
    }
}

void ZVTableView::showEvent(QShowEvent* event)
{
    QTreeView::showEvent(event);
    if (m_geometriesStale)
        updateGeometries();
    if (!m_scrollOnShow.isValid())
        return;
    // Once the parents that show it have given the table its final size.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_scrollOnShow.isValid() && isVisible())
                scrollTo(m_scrollOnShow, m_scrollOnShowHint);
        },
        Qt::QueuedConnection);
}

ZVRowDrawState ZVTableView::rowDrawState(const QModelIndex& index, const QRect& rowRect) const
{
    ZVRowDrawState state;
    state.bounds = rowRect;
    state.isGroupRowStyle = index.data(GroupRowRole).toBool();
    QItemSelectionModel* selection = selectionModel();
    state.isSelected = selection && selection->isSelected(index);
    const QModelIndex below = indexBelow(index);
    state.isNextRowSelected = selection && below.isValid() && selection->isSelected(below);
    state.isEmphasized = isEmphasized();
    state.selectionHighlightStyle = m_highlightStyle;
    state.lineWidth = vq_lineWidth(this);
    const QHeaderView* columns = header();
    const int count = model() ? model()->columnCount(index.parent()) : 0;
    state.columnRects.resize(count);
    for (int column = 0; column < count; ++column) {
        if (columns->isSectionHidden(column))
            continue;
        state.columnRects[column] = QRectF(columns->sectionViewportPosition(column), rowRect.top(),
                                           columns->sectionSize(column), rowRect.height());
    }
    return state;
}

void ZVTableView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QHeaderView* columns = header();
    const QRect rowRect(0, option.rect.top(), std::max(viewport()->width(), columns->length() - columns->offset()),
                        option.rect.height());
    const ZVRowDrawState state = rowDrawState(index, rowRect);
    const std::unique_ptr<ZVTableRowView> rowView = makeRowView(index);
    rowView->setBackgroundColor(backgroundColor());

    painter->save();
    rowView->drawBackground(*painter, state);
    if (state.isSelected)
        rowView->drawSelection(*painter, state);
    rowView->drawAccessories(*painter, state);
    painter->restore();

    ZVTheme* theme = ZVThemeProvider::current();
    const bool spanned = state.isGroupRowStyle || isFirstColumnSpanned(index.row(), index.parent());
    int level = 0;
    for (QModelIndex parent = index.parent(); parent.isValid() && parent != rootIndex(); parent = parent.parent())
        ++level;
    const int indent = indentation() * (level + (rootIsDecorated() ? 1 : 0));

    for (int visual = 0; visual < columns->count(); ++visual) {
        const int column = columns->logicalIndex(visual);
        if (columns->isSectionHidden(column))
            continue;
        QRect cellRect = state.columnRects.value(column).toRect();
        if (spanned)
            cellRect = rowRect;
        if (cellRect.isEmpty())
            continue;
        if (column == treePosition() && indent > 0) {
            drawBranches(painter, QRect(cellRect.left(), cellRect.top(), indent, cellRect.height()), index);
            cellRect.setLeft(cellRect.left() + indent);
        }
        const QModelIndex cell = index.siblingAtColumn(column);
        QStyleOptionViewItem cellOption = option;
        cellOption.rect = cellRect;
        cellOption.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        if (rowView->backgroundStyleForColumn(column, state) == ZVBackgroundStyle::Dark)
            cellOption.state |= QStyle::State_Selected;
        // The row view has painted the selection: cells show only their content.
        cellOption.palette.setBrush(QPalette::Highlight, Qt::transparent);
        cellOption.palette.setColor(QPalette::Text, theme->labelColor());
        cellOption.palette.setColor(QPalette::HighlightedText, theme->selectedTextColor());
        cellOption.showDecorationSelected = false;
        itemDelegateForIndex(cell)->paint(painter, cellOption, cell);
        if (spanned)
            break;
    }
}

bool ZVTableView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isListNavigationKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTreeView::event(event);
}
