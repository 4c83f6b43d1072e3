/*
 * The tab shows the document's bookmarks as a table with a title and a page column. Its model
 * stores nothing but a row count: titles and labels are read from the document through the tab at
 * each request. A rename or delete by the user goes out to the document, and the notification that
 * comes back changes the row, the count in the title and the column width. The stored count
 * therefore has to follow the notifications one by one, and a step that does not fit ends in a
 * full reload.
 */
#include "sidebar/PDFSidebarBookmarkContents.h"
#include "document/ZVBookmarkNotificationKeys.h"

#include "VQNotificationCenter.h"
#include "controls/ZVTableCellView.h"
#include "controls/ZVTableView.h"
#include "document/ZVBookmark.h"
#include "document/ZVDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>

#include <climits>

namespace {

constexpr int kTitleColumn = 0;
constexpr int kPageColumn = 1;
// Above and below the wrapped title.
constexpr int kVerticalPadding = 6;

} // namespace

// The two columns of the shown bookmarks. The row count changes only through the tab's
// insert, remove and reload steps, which follow the document's notifications one by one.
class PDFSidebarBookmarkModel : public QAbstractTableModel {
public:
    // The tab is both the QObject parent, which deletes the model, and the source of its data.
    explicit PDFSidebarBookmarkModel(PDFSidebarBookmarkContents* tab)
        : QAbstractTableModel(tab)
        , m_tab(tab)
    {
    }

    // Gives the count last announced to the views, not the document's present size. The document
    // has already changed when its notification arrives, and Qt needs the old count to hold until
    // beginInsertRows or beginRemoveRows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rowCount; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Looked up at each call, so a row the document no longer has gives null and an empty cell
        // until the removal is announced.
        const auto bookmark = index.isValid() ? m_tab->bookmarkAtRow(index.row()) : nullptr;
        if (!bookmark)
            return {};
        if (index.column() == kTitleColumn) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
            case Qt::AccessibleTextRole:
                return bookmark->title().value_or(QString());
            case Qt::SizeHintRole:
                // Only the height means anything here; the header decides the width. The height
                // comes from the wrapped title, so the page column needs no hint of its own.
                return QSize(-1, m_tab->calcRowHeightWithRow(index.row()));
            default:
                return {};
            }
        }
        const QString label = bookmark->page() ? bookmark->page()->label() : QString();
        switch (role) {
        case Qt::DisplayRole:
            return label;
        case Qt::AccessibleTextRole:
            // Read out, a bare number says nothing of what it counts.
            return label.isEmpty() ? label : PDFSidebarBookmarkContents::tr("Page %1").arg(label);
        case Qt::TextAlignmentRole:
            // The flags go out as a plain int, the form in which Qt's views read this role.
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    // The columns' names, which assistive technology reads for the columns.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static_assert(kTitleColumn == 0 && kPageColumn == 1, "the titles are in column order");
        return ZVTableView::columnTitle(
            section, orientation, role,
            {PDFSidebarBookmarkContents::tr("Title"), PDFSidebarBookmarkContents::tr("Page")});
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != kTitleColumn)
            return false;
        // The row shows the new title once the document announces it.
        m_tab->renameBookmark(m_tab->bookmarkAtRow(index.row()), value.toString());
        // False also after a rename, since this call emits no dataChanged; reloadTitle does that
        // when the change notification arrives.
        return false;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The label belongs to the page, not to the bookmark, so its column can be selected but
        // not edited.
        if (index.column() == kTitleColumn)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    void reload()
    {
        // The count changes between the two reset calls, so the views drop what they hold of the
        // old rows before they see the new number. The selection goes with it.
        beginResetModel();
        m_rowCount = int(m_tab->shownBookmarks().size());
        endResetModel();
    }

    // False when the row does not fit the rows shown (the caller then reloads).
    bool insertShownRow(int row)
    {
        // The document must hold exactly one bookmark more than the rows shown. With 3 rows and 4
        // bookmarks, rows 0 to 3 are accepted; with 5 bookmarks, 3 + 1 is not 5 and the step is
        // refused, as one inserted row would leave the count wrong.
        if (row < 0 || row > m_rowCount || m_rowCount + 1 != int(m_tab->shownBookmarks().size()))
            return false;
        beginInsertRows(QModelIndex(), row, row);
        ++m_rowCount;
        endInsertRows();
        return true;
    }

    bool removeShownRow(int row)
    {
        // The reverse of insertShownRow: with 3 rows shown the document must be down to 2
        // bookmarks, and the row must be one of 0 to 2, counted before the removal.
        if (row < 0 || row >= m_rowCount || m_rowCount - 1 != int(m_tab->shownBookmarks().size()))
            return false;
        beginRemoveRows(QModelIndex(), row, row);
        --m_rowCount;
        endRemoveRows();
        return true;
    }

    void reloadTitle(int row)
    {
        if (row >= 0 && row < m_rowCount)
            emit dataChanged(index(row, kTitleColumn), index(row, kTitleColumn));
    }

private:
    PDFSidebarBookmarkContents* m_tab;
    int m_rowCount = 0;
};

PDFSidebarBookmarkContents::PDFSidebarBookmarkContents(QObject* parent)
    : PDFSidebarTabContents(parent)
{
}

PDFSidebarBookmarkContents::~PDFSidebarBookmarkContents() = default;

QWidget* PDFSidebarBookmarkContents::loadView()
{
    m_tableView = new ZVTableView;
    m_tableView->setObjectName(QStringLiteral("PDFSidebar_BM"));
    m_tableView->setAccessibleName(tr("Bookmarks"));
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->setWordWrap(true);
    m_tableView->setTextElideMode(Qt::ElideNone);
    m_tableView->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    m_model = new PDFSidebarBookmarkModel(this);
    // The model has to be set before the resize modes below: they address single header sections,
    // which exist only once a model reports its columns. Two columns are reported even while there
    // are no rows.
    m_tableView->setModel(m_model);
    QHeaderView* header = m_tableView->header();
    // Otherwise the page column, being last, would take the spare width that is meant for the
    // titles.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kTitleColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(kPageColumn, QHeaderView::Fixed);
    header->resizeSection(kPageColumn, 24);
    m_tableView->setRowViewProvider([](const QModelIndex&) {
        auto row = std::make_unique<ZVTwoColumnsRowView>();
        row->setShouldDrawSeparators(true);
        return row;
    });
    followUserSelection(m_tableView);
    // Titles wrap at the list's width: rows are measured again when it changes.
    connect(header, &QHeaderView::sectionResized, m_tableView, [this](int section) {
        // Labels do not wrap, so the page column's width matters to the row heights only through
        // the title column, which stretches over what is left and then sends this signal itself.
        if (section == kTitleColumn)
            m_tableView->reloadData();
    });
    return m_tableView;
}

void PDFSidebarBookmarkContents::viewDidLoad()
{
    PDFSidebarTabContents::viewDidLoad();
    m_menu = new QMenu(m_tableView);
    // The row is read when the action fires, not now, so one menu serves every row.
    m_editAction = m_menu->addAction(tr("Edit"), this, [this] { editBookmarkAtRow(m_clickedRow); });
    m_menu->addSeparator();
    m_deleteAction = m_menu->addAction(tr("Delete"), this, [this] {
        // Opened on empty space, the menu deletes the selected row instead; showContextMenu
        // enables the action by the same rule.
        deleteBookmarkAtRow(m_clickedRow >= 0 ? m_clickedRow : m_tableView->selectedRow());
    });
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, &PDFSidebarBookmarkContents::showContextMenu);
    // The Delete key while the list has the focus deletes the selected bookmark.
    auto* deleteKey = new QAction(tr("Delete Bookmark"), m_tableView);
    deleteKey->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    // The keys count only while the table itself has the focus. In the editor of a title being
    // renamed, which is a child widget, Backspace goes on deleting characters instead of the
    // bookmark.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteKey, &QAction::triggered, this, [this] { deleteBookmarkAtRow(m_tableView->selectedRow()); });
    m_tableView->addAction(deleteKey);

    updatePageColumnWidth();
    m_model->reload();
    updateTitle();
}

void PDFSidebarBookmarkContents::onResetObservers()
{
    // The registrations name the view selected at this moment as sender, so they have to be made
    // again when another view is selected.
    QObject* view = selectedPDFView();
    VQNotificationCenter::addObserver(this, &PDFSidebarBookmarkContents::onBookmarkAdded, PDFDocument_BookmarkDidAdd,
                                      view);
    VQNotificationCenter::addObserver(this, &PDFSidebarBookmarkContents::onBookmarkRemoved,
                                      PDFDocument_BookmarkDidRemove, view);
    VQNotificationCenter::addObserver(this, &PDFSidebarBookmarkContents::onBookmarkChanged,
                                      PDFDocument_BookmarkDidChange, view);
}

void PDFSidebarBookmarkContents::onPDFViewChanged()
{
    // Works before the table exists too: the width step returns early, the model is tested, and
    // the title is set in either case.
    updatePageColumnWidth();
    if (m_model)
        m_model->reload();
    updateTitle();
}

ZVDocument* PDFSidebarBookmarkContents::shownDocument() const
{
    ZVPDFView* view = selectedPDFView();
    // Null without a selected view or when its document is of another type. The raw pointer keeps
    // nothing alive, so callers use it at once and do not store it.
    return view ? dynamic_cast<ZVDocument*>(view->document().get()) : nullptr;
}

std::vector<std::shared_ptr<ZVBookmark>> PDFSidebarBookmarkContents::shownBookmarks() const
{
    ZVDocument* document = shownDocument();
    if (!document || !document->bookmarks())
        return {};
    // Hands out a copy of the list, so a loop over it is not disturbed by changes to the document.
    // bookmarkAtRow indexes the document's own list and spares that copy.
    return *document->bookmarks();
}

std::shared_ptr<ZVBookmark> PDFSidebarBookmarkContents::bookmarkAtRow(int row) const
{
    ZVDocument* document = shownDocument();
    // Callers pass rows unchecked and rely on null here: with nothing selected, row -1 makes a
    // delete do nothing.
    if (!document || !document->bookmarks() || row < 0 || row >= int(document->bookmarks()->size()))
        return nullptr;
    return (*document->bookmarks())[size_t(row)];
}

void PDFSidebarBookmarkContents::updateTitle()
{
    setTitle(tr("Bookmarks ( %1 )").arg(shownBookmarks().size()));
}

void PDFSidebarBookmarkContents::updatePageColumnWidth()
{
    const auto bookmarks = shownBookmarks();
    if (!m_tableView || bookmarks.empty())
        return;
    // The list is in page order, so the last bookmark has the highest page index and sets the
    // least width.
    const auto& page = bookmarks.back()->page();
    const int index = page ? page->pageIndex() : -1;
    // Index 99 gives 24, index 100 gives 32 and index 1000 gives 40. A bookmark without a page
    // counts as -1 and gives 24. The loop below can only widen this.
    int width = index > 999 ? 40 : index > 99 ? 32 : 24;
    // Labels need not be numbers ("xviii", "A-12"): the widest label shown gets its room.
    const QFontMetrics metrics(m_tableView->font());
    const int padding = 2 * (ZVTableCellView::contentInset + 4);
    for (const auto& bookmark : bookmarks)
        if (bookmark->page())
            width = std::max(width, metrics.horizontalAdvance(bookmark->page()->label()) + padding);
    m_tableView->header()->resizeSection(kPageColumn, width);
}

int PDFSidebarBookmarkContents::calcRowHeightWithRow(int row) const
{
    const auto bookmark = bookmarkAtRow(row);
    const QFontMetrics metrics(m_tableView ? m_tableView->font() : QFont());
    QString text = bookmark ? bookmark->title().value_or(QString()) : QString();
    // An empty title still takes one line.
    if (text.isEmpty())
        text = QStringLiteral("--");
    const int columnWidth = m_tableView ? m_tableView->header()->sectionSize(kTitleColumn) : 200;
    // A title column of 200 wraps at 200 - 2 * 8 = 184. The floor of 20 keeps a very narrow column
    // from giving a zero or negative width.
    const int wrapWidth = std::max(20, columnWidth - 2 * textInset);
    // The height is left practically unlimited, so the rectangle returned covers as many lines as
    // the wrapped title takes.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, wrapWidth, INT_MAX), Qt::TextWordWrap, text);
    // A text 32 high gets a row of 32 + 2 * 6 = 44.
    return bounds.height() + 2 * kVerticalPadding;
}

void PDFSidebarBookmarkContents::userDidSelectRow(int row)
{
    ZVPDFView* view = selectedPDFView();
    const auto bookmark = bookmarkAtRow(row);
    // A bookmark without a page can be selected, but leaves the view where it is.
    if (view && bookmark && bookmark->page())
        view->goToPage(bookmark->page());
}

void PDFSidebarBookmarkContents::renameBookmark(const std::shared_ptr<ZVBookmark>& bookmark, const QString& title)
{
    ZVDocument* document = shownDocument();
    if (!document || !bookmark)
        return;
    // White space is trimmed for the emptiness test only: a title typed with spaces around it is
    // compared and passed on with them.
    if (title.trimmed().isEmpty() || title == bookmark->title().value_or(QString()))
        return;
    document->updateBookmark(bookmark, title);
}

void PDFSidebarBookmarkContents::editBookmarkAtRow(int row)
{
    if (!m_tableView || !bookmarkAtRow(row))
        return;
    // The row edited is selected, but a menu's choice does not move the view.
    selectRowInCode(m_tableView, row);
    // When the editor commits, its text comes back through the model's setData to renameBookmark.
    m_tableView->edit(m_model->index(row, kTitleColumn));
}

void PDFSidebarBookmarkContents::deleteBookmarkAtRow(int row)
{
    ZVDocument* document = shownDocument();
    // The shared pointer held here keeps the bookmark alive throughout the call. The row goes
    // later, in onBookmarkRemoved.
    if (const auto bookmark = bookmarkAtRow(row); document && bookmark)
        document->removeBookmark(bookmark);
}

void PDFSidebarBookmarkContents::showContextMenu(const QPoint& position)
{
    const QModelIndex index = m_tableView->indexAt(position);
    m_clickedRow = index.isValid() ? index.row() : -1;
    m_editAction->setEnabled(m_clickedRow >= 0);
    m_deleteAction->setEnabled(m_clickedRow >= 0 || m_tableView->selectedRow() >= 0);
    // The position is in the viewport's coordinates, as indexAt needs it, so the viewport maps it
    // to the screen. The call returns only after the menu has closed and a chosen action has run,
    // so the clicked row must stay set until then.
    m_menu->exec(m_tableView->viewport()->mapToGlobal(position));
    m_clickedRow = -1;
}

void PDFSidebarBookmarkContents::onBookmarkAdded(const Notification& notification)
{
    updateTitle();
    const auto row = ZVBookmarkChangeInfo::fromUserInfo(notification.userInfo).index;
    // Without an index, or with one that does not fit the rows, the list is rebuilt and no row is
    // selected, since the new bookmark's place is not known.
    if (!row || !m_model->insertShownRow(*row)) {
        m_model->reload();
    } else {
        selectRowInCode(m_tableView, *row);
    }
    // The new label may be the widest. If the page column changes, the title column does too, and
    // the sectionResized connection measures the rows again.
    updatePageColumnWidth();
}

void PDFSidebarBookmarkContents::onBookmarkRemoved(const Notification& notification)
{
    updateTitle();
    const auto row = ZVBookmarkChangeInfo::fromUserInfo(notification.userInfo).index;
    // The index is the place the bookmark had before it was removed, which is still a shown row at
    // this point.
    if (!row || !m_model->removeShownRow(*row))
        m_model->reload();
    updatePageColumnWidth();
}

void PDFSidebarBookmarkContents::onBookmarkChanged(const Notification& notification)
{
    // A change without an index is passed over. The count and the labels are not touched, so
    // neither the title nor the page column needs updating.
    if (const auto row = ZVBookmarkChangeInfo::fromUserInfo(notification.userInfo).index) {
        m_model->reloadTitle(*row);
        // The new title may take another number of lines.
        m_tableView->reloadData();
    }
}
