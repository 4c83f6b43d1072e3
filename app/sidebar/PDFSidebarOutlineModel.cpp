/*
 * Serves an outline tree to Qt's views without storing rows: each index carries a raw pointer to
 * its PDFOutline, and the root is asked of a provider whenever it is needed. Questions from the
 * views are answered from the items themselves. Changes to the tree come in through the insert,
 * remove, change and move methods, which wrap the change in Qt's begin and end calls when the
 * place is below the shown root and otherwise leave it to the base class. Typed edits and drops do
 * not touch the tree here: they are checked, turned into an item or a target and a row, and passed
 * to handlers.
 */
#include "sidebar/PDFSidebarOutlineModel.h"

#include "controls/ZVTableView.h"
#include "document/ZVPage.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"

#include <QMimeData>

const QString PDFSidebarOutlineModel::dragType = QStringLiteral("Zelvado.Pasteboard.PDFOutline");

// The provider is called again for each question, so it may start to answer with another root at
// any time; the views learn of that only through reload().
PDFSidebarOutlineModel::PDFSidebarOutlineModel(RootProvider root, QObject* parent)
    : QAbstractItemModel(parent)
    , m_root(std::move(root))
{
}

// Null when there is no destination, no page in it, or the page is not a ZVPage; the index and
// label below both rest on this.
std::shared_ptr<ZVPage> PDFSidebarOutlineModel::pageOf(const PDFOutline& item)
{
    const auto destination = item.targetDestination();
    return destination ? std::dynamic_pointer_cast<ZVPage>(destination->page()) : nullptr;
}

int PDFSidebarOutlineModel::pageIndexOf(const PDFOutline& item)
{
    const auto page = pageOf(item);
    return page ? page->pageIndex() : -1;
}

// A page whose index is negative gives no label, though the page object still exists.
QString PDFSidebarOutlineModel::pageLabelOf(const PDFOutline& item)
{
    const auto page = pageOf(item);
    return page && page->pageIndex() >= 0 ? page->label() : QString();
}

std::shared_ptr<PDFOutline> PDFSidebarOutlineModel::itemAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // The index holds no share of the item, so the item must still be alive here. An index of
    // another model is refused above because its pointer may be of another type.
    return static_cast<PDFOutline*>(index.internalPointer())->shared_from_this();
}

// Null means that the item sits at the top level, which Qt expresses as an invalid parent index.
PDFOutline* PDFSidebarOutlineModel::parentOrNullForRoot(const PDFOutline* item, const PDFOutline* root) const
{
    const auto parent = item ? item->parent() : nullptr;
    return parent && parent.get() != root ? parent.get() : nullptr;
}

bool PDFSidebarOutlineModel::isShown(const PDFOutline* item) const
{
    const auto root = m_root ? m_root() : nullptr;
    if (!root || !item)
        return false;
    // The walk begins at the item itself, so the root counts as shown and rows can be inserted
    // directly below it.
    for (auto up = item->shared_from_this(); up; up = up->parent())
        if (up == root)
            return true;
    return false;
}

// The root yields an invalid index, which is what Qt's row calls take for the top level, so
// callers can pass any shown parent through here.
QModelIndex PDFSidebarOutlineModel::indexFor(const PDFOutline* item, int column) const
{
    if (!item || !isShown(item) || item == m_root().get())
        return {};
    return createIndex(item->index(), column, const_cast<PDFOutline*>(item));
}

// A reset invalidates every index, persistent ones included, so open branches and selections have
// to be restored by whoever calls this.
void PDFSidebarOutlineModel::reload()
{
    beginResetModel();
    endResetModel();
}

void PDFSidebarOutlineModel::insertItem(const std::shared_ptr<PDFOutline>& parent, int index,
                                        const std::shared_ptr<PDFOutline>& item)
{
    if (!parent || !item)
        return;
    if (item->parent())
        removeItem(item);
    // Clamped after the item has left its old parent, so the count is without it: with A, B, C,
    // inserting A again at 3 finds two children left and puts it at 2, the end.
    index = std::clamp(index, 0, parent->numberOfChildren());
    if (!isShown(parent.get())) {
        ZVOutlineTree::insertItem(parent, index, item);
        return;
    }
    // Qt has to hear of the new row before the tree changes, because rowCount() and index() read
    // the live tree.
    beginInsertRows(indexFor(parent.get()), index, index);
    parent->insertChild(item, index);
    endInsertRows();
}

void PDFSidebarOutlineModel::removeItem(const std::shared_ptr<PDFOutline>& item)
{
    if (!item || !item->parent())
        return;
    if (!isShown(item.get())) {
        ZVOutlineTree::removeItem(item);
        return;
    }
    // Parent and row are taken while the item is still attached; afterwards neither can be found
    // from it.
    const QModelIndex parentIndex = indexFor(item->parent().get());
    const int row = item->index();
    beginRemoveRows(parentIndex, row, row);
    item->removeFromParent();
    endRemoveRows();
}

void PDFSidebarOutlineModel::changeItem(const std::shared_ptr<PDFOutline>& item, const QString& label,
                                        const std::shared_ptr<PDFDestination>& destination,
                                        const std::shared_ptr<PDFAction>& action)
{
    if (!item)
        return;
    // The change comes first, as the views read the new values on the signal. An item without an
    // index, such as the root, sends none.
    ZVOutlineTree::changeItem(item, label, destination, action);
    if (const QModelIndex first = indexFor(item.get(), labelColumn); first.isValid())
        emit dataChanged(first, indexFor(item.get(), pageColumn));
}

void PDFSidebarOutlineModel::moveItem(const std::shared_ptr<PDFOutline>& item,
                                      const std::shared_ptr<PDFOutline>& parent, int index)
{
    const std::optional<int> place = ZVOutlineTree::placeOfMove(item, parent, index);
    if (!place)
        return;
    const auto oldParent = item->parent();
    const int from = item->index();
    index = *place;
    // Qt refuses a row move that ends where it began, so this must return before beginMoveRows,
    // whose answer is not checked.
    if (oldParent == parent && from == index)
        return;
    // `index` counts without the item, so it leaves its parent before it is inserted.
    if (!isShown(item.get()) || !isShown(parent.get())) {
        ZVOutlineTree::moveItem(item, parent, index);
        return;
    }
    // The views count the place before the item leaves its parent.
    const int destination = oldParent == parent && index > from ? index + 1 : index;
    // Moving B from row 1 to 2 among A, B, C, D announces 3, the place before D; the list becomes
    // A, C, D and then A, C, B, D. A move towards the front, or to another parent, needs no such
    // shift.
    beginMoveRows(indexFor(oldParent.get()), from, from, indexFor(parent.get()), destination);
    item->removeFromParent();
    parent->insertChild(item, index);
    endMoveRows();
}

QStringList PDFSidebarOutlineModel::mimeTypes() const
{
    return {dragType};
}

QMimeData* PDFSidebarOutlineModel::mimeData(const QModelIndexList&) const
{
    auto* data = new QMimeData;
    // The payload is empty: a drop is recognised by its format alone, and the handler is told only
    // the target and the row.
    data->setData(dragType, QByteArray());
    return data;
}

bool PDFSidebarOutlineModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                          const QModelIndex& parent)
{
    if (m_readOnly || !data || !data->hasFormat(dragType) || action != Qt::MoveAction || !m_dropHandler)
        return false;
    // An invalid parent is the top level. A row of -1, a drop onto the item itself, is passed on
    // unchanged.
    const auto target = parent.isValid() ? itemAt(parent) : (m_root ? m_root() : nullptr);
    // The rows were moved here; the view has nothing left to remove at the source.
    return target && m_dropHandler(target, row);
}

QModelIndex PDFSidebarOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > pageColumn || row < 0)
        return {};
    const auto parentItem = parent.isValid() ? itemAt(parent) : (m_root ? m_root() : nullptr);
    const auto child = parentItem ? parentItem->childAtIndex(row) : nullptr;
    return child ? createIndex(row, column, child.get()) : QModelIndex();
}

QModelIndex PDFSidebarOutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const auto root = m_root ? m_root() : nullptr;
    PDFOutline* parent = parentOrNullForRoot(static_cast<PDFOutline*>(child.internalPointer()), root.get());
    // Parents are given in column 0, matching rowCount(), which reports children under the title
    // column only.
    return parent ? createIndex(parent->index(), 0, parent) : QModelIndex();
}

int PDFSidebarOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return parent.column() == labelColumn ? static_cast<PDFOutline*>(parent.internalPointer())->numberOfChildren()
                                              : 0;
    const auto root = m_root ? m_root() : nullptr;
    return root ? root->numberOfChildren() : 0;
}

int PDFSidebarOutlineModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant PDFSidebarOutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto* item = static_cast<PDFOutline*>(index.internalPointer());
    if (index.column() == labelColumn) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return item->label().isNull() ? QString(QLatin1String("")) : item->label();
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return pageLabelOf(*item);
    case Qt::AccessibleTextRole: {
        // Read out, a bare number says nothing of what it counts.
        const QString label = pageLabelOf(*item);
        return label.isEmpty() ? label : tr("Page %1").arg(label);
    }
    case Qt::EditRole: {
        // Page numbers are typed counted from 1.
        const int pageIndex = pageIndexOf(*item);
        // This can differ from the label shown: a page at index 3 labelled "iv" displays "iv" but
        // is edited as "4", which setData() turns back into 3.
        return pageIndex >= 0 ? QString::number(pageIndex + 1) : QString();
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant PDFSidebarOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static_assert(labelColumn == 0 && pageColumn == 1, "the titles are in column order");
    return ZVTableView::columnTitle(section, orientation, role, {tr("Title"), tr("Page")});
}

// True means that the edit was handed over, not that the item changed. No dataChanged is sent from
// here; changeItem() sends it when the edit is made through the model.
bool PDFSidebarOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const auto item = itemAt(index);
    if (m_readOnly || role != Qt::EditRole || !item || !m_editHandler)
        return false;
    if (index.column() == labelColumn) {
        // A new title goes out with the present page index, and a new page with the present title,
        // so the handler always gets both.
        m_editHandler(item, value.toString(), pageIndexOf(*item));
        return true;
    }
    bool ok = false;
    const int pageNumber = value.toString().trimmed().toInt(&ok);
    // A number that is not a page of the document leaves the item as it is (the handler checks
    // the range; what is no number at all does not reach it).
    if (!ok)
        return false;
    m_editHandler(item, item->label(), pageNumber - 1);
    return true;
}

Qt::ItemFlags PDFSidebarOutlineModel::flags(const QModelIndex& index) const
{
    // Rows shown for reading can still be dragged: the drag takes the document's items first.
    if (m_readOnly)
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
    // The invalid index stands for the root, so this is what lets rows be dropped at the top
    // level.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // Only an item that leads to a page of the document can be edited.
    if (pageIndexOf(*static_cast<PDFOutline*>(index.internalPointer())) >= 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}
