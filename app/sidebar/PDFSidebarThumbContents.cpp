#include "sidebar/PDFSidebarThumbContents.h"
#include "document/ZVBookmarkNotificationKeys.h"
#include "engine/YPDFViewNotificationKeys.h"

#include "sidebar/PDFThumbnailRenderer.h"

#include "VQNotificationCenter.h"
#include "controls/ZVTableCellView.h"
#include "controls/ZVTableView.h"
#include "document/ZVBookmark.h"
#include "document/ZVDocumentNotifications.h"
#include "document/ZVPage.h"
#include "engine/YPDFViewNotifications.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFDocumentNotificationInfo.h"
#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVPDFView.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

// The rows: one per page of the selected view's document, read afresh at every request.
class PDFSidebarThumbModel : public QAbstractListModel {
public:
    explicit PDFSidebarThumbModel(PDFSidebarThumbContents* tab)
        : QAbstractListModel(tab)
        , m_tab(tab)
    {
    }

    // The one column's name, which assistive technology reads for the column.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return ZVTableView::columnTitle(section, orientation, role, {PDFSidebarThumbContents::tr("Page")});
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rowCount; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rowCount)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(index.row() + 1);
        case Qt::AccessibleTextRole:
            return PDFSidebarThumbContents::tr("Page %1").arg(index.row() + 1);
        default:
            return {};
        }
    }

    // Never a parent: the list's layout, which walks every row whenever rows come or go, asks no
    // more of a row than that.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

    // The row count is taken from the document here only, so the view and the model never
    // disagree between two reloads.
    void reload()
    {
        beginResetModel();
        m_rowCount = m_tab->numberOfRows();
        endResetModel();
    }

    // Rows carry nothing but their place (every row reads its page when it paints), so rows are
    // inserted or removed at the first page changed, as many as the page count moved: the rows
    // above it, and the selection and current row there, are left as they are.
    void syncRows(int first)
    {
        const int count = m_tab->numberOfRows();
        if (count > m_rowCount) {
            const int at = std::clamp(first, 0, m_rowCount);
            beginInsertRows({}, at, at + count - m_rowCount - 1);
            m_rowCount = count;
            endInsertRows();
        } else if (count < m_rowCount) {
            const int at = std::clamp(first, 0, count);
            beginRemoveRows({}, at, at + m_rowCount - count - 1);
            m_rowCount = count;
            endRemoveRows();
        }
    }

    void reloadRow(int row)
    {
        if (row >= 0 && row < m_rowCount)
            emit dataChanged(index(row), index(row));
    }

private:
    PDFSidebarThumbContents* m_tab;
    int m_rowCount = 0;
};

// Paints a row's thumbnail (or the page's blank while it renders) and its page number.
class PDFSidebarThumbCellView : public ZVTableCellView {
public:
    explicit PDFSidebarThumbCellView(PDFSidebarThumbContents* tab)
        : ZVTableCellView(tab)
        , m_tab(tab)
    {
    }

    static constexpr int topMargin = 10;
    static constexpr int numberGap = 2;
    static constexpr int numberHeight = 22;
    static constexpr int sideMargin = 8;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto page = m_tab->pageAtRow(index.row());
        ZVPDFView* view = m_tab->selectedPDFView();
        ZVTheme* theme = ZVThemeProvider::current();
        const QRect cell = option.rect;
        const int size = std::max(1, cell.height() - PDFSidebarThumbContents::rowExtraHeight);
        const QRectF area(cell.left() + sideMargin, cell.top() + topMargin, std::max(1, cell.width() - 2 * sideMargin),
                          size);

        if (page && view) {
            const PDFDisplayBox box = view->displayBox();
            QSizeF pageSize = page->displaySize(box);
            if (pageSize.isEmpty())
                pageSize = QSizeF(1, 1);
            const QRectF shown = fitted(pageSize, area);
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
            bool current = false;
            const QImage image =
                m_tab->renderer()->thumbnail(page, box, PDFSidebarThumbContents::thumbnailSize, ratio, &current);
            painter->save();
            painter->fillRect(shown, theme->pageBackgroundColor());
            if (!image.isNull() && image.width() > 1) {
                painter->setRenderHint(QPainter::SmoothPixmapTransform);
                painter->drawImage(shown, image);
            }
            if (!current)
                m_tab->scheduleRenderRequest();
            const auto* zvPage = dynamic_cast<const ZVPage*>(page.get());
            if (zvPage && zvPage->isBookmarked()) {
                // The ribbon as the page itself shows it, in the thumbnail's pixels (y up).
                painter->setRenderHint(QPainter::Antialiasing);
                painter->translate(shown.left(), shown.bottom());
                painter->scale(1, -1);
                painter->fillPath(ZVPage::createBookmarkIndicatorPath(shown.width() / pageSize.width(), shown.size()),
                                  theme->secondaryColor());
                painter->resetTransform();
            }
            painter->restore();
            painter->save();
            painter->setPen(QPen(theme->secondaryBorderColor(), 1.0));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(shown.adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
        }

        const QRect numberRect(cell.left(), int(area.bottom()) + numberGap, cell.width(), numberHeight);
        painter->save();
        painter->setPen(textColor(backgroundStyle(option)));
        painter->drawText(numberRect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    // The page's shape, as large as fits, centred at the top of the area.
    static QRectF fitted(QSizeF pageSize, const QRectF& area)
    {
        const qreal scale = std::min(area.width() / pageSize.width(), area.height() / pageSize.height());
        const QSizeF size(std::max(1.0, std::floor(pageSize.width() * scale)),
                          std::max(1.0, std::floor(pageSize.height() * scale)));
        return QRectF(QPointF(std::round(area.center().x() - size.width() / 2), area.top()), size);
    }

private:
    PDFSidebarThumbContents* m_tab;
};

PDFSidebarThumbContents::PDFSidebarThumbContents(QObject* parent)
    : PDFSidebarTabContents(parent)
    , m_renderer(std::make_unique<PDFThumbnailRenderer>())
{
    connect(m_renderer.get(), &PDFThumbnailRenderer::thumbnailReady, this, &PDFSidebarThumbContents::onThumbnailReady);
    m_editSettle.setSingleShot(true);
    m_editSettle.setInterval(editSettleMs);
    connect(&m_editSettle, &QTimer::timeout, this, [this] {
        m_editedPages.clear();
        scheduleRenderRequest();
    });
}

PDFSidebarThumbContents::~PDFSidebarThumbContents()
{
    NotificationCenter::defaultCenter().removeObserver(m_documentObservation);
}

QWidget* PDFSidebarThumbContents::loadView()
{
    m_tableView = new ZVTableView;
    m_tableView->setObjectName(QStringLiteral("PDFSidebar_Thumb"));
    m_tableView->setAccessibleName(tr("Page thumbnails"));
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->viewport()->installEventFilter(this);
    m_model = new PDFSidebarThumbModel(this);
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new PDFSidebarThumbCellView(this));
    m_tableView->setRowViewProvider([](const QModelIndex&) { return tableRowView(); });
    followUserSelection(m_tableView);
    // Scrolling shows other rows: the pages waiting to render change with them.
    connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PDFSidebarThumbContents::scheduleRenderRequest);
    return m_tableView;
}

void PDFSidebarThumbContents::viewDidLoad()
{
    PDFSidebarTabContents::viewDidLoad();
    setTitle(tr("Thumbnails"));
    followDocument();
    reloadData();
    selectCurrentPageRow();
}

void PDFSidebarThumbContents::onResetObservers()
{
    QObject* view = selectedPDFView();
    VQNotificationCenter::addObserver(this, &PDFSidebarThumbContents::onPageChanged,
                                      QString::fromLatin1(PDFViewPageChangedNotification), view);
    VQNotificationCenter::addObserver(this, &PDFSidebarThumbContents::onBookmarkChanged, PDFDocument_BookmarkDidAdd,
                                      view);
    VQNotificationCenter::addObserver(this, &PDFSidebarThumbContents::onBookmarkChanged, PDFDocument_BookmarkDidRemove,
                                      view);
    VQNotificationCenter::addObserver(this, &PDFSidebarThumbContents::onDocumentPageChanged,
                                      PDFView_DocumentPageDidChange, view);
    for (const char* name : {kPDFViewAnnotationDidAddNotification, kPDFViewAnnotationDidRemoveNotification,
                             kPDFViewAnnotationDidChangeNotification})
        VQNotificationCenter::addObserver(this, &PDFSidebarThumbContents::onAnnotationCUD, QString::fromLatin1(name),
                                          view);
}

void PDFSidebarThumbContents::onPDFViewChanged()
{
    followDocument();
    m_editedPages.clear();
    reloadData();
    selectCurrentPageRow();
}

void PDFSidebarThumbContents::followDocument()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(m_documentObservation);
    m_documentObservation = {};
    ZVPDFView* view = selectedPDFView();
    if (const auto document = view ? view->document() : nullptr)
        m_documentObservation = center.addObserver(PDFDocumentPagesDidChangeNotification, document.get(),
                                                   [this](const Notification& n) { onPagesChanged(n); });
}

void PDFSidebarThumbContents::tabDidBecomeShown()
{
    selectCurrentPageRow();
}

int PDFSidebarThumbContents::numberOfRows() const
{
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->document() : nullptr;
    return document ? document->pageCount() : 0;
}

std::shared_ptr<PDFPage> PDFSidebarThumbContents::pageAtRow(int row) const
{
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->document() : nullptr;
    if (!document || row < 0 || row >= document->pageCount())
        return nullptr;
    return document->pageAtIndex(row);
}

void PDFSidebarThumbContents::reloadData()
{
    if (!m_model)
        return;
    m_model->reload();
    updateRowHeight();
    scheduleRenderRequest();
}

void PDFSidebarThumbContents::updateRowHeight()
{
    if (!m_tableView)
        return;
    int height = maxRowHeight;
    const auto first = pageAtRow(0);
    ZVPDFView* view = selectedPDFView();
    if (first && view) {
        const QSizeF size = first->displaySize(view->displayBox());
        const int width = m_tableView->viewport()->width() - 2 * PDFSidebarThumbCellView::sideMargin;
        if (size.width() > 0 && size.height() > 0 && width > 0) {
            const double fitted = std::min(thumbnailSize, std::min(width * size.height() / size.width(),
                                                                   thumbnailSize * size.height() / size.width()));
            height = std::clamp(int(std::ceil(fitted)), 24, int(thumbnailSize)) + rowExtraHeight;
        }
    }
    if (height != m_tableView->rowHeight())
        m_tableView->setRowHeight(height);
}

bool PDFSidebarThumbContents::eventFilter(QObject* watched, QEvent* event)
{
    if (m_tableView && watched == m_tableView->viewport() && event->type() == QEvent::Resize)
        updateRowHeight();
    return PDFSidebarTabContents::eventFilter(watched, event);
}

void PDFSidebarThumbContents::selectCurrentPageRow()
{
    if (!m_tableView || !isShown())
        return;
    ZVPDFView* view = selectedPDFView();
    const auto page = view ? view->currentPage() : nullptr;
    if (!page)
        return;
    const int row = page->pageIndex();
    if (row < 0 || row >= m_model->rowCount())
        return;
    selectRowInCode(m_tableView, row);
}

void PDFSidebarThumbContents::userDidSelectRow(int row)
{
    ZVPDFView* view = selectedPDFView();
    if (const auto page = pageAtRow(row); page && view)
        view->goToPage(page);
}

void PDFSidebarThumbContents::onPageChanged(const Notification&)
{
    // The view lays out a changed page list before the rows follow it: its current page is then
    // selected once they have, from where the list was.
    if (m_pageListUpdateScheduled || (m_model && m_model->rowCount() != numberOfRows())) {
        schedulePageListUpdate();
        return;
    }
    selectCurrentPageRow();
}

// The page list itself changed (pages inserted, removed, moved, turned), from the page given on:
// told once for a step that changes many pages, after every change of it.
void PDFSidebarThumbContents::onPagesChanged(const Notification& notification)
{
    syncRows(PDFDocumentPageIndexInfo::fromUserInfo(notification.userInfo).pageIndex.value_or(0));
}

// The document's count of page changes moved: told for each page of a step that inserts or
// removes many, before the page list tells of the step, and also for changes that leave the page
// list as it was (a save, a bookmark). The rows catch up once the event is done, unless the
// page list's news has brought them up to date by then.
void PDFSidebarThumbContents::onDocumentPageChanged(const Notification&)
{
    schedulePageListUpdate();
}

void PDFSidebarThumbContents::syncRows(int first)
{
    if (!m_model)
        return;
    m_model->syncRows(first);
    if (first <= 0)
        updateRowHeight();
    schedulePageListUpdate();
}

void PDFSidebarThumbContents::schedulePageListUpdate()
{
    if (m_pageListUpdateScheduled || !m_model)
        return;
    m_pageListUpdateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_pageListUpdateScheduled = false;
        updateAfterPageListChange();
    });
}

void PDFSidebarThumbContents::updateAfterPageListChange()
{
    if (!m_model || !m_tableView)
        return;
    // Pages went or came without the page list telling (nothing does today): rows at the end.
    m_model->syncRows(m_model->rowCount());
    // Rows past the first page changed now show other pages, and a turned page has another shape.
    m_tableView->viewport()->update();
    ZVPDFView* view = selectedPDFView();
    const auto document = view ? view->document() : nullptr;
    const auto top = m_topPage.lock();
    const int topRow = document && top ? document->indexForPage(top) : -1;
    if (topRow >= 0 && m_tableView->rowHeight() > 0) {
        // Laid out now, so that the scroll bar has the new length before the list moves.
        m_tableView->visualRect(m_tableView->rowIndex(topRow));
        m_tableView->verticalScrollBar()->setValue(topRow * m_tableView->rowHeight() + m_topPageOffset);
    }
    selectCurrentPageRow();
    scheduleRenderRequest();
}

void PDFSidebarThumbContents::reloadRowOfPage(const PDFPage* page)
{
    if (m_model && page)
        m_model->reloadRow(page->pageIndex());
}

void PDFSidebarThumbContents::onAnnotationCUD(const Notification& notification)
{
    const auto page = PDFViewAnnotationInfo::fromUserInfo(notification.userInfo).page;
    if (!page)
        return;
    m_editedPages.insert(page.get());
    m_editSettle.start();
    reloadRowOfPage(page.get());
}

void PDFSidebarThumbContents::onBookmarkChanged(const Notification& notification)
{
    if (const auto bookmark = ZVBookmarkChangeInfo::fromUserInfo(notification.userInfo).bookmark)
        reloadRowOfPage(bookmark->page().get());
}

void PDFSidebarThumbContents::onThumbnailReady(const std::shared_ptr<PDFPage>& page)
{
    ZVPDFView* view = selectedPDFView();
    if (view && view->document() && view->document()->indexForPage(page) >= 0)
        reloadRowOfPage(page.get());
}

void PDFSidebarThumbContents::scheduleRenderRequest()
{
    if (m_renderRequestScheduled)
        return;
    m_renderRequestScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_renderRequestScheduled = false;
        requestVisibleThumbnails();
    });
}

void PDFSidebarThumbContents::requestVisibleThumbnails()
{
    ZVPDFView* view = selectedPDFView();
    if (!m_tableView || !view || !isShown() || !m_tableView->isVisible() || m_model->rowCount() == 0) {
        m_renderer->setWantedPages({}, kPDFDisplayBoxCropBox, thumbnailSize, 1.0);
        return;
    }
    QWidget* viewport = m_tableView->viewport();
    const QModelIndex top = m_tableView->indexAt(QPoint(1, 0));
    const QModelIndex bottom = m_tableView->indexAt(QPoint(1, viewport->height() - 1));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : m_model->rowCount() - 1;
    // The rows on screen first, then one row either side for the next small scroll.
    std::vector<std::shared_ptr<PDFPage>> pages;
    for (int row = first; row <= last; ++row)
        pages.push_back(pageAtRow(row));
    // Kept from before a change of the page list until the list is back at its place.
    if (!m_pageListUpdateScheduled) {
        m_topPage = pages.front();
        m_topPageOffset = -m_tableView->visualRect(m_tableView->rowIndex(first)).top();
    }
    // Pages being edited, and those off the screen, keep the thumbnail they have.
    QSet<const PDFPage*> keepLast = m_editedPages;
    for (const int row : {last + 1, first - 1}) {
        pages.push_back(pageAtRow(row));
        keepLast.insert(pages.back().get());
    }
    m_renderer->setWantedPages(pages, view->displayBox(), thumbnailSize, viewport->devicePixelRatioF(), keepLast);
}
