/*
 * Keeps a flat list of the annotations in the selected view's document, where one row for a page
 * comes before the rows of its annotations. The item vector is the one source of the rows: the
 * model answers the table from it. A change of view or of the document's pages rebuilds it whole,
 * while a single added or removed annotation patches it in place. Selection runs both ways, from a
 * chosen row to the view and from the view's announcement back to the row. The table has to be
 * made by loadView before viewDidLoad hangs its menu and key action on it.
 */
#include "sidebar/PDFSidebarAnnContents.h"
#include "engine/YPDFViewNotificationKeys.h"

#include "sidebar/PDFAnnotationListCellView.h"

#include "VQNotificationCenter.h"
#include "controls/ZVTableView.h"
#include "document/ZVDocumentNotifications.h"
#include "engine/YPDFViewNotifications.h"
#include "annotations/ZVAnnotationKinds.h"
#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"

#include <QAbstractListModel>
#include <QAction>
#include <QHeaderView>
#include <QMenu>

namespace {

// The handlers below take a null result as nothing to look up, so they test it before searching
// for a row.
std::shared_ptr<PDFAnnotation> annotationOf(const Notification& notification)
{
    return PDFViewAnnotationInfo::fromUserInfo(notification.userInfo).annotation;
}

} // namespace

// The rows of the list as the tab's items have them. The tab changes its items only inside
// the model's reset, insert and remove steps, so the table never sees rows the items lack.
class PDFSidebarAnnModel : public QAbstractListModel {
public:
    explicit PDFSidebarAnnModel(PDFSidebarAnnContents* tab)
        : QAbstractListModel(tab)
        , m_tab(tab)
    {
    }

    // The one column's name, which assistive technology reads for the column.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return ZVTableView::columnTitle(section, orientation, role, {PDFSidebarAnnContents::tr("Annotation")});
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list has no child rows, so a valid parent gets 0.
        return parent.isValid() ? 0 : m_tab->numberOfItems();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An invalid index gives an empty item, which passes both tests below and ends in an empty
        // answer. An item holds either a page or an annotation, and that alone decides the kind of
        // row.
        const auto item = index.isValid() ? m_tab->itemAtRow(index.row()) : PDFSidebarAnnContents::Item();
        if (item.page) {
            switch (role) {
            case ZVTableView::GroupRowRole:
                return true;
            case Qt::DisplayRole:
                // Page indexes count from 0, so the first page shows as 1. The number is asked of
                // the page each time and not kept in the item.
                return item.page->pageIndex() + 1;
            case Qt::AccessibleTextRole:
                return PDFSidebarAnnContents::tr("Page %1").arg(item.page->pageIndex() + 1);
            case Qt::SizeHintRole:
                // Only the height is meant here; -1 leaves the width unstated.
                return QSize(-1, m_tab->calcRowHeightWithRow(index.row()));
            default:
                return {};
            }
        }
        if (!item.annotation)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return item.annotation->contents();
        case Qt::AccessibleTextRole: {
            const auto shown = PDFAnnotationListItem::fromAnnotation(*item.annotation, 1.0);
            // All four strings go in with one arg call, so a "%1" typed inside an annotation's
            // text stays as it is; chained calls would fill it with the next value. The trim takes
            // the blank left at the end when there is no date.
            return QStringLiteral("%1: %2, %3 %4")
                .arg(item.annotation->type(), shown.text, shown.author, shown.date)
                .trimmed();
        }
        case Qt::SizeHintRole:
            return QSize(-1, m_tab->calcRowHeightWithRow(index.row()));
        case PDFAnnotationListCellView::AnnotationRole:
            return QVariant::fromValue(item.annotation);
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Page rows stay enabled, so they are not painted as disabled, but they can't become the
        // selected row.
        return m_tab->itemAtRow(index.row()).annotation ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    }

    template <typename Change>
    void reset(Change change)
    {
        // The callable has to change the items before it returns: the table may ask for rows again
        // as soon as the reset ends.
        beginResetModel();
        change();
        endResetModel();
    }

    // Both bounds are inclusive and name the places the new rows will have, so the callable must
    // add exactly last - first + 1 items at first.
    template <typename Change>
    void insert(int first, int last, Change change)
    {
        beginInsertRows(QModelIndex(), first, last);
        change();
        endInsertRows();
    }

    // The bounds are inclusive and count the rows as they stand before the removal.
    template <typename Change>
    void remove(int first, int last, Change change)
    {
        beginRemoveRows(QModelIndex(), first, last);
        change();
        endRemoveRows();
    }

    // No roles are named, which in Qt means all of them may have changed, the size hint included.
    void rowChanged(int row) { emit dataChanged(index(row), index(row)); }

private:
    // Not owned: the tab is the model's QObject parent and deletes it.
    PDFSidebarAnnContents* m_tab;
};

PDFSidebarAnnContents::PDFSidebarAnnContents(QObject* parent)
    : PDFSidebarTabContents(parent)
{
}

PDFSidebarAnnContents::~PDFSidebarAnnContents() = default;

QWidget* PDFSidebarAnnContents::loadView()
{
    m_tableView = new ZVTableView;
    m_tableView->setObjectName(QStringLiteral("PDFSidebar_Ann"));
    m_tableView->setAccessibleName(tr("Annotations"));
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_model = new PDFSidebarAnnModel(this);
    m_tableView->setModel(m_model);
    m_cellView = new PDFAnnotationListCellView(m_tableView);
    m_tableView->setItemDelegate(m_cellView);
    // A row is told when no annotation of its group follows. With the rows page, A, B, page, row 1
    // gets false and row 2 gets true; the last row of the list gets true as well.
    m_tableView->setRowViewProvider([this](const QModelIndex& index) {
        auto row = std::make_unique<ZVAnnTableRowView>();
        const int next = index.row() + 1;
        row->setIsNextGroupRow(next >= numberOfItems() || itemAtRow(next).page != nullptr);
        return row;
    });
    m_tableView->setShouldSelectRow([this](const QModelIndex& index) { return shouldSelectRow(index.row()); });
    // Wrapped texts take another number of lines at another width: every row is measured again.
    connect(m_tableView->header(), &QHeaderView::sectionResized, m_tableView, [this] { m_tableView->reloadData(); });
    return m_tableView;
}

void PDFSidebarAnnContents::viewDidLoad()
{
    PDFSidebarTabContents::viewDidLoad();
    m_menu = new QMenu(m_tableView);
    // The row is read when the action fires, not now. It is set only while showContextMenu has the
    // menu open.
    m_menu->addAction(tr("Copy"), this, [this] { copyAnn(m_clickedRow); });
    m_menu->addSeparator();
    m_menu->addAction(tr("Delete"), this, [this] { deleteAnn(m_clickedRow); });
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, &PDFSidebarAnnContents::showContextMenu);
    auto* deleteKey = new QAction(tr("Delete Annotation"), m_tableView);
    deleteKey->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    // The keys work only while the table itself has the focus, so Delete pressed in another widget
    // removes no annotation.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteKey, &QAction::triggered, this, &PDFSidebarAnnContents::deleteSelectedAnn);
    m_tableView->addAction(deleteKey);
    reloadAnnotations();
}

void PDFSidebarAnnContents::onResetObservers()
{
    // Each registration names the view selected at this moment and does not follow a later change
    // of view by itself.
    QObject* view = selectedPDFView();
    VQNotificationCenter::addObserver(this, &PDFSidebarAnnContents::onAnnotationAdded,
                                      QString::fromLatin1(kPDFViewAnnotationDidAddNotification), view);
    VQNotificationCenter::addObserver(this, &PDFSidebarAnnContents::onAnnotationRemoved,
                                      QString::fromLatin1(kPDFViewAnnotationDidRemoveNotification), view);
    VQNotificationCenter::addObserver(this, &PDFSidebarAnnContents::onAnnotationChanged,
                                      QString::fromLatin1(kPDFViewAnnotationDidChangeNotification), view);
    VQNotificationCenter::addObserver(this, &PDFSidebarAnnContents::onSelectedAnnotationChanged,
                                      QString::fromLatin1(kPDFViewSelectedAnnotationDidChangeNotification), view);
    VQNotificationCenter::addObserver(this, &PDFSidebarAnnContents::onDocumentPageChanged,
                                      PDFView_DocumentPageDidChange, view);
}

void PDFSidebarAnnContents::onPDFViewChanged()
{
    reloadAnnotations();
}

// Any row outside the list, -1 included, gives an empty item, so callers can pass a row unchecked.
// The result is a copy whose shared pointers keep the page or annotation alive even if the list
// changes meanwhile.
PDFSidebarAnnContents::Item PDFSidebarAnnContents::itemAtRow(int row) const
{
    if (row < 0 || row >= numberOfItems())
        return {};
    return m_items[size_t(row)];
}

void PDFSidebarAnnContents::reloadAnnotations()
{
    // The table is reset with the items at once (a Qt model must match its rows at every
    // moment), so the selection can follow the view straight away.
    if (m_model)
        m_model->reset([this] { rebuildItems(); });
    else
        rebuildItems();
    // This needs the new items, since it looks up the row of the view's selected annotation, and
    // the title needs the count made by the rebuild.
    syncSelectionWithView();
    updateTitle();
}

void PDFSidebarAnnContents::rebuildItems()
{
    m_items.clear();
    // The heights are keyed by the annotations' addresses, which mean nothing once the old items
    // are gone.
    m_measuredHeights.clear();
    m_annCount = 0;
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->document() : nullptr;
    if (!document)
        return;
    for (int index = 0; index < document->pageCount(); ++index) {
        const auto page = document->pageAtIndex(index);
        if (!page)
            continue;
        const auto annotations = YExtensions::validAnnotations(*page);
        if (annotations.empty())
            continue;
        // Pages without valid annotations get no row. Three annotations on the first page, none on
        // the second and two on the third make 7 rows, but a count of 5.
        m_items.push_back({page, nullptr});
        for (const auto& annotation : annotations)
            m_items.push_back({nullptr, annotation});
        m_annCount += int(annotations.size());
    }
}

void PDFSidebarAnnContents::updateTitle()
{
    setTitle(tr("Annotations ( %1 )").arg(m_annCount));
}

// Must not be called with null: annotation rows have a null page, so the first of them would
// match.
int PDFSidebarAnnContents::rowOfPage(const PDFPage* page) const
{
    for (size_t row = 0; row < m_items.size(); ++row)
        if (m_items[row].page.get() == page)
            return int(row);
    return -1;
}

// Must not be called with null either, as a page row's annotation is null and would match.
int PDFSidebarAnnContents::rowOfAnnotation(const PDFAnnotation* annotation) const
{
    for (size_t row = 0; row < m_items.size(); ++row)
        if (m_items[row].annotation.get() == annotation)
            return int(row);
    return -1;
}

int PDFSidebarAnnContents::calcRowHeightWithRow(int row) const
{
    const Item item = itemAtRow(row);
    if (item.page)
        return int(sectionRowHeight);
    if (!item.annotation)
        return 0;
    if (!YExtensions::isLiteral(*item.annotation))
        return int(PDFAnnotationListCellView::nonLiteralRowHeight);
    // Before the table exists, a width of 200 and the default font stand in; the entry is measured
    // again once the real ones differ.
    const int width = m_tableView ? m_tableView->viewport()->width() : 200;
    const QFont font = m_tableView ? m_tableView->font() : QFont();
    const QString text = item.annotation->contents();
    // The first visit creates the entry, and a height of 0 or less counts as not measured. Text,
    // width and font are compared because each can change the wrapping; while they match, the
    // stored height spares a new text layout.
    MeasuredHeight& measured = m_measuredHeights[item.annotation.get()];
    if (measured.height <= 0 || measured.width != width || measured.text != text || measured.font != font)
        measured = {text, width, font, PDFAnnotationListCellView::literalRowHeight(text, width, font)};
    return measured.height;
}

void PDFSidebarAnnContents::syncSelectionWithView()
{
    ZVPDFView* view = selectedPDFView();
    const auto selected = view ? view->selectedAnn() : nullptr;
    // With no selected annotation in the view, the table's own selection is left as it is.
    if (!selected || !m_tableView)
        return;
    const int row = rowOfAnnotation(selected.get());
    if (row < 0)
        return;
    m_tableView->selectRowIndexes({row}, false);
    m_tableView->scrollTo(m_tableView->rowIndex(row));
}

// More than a test: choosing a row also selects its annotation in the view and scrolls there. The
// notification goes out first, even for a page row that is then refused.
bool PDFSidebarAnnContents::shouldSelectRow(int row)
{
    VQNotificationCenter::post(NSTableViewSelectionWillChange, m_tableView.data());
    const Item item = itemAtRow(row);
    if (!item.annotation)
        return false;
    if (ZVPDFView* view = selectedPDFView()) {
        // The view announces its new selection at once, which selects this row already.
        view->setSelectedAnn(item.annotation);
        view->scrollAnnotationToVisible(item.annotation);
    }
    return true;
}

void PDFSidebarAnnContents::copyAnn(int row)
{
    const Item item = itemAtRow(row);
    ZVPDFView* view = selectedPDFView();
    if (item.annotation && view)
        view->copyToPasteboard(item.annotation);
}

void PDFSidebarAnnContents::deleteAnn(int row)
{
    // The copied item keeps the annotation alive while the view removes it. The row is not touched
    // here; it goes in onAnnotationRemoved.
    const Item item = itemAtRow(row);
    ZVPDFView* view = selectedPDFView();
    if (item.annotation && view)
        view->removeAnnotation(item.annotation);
}

void PDFSidebarAnnContents::deleteSelectedAnn()
{
    if (m_tableView)
        deleteAnn(m_tableView->selectedRow());
}

void PDFSidebarAnnContents::showContextMenu(const QPoint& position)
{
    const QModelIndex index = m_tableView->indexAt(position);
    // Over empty space the row is -1, so the menu still opens but both of its actions do nothing.
    m_clickedRow = index.isValid() ? index.row() : -1;
    // The call returns only when the menu has closed, and a chosen action runs before that, so the
    // row may be cleared right after. The position is in the viewport's coordinates, hence the
    // mapping through it.
    m_menu->exec(m_tableView->viewport()->mapToGlobal(position));
    m_clickedRow = -1;
}

void PDFSidebarAnnContents::onAnnotationAdded(const Notification& notification)
{
    const auto annotation = annotationOf(notification);
    const auto page = annotation ? annotation->page() : nullptr;
    if (!page || !m_model)
        return;
    int row = -1;
    if (const int group = rowOfPage(page.get()); group >= 0) {
        // Directly below its page's row; the next rebuild puts it in the page's order.
        row = group + 1;
        m_model->insert(row, row, [&] { m_items.insert(m_items.begin() + row, Item{nullptr, annotation}); });
    } else {
        const int pageIndex = YExtensions::pageIndex(*annotation);
        // The end of the list is the place unless a later page already has a row.
        int at = numberOfItems();
        for (int i = 0; i < numberOfItems(); ++i) {
            const auto& groupPage = m_items[size_t(i)].page;
            // The new group goes before the first page row with a higher index. With page indexes
            // 1 and 5 at rows 0 and 3, an annotation on page index 3 puts its page row at 3 and
            // itself at 4.
            if (groupPage && groupPage->pageIndex() >= 0 && groupPage->pageIndex() > pageIndex) {
                at = i;
                break;
            }
        }
        row = at + 1;
        m_model->insert(at, at + 1, [&] {
            m_items.insert(m_items.begin() + at, {Item{page, nullptr}, Item{nullptr, annotation}});
        });
    }
    ++m_annCount;
    updateTitle();
    m_tableView->selectRowIndexes({row}, false);
    m_tableView->scrollTo(m_tableView->rowIndex(row));
}

void PDFSidebarAnnContents::onAnnotationRemoved(const Notification& notification)
{
    const auto annotation = annotationOf(notification);
    const int row = annotation && m_model ? rowOfAnnotation(annotation.get()) : -1;
    if (row < 0) {
        updateTitle();
        return;
    }
    // A page row left without annotations goes with the last one.
    const bool groupEmptied =
        row > 0 && m_items[size_t(row - 1)].page && (row + 1 >= numberOfItems() || m_items[size_t(row + 1)].page);
    // With the rows page, A, page, B, C, removing A takes rows 0 and 1, while removing B takes row
    // 3 alone because C still follows it.
    const int first = groupEmptied ? row - 1 : row;
    m_model->remove(first, row, [&] { m_items.erase(m_items.begin() + first, m_items.begin() + row + 1); });
    // The key is a bare address, so the entry goes along with its row.
    m_measuredHeights.erase(annotation.get());
    --m_annCount;
    updateTitle();
}

void PDFSidebarAnnContents::onAnnotationChanged(const Notification& notification)
{
    const auto annotation = annotationOf(notification);
    const int row = annotation && m_model ? rowOfAnnotation(annotation.get()) : -1;
    // Painted and measured again from the annotation as it is now.
    if (row >= 0)
        m_model->rowChanged(row);
}

void PDFSidebarAnnContents::onSelectedAnnotationChanged(const Notification&)
{
    syncSelectionWithView();
}

void PDFSidebarAnnContents::onDocumentPageChanged(const Notification&)
{
    // Page rows and their order come from the document's pages, so the whole list is built again,
    // and the view's selected annotation is then selected anew.
    reloadAnnotations();
}
