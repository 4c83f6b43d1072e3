#include "pageseditor/PDFCollectionView.h"

#include "controls/ZVKeyTests.h"
#include "pageseditor/PDFCollectionViewItem.h"
#include "pageseditor/PDFPagesModel.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfview/ZVPDFView.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <limits>

PDFCollectionView::PDFCollectionView(bool isPrimary, QWidget* parent)
    : ZVCollectionView(parent)
    , m_isPrimary(isPrimary)
    , m_model(new PDFPagesModel(this))
{
    setObjectName(isPrimary ? QStringLiteral("primaryPageGrid") : QStringLiteral("secondaryPageGrid"));
    setAccessibleName(isPrimary ? tr("Pages of the first document") : tr("Pages of the second document"));
    setModel(m_model);
    setItemDelegate(new PDFCollectionViewItem(this));
    setGridSize(PagesEditor::kItemSize + QSize(4, 20));
    setSpacing(0);
    setViewportMargins(20, 10, 20, 10);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setAcceptDrops(true);
    // A list view with static items refuses drops on its viewport; pages are dropped there.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &PDFCollectionView::selectionDidChange);
    // A reset of the pages clears the selection without a selection signal.
    connect(m_model, &QAbstractItemModel::modelReset, this, &PDFCollectionView::selectionDidChange);
}

PDFCollectionView::~PDFCollectionView() = default;

ZVPDFView* PDFCollectionView::pdfView() const
{
    return m_pdfView;
}

void PDFCollectionView::setPdfView(ZVPDFView* view)
{
    m_pdfView = view;
    m_model->setPdfView(view);
}

std::vector<int> PDFCollectionView::selectedRows() const
{
    // From the selection's ranges: a list of model indexes of every page selected in a long
    // document is megabytes of small blocks made and let go.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.isValid())
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool PDFCollectionView::hasSelectedRows() const
{
    return selectionModel() && selectionModel()->hasSelection();
}

QRegion PDFCollectionView::visualRegionForSelection(const QItemSelection& selection) const
{
    // The list's own region unites the rectangle of every selected page, which for the
    // thousands of pages a paste selects took a step of its own: a range longer than a screenful
    // of pages repaints the whole viewport instead.
    constexpr int kLongRange = 256;
    for (const QItemSelectionRange& range : selection)
        if (range.height() > kLongRange)
            return QRegion(viewport()->rect());
    return ZVCollectionView::visualRegionForSelection(selection);
}

namespace {

int floorDivide(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

void PDFCollectionView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // The list's own answer counts the gap under a row of pages as part of that row, so a
    // rectangle dragged from the gap took in the row above it: here only the pages it touches.
    const QRect area = rect.normalized();
    const int count = itemCount();
    const QRect first = count > 0 ? visualRect(m_model->index(0, 0)) : QRect();
    QItemSelection selection;
    if (!first.isEmpty()) {
        // Pages in a row: the first page below the first row, found by halving.
        int low = 1;
        int high = count;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (visualRect(m_model->index(middle, 0)).top() == first.top())
                low = middle + 1;
            else
                high = middle;
        }
        const int perRow = low;
        const int lastRow = (count - 1) / perRow;
        const int pitch = lastRow > 0 ? visualRect(m_model->index(perRow, 0)).top() - first.top() : first.height();
        if (pitch > 0) {
            const int fromRow = std::max(0, floorDivide(area.top() - first.bottom() - 1, pitch) + 1);
            const int toRow = std::min(lastRow, floorDivide(area.bottom() - first.top(), pitch));
            for (int row = fromRow; row <= toRow; ++row) {
                int runStart = -1;
                const int end = std::min(count, (row + 1) * perRow);
                for (int item = row * perRow; item <= end; ++item) {
                    const bool touched = item < end && visualRect(m_model->index(item, 0)).intersects(area);
                    if (touched && runStart < 0)
                        runStart = item;
                    if (!touched && runStart >= 0) {
                        selection.select(m_model->index(runStart, 0), m_model->index(item - 1, 0));
                        runStart = -1;
                    }
                }
            }
        }
    }
    selectionModel()->select(selection, command);
}

void PDFCollectionView::selectRows(const std::vector<int>& rows)
{
    // One range for each run of neighbouring rows: a paste selects thousands of them, and a
    // selection made of one range a row takes a long while to build and to ask.
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    sorted.erase(
        std::remove_if(sorted.begin(), sorted.end(), [this](int row) { return row < 0 || row >= itemCount(); }),
        sorted.end());
    QItemSelection selection;
    for (size_t first = 0; first < sorted.size();) {
        size_t last = first;
        while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1)
            ++last;
        selection.select(m_model->index(sorted[first], 0), m_model->index(sorted[last], 0));
        first = last + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty()) {
        const QModelIndex first = m_model->index(rows.front(), 0);
        if (first.isValid()) {
            // Scrolled to before it is made current: the current page's own scroll then has
            // nothing to do (each scroll asks the X server where the pointer is).
            m_pendingScroll = first;
            scrollToPendingRow();
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        }
    }
}

void PDFCollectionView::scrollToPendingRow()
{
    // A page not laid out yet has no place to scroll to: the turn that lays it out scrolls.
    if (!m_pendingScroll.isValid() || visualRect(m_pendingScroll).isEmpty())
        return;
    const QModelIndex index = m_pendingScroll;
    m_pendingScroll = QPersistentModelIndex();
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void PDFCollectionView::timerEvent(QTimerEvent* event)
{
    ZVCollectionView::timerEvent(event);
    scrollToPendingRow();
}

int PDFCollectionView::itemCount() const
{
    return m_model->rowCount();
}

void PDFCollectionView::focusInEvent(QFocusEvent* event)
{
    ZVCollectionView::focusInEvent(event);
    if (m_delegate)
        m_delegate->collectionViewDidBecomeFirstResponder(this);
}

void PDFCollectionView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (m_delegate)
            m_delegate->deletePages();
        event->accept();
        return;
    }
    if (m_delegate && m_delegate->performKeyCommand(event)) {
        event->accept();
        return;
    }
    ZVCollectionView::keyPressEvent(event);
}

void PDFCollectionView::mousePressEvent(QMouseEvent* event)
{
    // A right click acts on the page under it alone (or on nothing, in empty space).
    if (event->button() == Qt::RightButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        selectRows(index.isValid() ? std::vector<int>{index.row()} : std::vector<int>{});
        event->accept();
        return;
    }
    ZVCollectionView::mousePressEvent(event);
}

void PDFCollectionView::startDrag(Qt::DropActions)
{
    std::vector<int> rows = selectedRows();
    if (rows.empty() && currentIndex().isValid())
        rows.push_back(currentIndex().row());
    if (!m_delegate || rows.empty())
        return;
    QMimeData* data = m_delegate->beginDrag(this, rows);
    if (!data) {
        m_delegate->endDrag();
        return;
    }
    const QPointer<PDFCollectionView> self(this);
    PDFCollectionViewDelegate* delegate = m_delegate;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QImage thumb = m_model->thumbnailAt(rows.front());
    if (!thumb.isNull())
        drag->setPixmap(QPixmap::fromImage(thumb.scaled(90, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    delegate->endDrag();
}

void PDFCollectionView::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_delegate && m_delegate->canAcceptDrop(this, event->mimeData())) {
        event->setDropAction(event->source() ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void PDFCollectionView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_delegate && m_delegate->canAcceptDrop(this, event->mimeData())) {
        event->setDropAction(event->source() ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
        showDropLine(dropPositionAt(event->position().toPoint()).line);
        return;
    }
    showDropLine({});
    event->ignore();
}

void PDFCollectionView::dragLeaveEvent(QDragLeaveEvent* event)
{
    showDropLine({});
    ZVCollectionView::dragLeaveEvent(event);
}

void PDFCollectionView::dropEvent(QDropEvent* event)
{
    const int row = dropRowAt(event->position().toPoint());
    showDropLine({});
    // The drag's own move is done here; the source must not remove anything when it ends.
    event->setDropAction(Qt::CopyAction);
    if (dropMimeData(event->mimeData(), row))
        event->accept();
    else
        event->ignore();
}

PDFCollectionView::DropPosition PDFCollectionView::dropPositionAt(QPoint point) const
{
    const int count = itemCount();
    if (count == 0)
        return {0, QRect(point.x(), 0, kDropLineWidth, gridSize().height())};
    // The page nearest the point: first by height (the row of pages it is in or nearest to),
    // then across. Pages are laid out row by row, so one pass finds it.
    int nearest = -1;
    int bestDy = std::numeric_limits<int>::max();
    int bestDx = std::numeric_limits<int>::max();
    QRect nearestRect;
    for (int row = 0; row < count; ++row) {
        const QRect rect = visualRect(m_model->index(row, 0));
        const int dy = point.y() < rect.top() ? rect.top() - point.y() : std::max(0, point.y() - rect.bottom());
        const int dx = point.x() < rect.left() ? rect.left() - point.x() : std::max(0, point.x() - rect.right());
        if (dy < bestDy || (dy == bestDy && dx < bestDx)) {
            nearest = row;
            bestDy = dy;
            bestDx = dx;
            nearestRect = rect;
        }
    }
    const bool after = point.x() > nearestRect.center().x();
    // Halfway into the gap beside the page, as tall as the page's cell.
    const int gap = std::max(0, (gridSize().width() - nearestRect.width()) / 2);
    const int x = after ? nearestRect.right() + 1 + gap / 2 : nearestRect.left() - gap / 2;
    return {after ? nearest + 1 : nearest,
            QRect(x - kDropLineWidth / 2, nearestRect.top(), kDropLineWidth, nearestRect.height())};
}

void PDFCollectionView::showDropLine(const QRect& line)
{
    if (line == m_dropLine)
        return;
    viewport()->update(m_dropLine.adjusted(-2, -2, 2, 2));
    m_dropLine = line;
    viewport()->update(m_dropLine.adjusted(-2, -2, 2, 2));
}

void PDFCollectionView::paintEvent(QPaintEvent* event)
{
    ZVCollectionView::paintEvent(event);
    if (m_dropLine.isEmpty())
        return;
    QPainter painter(viewport());
    const ZVTheme* theme = ZVThemeProvider::current();
    painter.fillRect(m_dropLine, theme ? theme->primaryColor() : palette().color(QPalette::Highlight));
}

bool PDFCollectionView::dropMimeData(const QMimeData* data, int row)
{
    if (!m_delegate || !data)
        return false;
    return m_delegate->acceptDrop(this, data, std::clamp(row, 0, itemCount()));
}
