#include "sidebar/PDFSidebarOutlineContents.h"

#include "VQNotificationCenter.h"
#include "controls/ZVOutlineView.h"
#include "controls/ZVTableRowView.h"
#include "document/ZVDocumentNotifications.h"
#include "document/ZVPage.h"
#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFOutlinePreview.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/view/PDFView.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVDocumentTabNotifications.h"
#include "pdfview/ZVPDFView.h"
#include "sidebar/PDFDestinationEditor.h"
#include "sidebar/PDFSidebarOutlineModel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// A new item is titled with at most this many characters of its page's text.
constexpr int kTitleLength = 40;

// The first `count` user-perceived characters of the text.
QString leadingCharacters(const QString& text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    while (taken < count && finder.toNextBoundary() >= 0)
        ++taken;
    return finder.position() >= 0 ? text.left(finder.position()) : text;
}

QToolButton* makeButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    return button;
}

} // namespace

PDFSidebarOutlineContents::PDFSidebarOutlineContents(QObject* parent)
    : PDFSidebarTabContents(parent)
{
}

PDFSidebarOutlineContents::~PDFSidebarOutlineContents() = default;

QWidget* PDFSidebarOutlineContents::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("PDFSidebar_Toc"));
    m_outlineView = new ZVOutlineView(view);
    m_outlineView->setObjectName(QStringLiteral("PDFSidebar_TocOutline"));
    m_outlineView->setAccessibleName(tr("Table of contents"));
    m_outlineView->setRowViewProvider([](const QModelIndex&) { return outlineRowView(); });
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setUniformRowHeights(true);
    m_outlineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not Qt's "selected clicked": the list selects the section being read by itself, and a first
    // click on that row would rename it. A second click renames (see onItemClicked).
    m_outlineView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_model = new PDFSidebarOutlineModel([this] { return m_waitingForOutline ? m_shownPreview : outlineRoot(); }, this);
    m_model->setEditHandler([this](const std::shared_ptr<PDFOutline>& item, const QString& label, int pageIndex) {
        editItem(item, label, pageIndex);
    });
    m_model->setDropHandler([this](const std::shared_ptr<PDFOutline>& parent, int row) {
        return moveItems(m_itemsBeingDragged, parent, row);
    });
    m_outlineView->setModel(m_model);
    // Rows move by dragging inside the tab only; the drag carries no items, the tab holds them.
    m_outlineView->setDragDropMode(QAbstractItemView::InternalMove);
    m_outlineView->setDefaultDropAction(Qt::MoveAction);
    m_outlineView->setDragEnabled(true);
    m_outlineView->setAcceptDrops(true);
    m_outlineView->setDropIndicatorShown(true);
    connect(m_outlineView, &QAbstractItemView::pressed, this, [this] { m_itemsBeingDragged = selectedTopItems(); });
    // A drag begun on the preview's rows moves the document's items: they come in first, with
    // the rows selected as they were.
    connect(m_outlineView, &ZVOutlineView::dragWillStart, this, [this] {
        m_choiceDeferred = false;
        if (m_waitingForOutline) {
            stopWaitingForOutline();
            m_itemsBeingDragged = selectedTopItems();
        }
    });
    // The drag took the button's release: the press that began it chose nothing.
    connect(m_outlineView, &ZVOutlineView::dragDidEnd, this, [this] {
        m_buttonDown = false;
        m_choiceDeferred = false;
    });
    QHeaderView* header = m_outlineView->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(PDFSidebarOutlineModel::labelColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(PDFSidebarOutlineModel::pageColumn, QHeaderView::Fixed);

    m_addButton = makeButton(QStringLiteral("+"), tr("Add Outline Item"), view);
    m_editButton = makeButton(tr("Edit"), tr("Edit Outline Item"), view);
    m_delButton = makeButton(QStringLiteral("\u2212"), tr("Delete Outline Item"), view);
    connect(m_addButton, &QToolButton::clicked, this, [this] { onAddItem(); });
    connect(m_editButton, &QToolButton::clicked, this, [this] { onEditItem(); });
    connect(m_delButton, &QToolButton::clicked, this, [this] { deleteItems(); });

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_delButton);
    buttons->addStretch();
    buttons->addWidget(m_editButton);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_outlineView, 1);
    layout->addLayout(buttons);
    return view;
}

void PDFSidebarOutlineContents::viewDidLoad()
{
    PDFSidebarTabContents::viewDidLoad();
    setTitle(tr("Outline"));
    m_outlineView->setRowHeight(rowHeight);
    m_outlineView->installEventFilter(this);
    m_outlineView->viewport()->installEventFilter(this);

    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                updateButtons();
                forgetClickedRowUnlessSelectedAlone();
                if (m_selectingInCode || selected.isEmpty())
                    return;
                // A press may begin a drag, which leaves the view where it is: the row the press
                // selected is shown once the button comes up without one.
                if (m_buttonDown)
                    m_choiceDeferred = true;
                else
                    userDidChoose(m_outlineView->currentIndex());
            });
    connect(m_outlineView, &QAbstractItemView::clicked, this, &PDFSidebarOutlineContents::onItemClicked);
    connect(m_outlineView, &QAbstractItemView::doubleClicked, this,
            [this] { m_lastClickedRow = QPersistentModelIndex(); });

    m_menu = new QMenu(m_outlineView);
    m_menu->addAction(tr("Edit"), this, [this] { onEditItem(true); });
    m_menu->addAction(tr("Delete"), this, [this] { deleteItems(true); });
    m_outlineView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outlineView, &QWidget::customContextMenuRequested, this, &PDFSidebarOutlineContents::showContextMenu);
    auto* deleteKey = new QAction(tr("Delete Outline Item"), m_outlineView);
    deleteKey->setShortcuts({QKeySequence::Delete, QKeySequence(Qt::Key_Backspace)});
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteKey, &QAction::triggered, this, [this] { deleteItems(); });
    m_outlineView->addAction(deleteKey);
    // F2 and Return rename the current row; on the preview's rows too, which give way to the
    // document's items first.
    auto* renameKey = new QAction(tr("Rename Outline Item"), m_outlineView);
    renameKey->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    renameKey->setShortcutContext(Qt::WidgetShortcut);
    connect(renameKey, &QAction::triggered, this, [this] {
        stopWaitingForOutline();
        const QModelIndex current = m_outlineView->currentIndex();
        if (current.isValid() && m_outlineView->selectionModel()->isSelected(current))
            m_outlineView->edit(current.siblingAtColumn(PDFSidebarOutlineModel::labelColumn));
    });
    m_outlineView->addAction(renameKey);

    onPDFViewChanged();
    updateButtons();
}

void PDFSidebarOutlineContents::onResetObservers()
{
    QObject* view = selectedPDFView();
    VQNotificationCenter::addObserver(this, &PDFSidebarOutlineContents::onPageChanged,
                                      QString::fromLatin1(PDFViewPageChangedNotification), view);
    VQNotificationCenter::addObserver(this, &PDFSidebarOutlineContents::onDocumentPagesChanged,
                                      PDFView_DocumentPageDidChange, view);
    VQNotificationCenter::addObserver(this, &PDFSidebarOutlineContents::onAddOutlineNotification,
                                      PDFContents_AddOutline, contentsObject());
    VQNotificationCenter::addObserver(this, &PDFSidebarOutlineContents::onPagesLaidOut,
                                      QString::fromLatin1(PDFViewPagesLaidOutNotification), view);
    // Posted by whichever document read its outline: only the shown one's counts.
    VQNotificationCenter::addObserver(
        this,
        [this](const Notification& notification) {
            ZVPDFView* shown = selectedPDFView();
            if (shown && shown->document() && notification.object == shown->document().get())
                stopWaitingForOutline();
        },
        PDFDocumentOutlineDidLoadNotification, nullptr);
    VQNotificationCenter::addObserver(
        this,
        [this](const Notification& notification) {
            ZVPDFView* shown = selectedPDFView();
            if (m_waitingForOutline && shown && shown->document() && notification.object == shown->document().get())
                showPreview();
        },
        PDFDocumentOutlinePreviewDidLoadNotification, nullptr);
    // An outline edit, or its undo, made through any view of the document.
    VQNotificationCenter::addObserver(
        this, [this](const Notification&) { m_places.reset(); }, PDFView_DocumentOutlineDidChange, view);
}

void PDFSidebarOutlineContents::onPDFViewChanged()
{
    ZVPDFView* view = selectedPDFView();
    // The outline is read ahead with the pages, and in well before the layout ends; read here,
    // it would hold the window as long as reading every page.
    m_waitingForOutline = view && view->document() && view->isLayoutProvisional() && !view->document()->isOutlineRead();
    // The rows shown so far stay alive until the view has read the new ones.
    const auto previous = std::exchange(m_shownPreview, m_waitingForOutline ? outlinePreview() : nullptr);
    m_places.reset();
    updatePageColumnWidth();
    if (m_model) {
        m_model->setReadOnly(m_waitingForOutline);
        m_model->reload();
    }
    schedulePageFollowing();
}

void PDFSidebarOutlineContents::showPreview()
{
    const auto previous = std::exchange(m_shownPreview, outlinePreview());
    if (m_model)
        m_model->reload();
}

std::shared_ptr<PDFOutline> PDFSidebarOutlineContents::outlinePreview() const
{
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->document() : nullptr;
    return document ? PDFDocumentOutlinePreview(*document) : nullptr;
}

namespace {

// Where an item is among the shown rows: its row, its parent's, and so on up to the top.
std::vector<int> pathOf(QModelIndex index)
{
    std::vector<int> path;
    for (; index.isValid(); index = index.parent())
        path.insert(path.begin(), index.row());
    return path;
}

QModelIndex indexAtPath(const QAbstractItemModel& model, const std::vector<int>& path)
{
    QModelIndex index;
    for (const int row : path) {
        index = model.index(row, PDFSidebarOutlineModel::labelColumn, index);
        if (!index.isValid())
            return {};
    }
    return index;
}

} // namespace

void PDFSidebarOutlineContents::onPagesLaidOut(const Notification&)
{
    stopWaitingForOutline();
}

void PDFSidebarOutlineContents::stopWaitingForOutline()
{
    if (!m_waitingForOutline)
        return;
    // The preview's rows become the outline's, which has the same items in the same places: the
    // reader's open branches, selection and chosen row stay where they were.
    std::vector<std::vector<int>> open;
    std::vector<std::vector<int>> selected;
    std::vector<int> current, chosen;
    bool chosenWithoutPage = false;
    if (m_outlineView && m_model && m_shownPreview) {
        std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
            for (int row = 0; row < m_model->rowCount(parent); ++row) {
                const QModelIndex index = m_model->index(row, PDFSidebarOutlineModel::labelColumn, parent);
                if (m_outlineView->isExpanded(index)) {
                    open.push_back(pathOf(index));
                    collect(index);
                }
            }
        };
        collect(QModelIndex());
        for (const QModelIndex& index : m_outlineView->selectionModel()->selectedRows())
            selected.push_back(pathOf(index));
        current = pathOf(m_outlineView->currentIndex().siblingAtColumn(PDFSidebarOutlineModel::labelColumn));
        if (const auto item = m_chosenItem.lock()) {
            chosen = pathOf(m_model->indexFor(item.get()));
            chosenWithoutPage = !PDFSidebarOutlineModel::pageOf(*item);
        }
    }
    m_waitingForOutline = false;
    m_places.reset();
    // Held until the rows are read again: the view's indexes point at its items till then.
    const auto preview = std::exchange(m_shownPreview, nullptr);
    m_itemsBeingDragged.clear();
    if (!m_model) {
        schedulePageFollowing();
        return;
    }
    m_model->setReadOnly(false);
    m_model->reload();
    if (m_outlineView) {
        const QScopedValueRollback guard(m_selectingInCode, true);
        for (const auto& path : open)
            if (const QModelIndex index = indexAtPath(*m_model, path); index.isValid())
                m_outlineView->expand(index);
        QItemSelection selection;
        for (const auto& path : selected)
            if (const QModelIndex index = indexAtPath(*m_model, path); index.isValid())
                selection.select(index, index);
        if (const QModelIndex index = indexAtPath(*m_model, current); index.isValid())
            m_outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (!selection.isEmpty())
            m_outlineView->selectionModel()->select(selection,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    if (const QModelIndex index = chosen.empty() ? QModelIndex() : indexAtPath(*m_model, chosen); index.isValid()) {
        // A row chosen before its page was known leads there now.
        if (chosenWithoutPage)
            userDidChoose(index);
        else
            m_chosenItem = itemAtIndex(index);
    }
    schedulePageFollowing();
}

void PDFSidebarOutlineContents::tabDidBecomeShown()
{
    schedulePageFollowing();
}

std::shared_ptr<PDFOutline> PDFSidebarOutlineContents::outlineRoot() const
{
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->document() : nullptr;
    return document ? document->outlineRoot() : nullptr;
}

std::shared_ptr<PDFOutline> PDFSidebarOutlineContents::itemAtIndex(const QModelIndex& index) const
{
    return m_model ? m_model->itemAt(index) : nullptr;
}

void PDFSidebarOutlineContents::updatePageColumnWidth()
{
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->document() : nullptr;
    const int count = document ? document->pageCount() : 0;
    m_pageColumnWidth = count > 999 ? 40 : count > 99 ? 32 : 24;
    if (!m_outlineView)
        return;
    // Labels need not be short numbers ("xviii"): the last page's label gets its room too.
    int width = m_pageColumnWidth;
    if (count > 0)
        if (const auto last = document->pageAtIndex(count - 1))
            width = std::max(width, m_outlineView->fontMetrics().horizontalAdvance(last->label()) + 16);
    m_outlineView->header()->resizeSection(PDFSidebarOutlineModel::pageColumn, width);
}

void PDFSidebarOutlineContents::updateButtons()
{
    const bool hasSelection = m_outlineView && m_outlineView->selectionModel()->hasSelection();
    if (m_editButton)
        m_editButton->setEnabled(hasSelection);
    if (m_delButton)
        m_delButton->setEnabled(hasSelection);
}

// ---- Page following --------------------------------------------------------------------------

void PDFSidebarOutlineContents::schedulePageFollowing()
{
    if (!isShown() || m_followingScheduled)
        return;
    m_followingScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_followingScheduled = false;
        if (m_outlineView && !m_outlineView->isVisible()) {
            m_followWhenVisible = true;
            return;
        }
        selectOutlineForCurrentPage();
    });
}

bool PDFSidebarOutlineContents::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_outlineView && event->type() == QEvent::Show && std::exchange(m_followWhenVisible, false))
        schedulePageFollowing();
    if (m_outlineView && watched == m_outlineView->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_buttonDown = true;
            m_choiceDeferred = false;
        } else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            m_buttonDown = false;
            if (std::exchange(m_choiceDeferred, false))
                userDidChoose(m_outlineView->currentIndex());
        }
    }
    return PDFSidebarTabContents::eventFilter(watched, event);
}

void PDFSidebarOutlineContents::onPageChanged(const Notification&)
{
    schedulePageFollowing();
}

void PDFSidebarOutlineContents::selectOutlineForCurrentPage()
{
    ZVPDFView* view = selectedPDFView();
    const auto current = view ? view->currentPage() : nullptr;
    if (!m_outlineView || !current || m_waitingForOutline)
        return;
    // Of several items on one page, the one the user chose stays selected while its page shows,
    // also after the rows were read again.
    if (const auto chosen = m_chosenItem.lock()) {
        const QModelIndex index = m_model->indexFor(chosen.get());
        if (index.isValid() && PDFSidebarOutlineModel::pageIndexOf(*chosen) == current->pageIndex()) {
            if (!m_outlineView->selectionModel()->isRowSelected(index.row(), index.parent()))
                selectOutlineWithItem(chosen);
            return;
        }
    }
    m_chosenItem.reset();
    if (!m_places)
        if (const auto document = view->document())
            m_places.emplace(*document);
    selectOutlineWithItem(m_places ? m_places->itemBeingRead(*view) : nullptr);
}

void PDFSidebarOutlineContents::selectOutlineWithItem(const std::shared_ptr<PDFOutline>& item)
{
    if (!m_outlineView)
        return;
    const QScopedValueRollback guard(m_selectingInCode, true);
    const QModelIndex index = item ? m_model->indexFor(item.get()) : QModelIndex();
    if (!index.isValid()) {
        m_outlineView->clearSelection();
        return;
    }
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        m_outlineView->expand(up);
    m_outlineView->expand(index);
    m_outlineView->selectionModel()->setCurrentIndex(index,
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_outlineView->scrollTo(index);
}

void PDFSidebarOutlineContents::userDidChoose(const QModelIndex& index)
{
    ZVPDFView* view = selectedPDFView();
    const auto item = itemAtIndex(index);
    const auto page = item ? PDFSidebarOutlineModel::pageOf(*item) : nullptr;
    m_chosenItem = item;
    if (view && page && page->pageIndex() >= 0)
        view->goToPage(page);
}

void PDFSidebarOutlineContents::onItemClicked(const QModelIndex& index)
{
    // A click on the row already selected shows its page again.
    userDidChoose(index);
    const QModelIndex row = index.siblingAtColumn(PDFSidebarOutlineModel::labelColumn);
    if (row.isValid() && row == m_lastClickedRow) {
        m_lastClickedRow = QPersistentModelIndex();
        // Renamed among the document's items; the preview's rows give way to them first.
        const std::vector<int> path = pathOf(row);
        const int column = index.column();
        stopWaitingForOutline();
        if (const QModelIndex same = indexAtPath(*m_model, path); same.isValid())
            m_outlineView->edit(same.siblingAtColumn(column));
        return;
    }
    m_lastClickedRow = row;
}

void PDFSidebarOutlineContents::forgetClickedRowUnlessSelectedAlone()
{
    if (!m_lastClickedRow.isValid() || !m_outlineView)
        return;
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    if (rows.size() != 1 || rows.front() != QModelIndex(m_lastClickedRow))
        m_lastClickedRow = QPersistentModelIndex();
}

void PDFSidebarOutlineContents::onDocumentPagesChanged(const Notification&)
{
    // Pages added, removed or moved change the labels; items whose page left show none. A save
    // or a new bookmark says the same, and the reader's open branches and rows stay as they were.
    if (ZVPDFView* view = selectedPDFView())
        view->noteOutlineChanged();
    m_places.reset();
    updatePageColumnWidth();
    reloadKeepingOpenAndSelectedRows();
    schedulePageFollowing();
}

void PDFSidebarOutlineContents::reloadKeepingOpenAndSelectedRows()
{
    if (!m_model || !m_outlineView) {
        if (m_model)
            m_model->reload();
        return;
    }
    // Only the open branches are walked: a long outline read again costs its rows shown.
    std::vector<std::shared_ptr<PDFOutline>> open;
    std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, PDFSidebarOutlineModel::labelColumn, parent);
            if (!m_outlineView->isExpanded(index))
                continue;
            open.push_back(itemAtIndex(index));
            collect(index);
        }
    };
    collect(QModelIndex());
    std::vector<std::shared_ptr<PDFOutline>> selected;
    for (const QModelIndex& index : m_outlineView->selectionModel()->selectedRows())
        selected.push_back(itemAtIndex(index));
    const auto current = itemAtIndex(m_outlineView->currentIndex());

    m_model->reload();

    // Items that left the shown tree meanwhile have no index and are passed over.
    const QScopedValueRollback guard(m_selectingInCode, true);
    for (const auto& item : open)
        if (const QModelIndex index = m_model->indexFor(item.get()); index.isValid())
            m_outlineView->expand(index);
    QItemSelection selection;
    for (const auto& item : selected)
        if (const QModelIndex index = m_model->indexFor(item.get()); index.isValid())
            selection.select(index, index);
    if (const QModelIndex index = current ? m_model->indexFor(current.get()) : QModelIndex(); index.isValid())
        m_outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_outlineView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- Editing ---------------------------------------------------------------------------------

std::shared_ptr<PDFDestination> PDFSidebarOutlineContents::destinationForPage(const std::shared_ptr<PDFPage>& page)
{
    // Page space grows upwards: the top of the crop box is its largest y.
    const QRectF crop = page ? page->boundsForBox(kPDFDisplayBoxCropBox) : QRectF();
    return std::make_shared<PDFDestination>(page, QPointF(crop.left(), crop.top() + crop.height()));
}

void PDFSidebarOutlineContents::onAddOutlineNotification(const Notification&)
{
    onAddItem();
}

void PDFSidebarOutlineContents::onAddItem()
{
    // The new row goes among the file's items, which must show first.
    stopWaitingForOutline();
    ZVPDFView* view = selectedPDFView();
    const auto page = view ? view->currentPage() : nullptr;
    const auto document = view ? view->document() : nullptr;
    if (!page || !document || !m_outlineView)
        return;
    QString label;
    if (const auto selection = view->currentSelection(); selection && selection->hasCharacters())
        label = selection->string();
    if (label.trimmed().isEmpty())
        label = leadingCharacters(page->string().simplified(), kTitleLength);
    label = label.trimmed();
    if (label.isEmpty())
        label = tr("Untitled");

    auto root = document->outlineRoot();
    if (!root) {
        root = PDFOutline::create();
        document->setOutlineRoot(root);
        m_model->reload();
    }
    auto item = PDFOutline::create();
    item->setLabel(label);
    item->setDestination(destinationForPage(page));

    // After the selected item, or as the last child of a selected item that has children.
    std::shared_ptr<PDFOutline> parent = root;
    int index = root->numberOfChildren();
    if (const auto selected = itemAtIndex(m_outlineView->currentIndex());
        selected
        && m_outlineView->selectionModel()->isRowSelected(m_outlineView->currentIndex().row(),
                                                          m_outlineView->currentIndex().parent())) {
        if (selected->numberOfChildren() > 0) {
            parent = selected;
            index = selected->numberOfChildren();
        } else if (selected->parent()) {
            parent = selected->parent();
            index = selected->index() + 1;
        }
    }
    const ZVOutlineEdits edits = editsIn(view);
    edits.insertItem(parent, index, item);
    edits.finish(tr("Add Outline Item"));
    m_chosenItem = item;
    selectOutlineWithItem(item);
}

void PDFSidebarOutlineContents::onEditItem(bool fromMenu)
{
    if (!m_outlineView)
        return;
    // The menu left the preview as it opened.
    stopWaitingForOutline();
    QModelIndex index = m_outlineView->currentIndex();
    if (fromMenu) {
        if (!m_clickedIndex.isValid())
            return;
        index = m_clickedIndex;
        // The row edited is selected, but a menu's choice does not move the view.
        const QScopedValueRollback guard(m_selectingInCode, true);
        m_outlineView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                                    | QItemSelectionModel::Rows);
    }
    index = index.siblingAtColumn(PDFSidebarOutlineModel::labelColumn);
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsEditable))
        return;
    const auto item = itemAtIndex(index);
    const auto document = selectedPDFView() ? selectedPDFView()->document() : nullptr;
    if (!item || !document)
        return;
    m_outlineView->scrollTo(index);
    // Beside the whole row, title and page: to its right, over the pages.
    const QRect row = m_outlineView->visualRect(index).united(
        m_outlineView->visualRect(index.siblingAtColumn(PDFSidebarOutlineModel::pageColumn)));
    PDFDestinationEditor::shared()->showOf(
        m_outlineView->viewport(), row, PopoverEdge::right, item->label(), document->pageCount(),
        PDFSidebarOutlineModel::pageIndexOf(*item), std::weak_ptr<void>(item),
        [tab = QPointer(this)](const QString& label, int pageIndex, const std::shared_ptr<void>& object) {
            // The outline may have changed meanwhile; editItem refuses items no longer shown.
            if (tab)
                tab->editItem(std::static_pointer_cast<PDFOutline>(object), label, pageIndex);
        });
}

void PDFSidebarOutlineContents::editItem(const std::shared_ptr<PDFOutline>& item, const QString& label, int pageIndex)
{
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->document() : nullptr;
    // Only an item that leads to a page of the document can be edited.
    if (!item || !document || !m_model->indexFor(item.get()).isValid()
        || PDFSidebarOutlineModel::pageIndexOf(*item) < 0)
        return;
    if (pageIndex < 0 || pageIndex >= document->pageCount())
        return;
    const auto page = document->pageAtIndex(pageIndex);
    if (!page)
        return;
    const bool samePage = PDFSidebarOutlineModel::pageIndexOf(*item) == pageIndex;
    if (label == item->label() && samePage)
        return;
    // An unchanged page keeps the place on it the item had. A new page is written as the item's
    // destination; a go-to action that led to the old one would contradict it and goes.
    const ZVOutlineEdits edits = editsIn(view);
    if (samePage)
        edits.changeItem(item, label, item->destination(), item->action());
    else
        edits.changeItem(item, label, destinationForPage(page),
                         std::dynamic_pointer_cast<PDFActionGoTo>(item->action()) ? nullptr : item->action());
    edits.finish(tr("Edit Outline Item"));
    m_chosenItem = item;
    selectOutlineWithItem(item);
}

void PDFSidebarOutlineContents::deleteItems(bool fromMenu)
{
    ZVPDFView* view = selectedPDFView();
    // Only the document's own items can go: the preview's rows give way to them first.
    stopWaitingForOutline();
    if (!m_outlineView || !view || !outlineRoot())
        return;
    QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    if (fromMenu) {
        const QModelIndex clicked = QModelIndex(m_clickedIndex).siblingAtColumn(0);
        if (!clicked.isValid())
            return;
        if (!rows.contains(clicked))
            rows = {clicked};
    }
    std::vector<std::shared_ptr<PDFOutline>> deleted;
    if (fromMenu && rows.size() == 1 && !m_outlineView->selectionModel()->isSelected(rows.front())) {
        deleted.push_back(itemAtIndex(rows.front()));
    } else {
        deleted = selectedTopItems();
    }
    if (deleted.empty())
        return;
    // From the bottom up, so that each one's place is still right when its undo puts it back.
    std::sort(deleted.begin(), deleted.end(), [this](const auto& a, const auto& b) {
        const QModelIndex ia = m_model->indexFor(a.get()), ib = m_model->indexFor(b.get());
        return m_outlineView->visualRect(ia).top() > m_outlineView->visualRect(ib).top()
               || (ia.parent() == ib.parent() && ia.row() > ib.row());
    });
    const ZVOutlineEdits edits = editsIn(view);
    for (const auto& item : deleted)
        edits.removeItem(item);
    edits.finish(tr("Delete Outline Item"));
}

void PDFSidebarOutlineContents::showContextMenu(const QPoint& position)
{
    // The menu's commands edit the document's items, not the preview's.
    stopWaitingForOutline();
    m_clickedIndex = m_outlineView->indexAt(position);
    const auto actions = m_menu->actions();
    actions[0]->setEnabled(m_clickedIndex.isValid() && (m_model->flags(m_clickedIndex) & Qt::ItemIsEditable));
    actions[1]->setEnabled(m_clickedIndex.isValid());
    m_menu->exec(m_outlineView->viewport()->mapToGlobal(position));
    m_clickedIndex = QPersistentModelIndex();
}

std::vector<std::shared_ptr<PDFOutline>> PDFSidebarOutlineContents::selectedTopItems() const
{
    std::vector<std::shared_ptr<PDFOutline>> items;
    if (!m_outlineView)
        return items;
    QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    // In the order they are shown.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) {
        return m_outlineView->visualRect(a).top() < m_outlineView->visualRect(b).top();
    });
    for (const QModelIndex& index : rows)
        if (const auto item = itemAtIndex(index))
            items.push_back(item);
    // An item below another selected one goes with it.
    const auto hasSelectedAncestor = [&](const std::shared_ptr<PDFOutline>& item) {
        for (auto up = item->parent(); up; up = up->parent())
            if (std::find(items.begin(), items.end(), up) != items.end())
                return true;
        return false;
    };
    std::vector<std::shared_ptr<PDFOutline>> top;
    std::copy_if(items.begin(), items.end(), std::back_inserter(top),
                 [&](const auto& item) { return !hasSelectedAncestor(item); });
    return top;
}

bool PDFSidebarOutlineContents::moveItems(const std::vector<std::shared_ptr<PDFOutline>>& items,
                                          const std::shared_ptr<PDFOutline>& parent, int row)
{
    ZVPDFView* view = selectedPDFView();
    if (!view || !parent || items.empty())
        return false;
    // Items of a preview since replaced (a drag begun on it) are not the document's.
    if (m_waitingForOutline)
        return false;
    const auto root = outlineRoot();
    const auto inOutline = [&](const std::shared_ptr<PDFOutline>& item) {
        for (auto up = item; up; up = up->parent())
            if (up == root)
                return true;
        return false;
    };
    if (!root || !inOutline(parent)
        || !std::all_of(items.begin(), items.end(), [&](const auto& item) { return item && inOutline(item); }))
        return false;
    // A drop into a dragged item or below one is refused as a whole.
    for (auto up = parent; up; up = up->parent())
        if (std::find(items.begin(), items.end(), up) != items.end())
            return false;
    // The items go before the child now at `row`, or before the next one that is not dragged.
    std::shared_ptr<PDFOutline> anchor = row >= 0 ? parent->childAtIndex(row) : nullptr;
    while (anchor && std::find(items.begin(), items.end(), anchor) != items.end())
        anchor = parent->childAtIndex(anchor->index() + 1);
    const ZVOutlineEdits edits = editsIn(view);
    bool moved = false;
    for (const auto& item : items) {
        int index = parent->numberOfChildren();
        if (anchor)
            index = anchor->index() - (item->parent() == parent && item->index() < anchor->index() ? 1 : 0);
        else if (item->parent() == parent)
            index -= 1;
        // A row dropped where it already is makes no step to undo and leaves the file unchanged.
        if (item->parent() == parent && item->index() == index)
            continue;
        edits.moveItem(item, parent, index);
        moved = true;
    }
    if (!moved)
        return false;
    edits.finish(tr("Move Outline Items"));
    const QScopedValueRollback guard(m_selectingInCode, true);
    m_outlineView->clearSelection();
    for (const auto& item : items) {
        const QModelIndex index = m_model->indexFor(item.get());
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            m_outlineView->expand(up);
        m_outlineView->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    return true;
}

// ---- Undoable steps --------------------------------------------------------------------------

ZVOutlineEdits PDFSidebarOutlineContents::editsIn(ZVPDFView* view)
{
    return ZVOutlineEdits(view->document(), view->undoManager(), m_model, this);
}
