/*
 * Presents a document's pages as a flat list whose row count is stored at each reload.
 * setPdfView() registers for the view's notifications, and these lead to reload(), which resets
 * the whole model and moves the content watch to the current document. Smaller changes, a redrawn
 * page or a finished thumbnail, instead emit dataChanged for a single row, which a reset's loss of
 * selection would make too costly. Between beginBatch() and endBatch() reloads are just noted, so
 * the two calls must be paired.
 */
#include "pageseditor/PDFPagesModel.h"

#include "VQNotificationCenter.h"
#include "document/ZVDocumentNotifications.h"
#include "pageseditor/PDFPageThumbnails.h"
#include "pageseditor/PagesEditorConstants.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFDocumentNotificationInfo.h"
#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFViewTypes.h"
#include "pdfview/ZVPDFView.h"

PDFPagesModel::PDFPagesModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_thumbnails(new PDFPageThumbnails(PagesEditor::kThumbnailPictureSize, this))
{
    connect(m_thumbnails, &PDFPageThumbnails::thumbnailReady, this, &PDFPagesModel::onThumbnailReady);
}

PDFPagesModel::~PDFPagesModel()
{
    VQNotificationCenter::removeObserver(this);
}

ZVPDFView* PDFPagesModel::pdfView() const
{
    return m_pdfView;
}

// The new view is stored before watchDocument() and reload(), as both read the document through
// m_pdfView. A null view leaves the model with no rows.
void PDFPagesModel::setPdfView(ZVPDFView* view)
{
    VQNotificationCenter::removeObserver(this);
    m_pdfView = view;
    watchDocument();
    if (view) {
        VQNotificationCenter::addObserver(this, &PDFPagesModel::reload, PDFView_DocumentPageDidChange, view);
        VQNotificationCenter::addObserver(this, &PDFPagesModel::reload,
                                          QString::fromLatin1(PDFViewDocumentChangedNotification), view);
    }
    reload();
}

// Batches nest: with a depth of 2 the first call lowers it to 1 and does nothing more, and the
// second reaches 0 and reloads if one was asked for meanwhile. A call at depth 0 is ignored.
void PDFPagesModel::endBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth == 0 && m_reloadPending)
        reload();
}

void PDFPagesModel::reload()
{
    if (m_batchDepth > 0) {
        m_reloadPending = true;
        return;
    }
    m_reloadPending = false;
    watchDocument();
    beginResetModel();
    auto document = m_pdfView ? m_pdfView->document() : nullptr;
    // Kept rather than asked for each time, so that rowCount() changes only inside a model reset,
    // as Qt's views require.
    m_rowCount = document ? document->pageCount() : 0;
    endResetModel();
}

int PDFPagesModel::rowCount(const QModelIndex& parent) const
{
    // Rows of a list have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : m_rowCount;
}

std::shared_ptr<PDFPage> PDFPagesModel::pageAt(int row) const
{
    auto document = m_pdfView ? m_pdfView->document() : nullptr;
    if (!document || row < 0 || row >= m_rowCount)
        return nullptr;
    return document->pageAtIndex(row);
}

QImage PDFPagesModel::thumbnailAt(int row) const
{
    return m_thumbnails->thumbnailFor(pageAt(row));
}

QVariant PDFPagesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount)
        return {};
    // Pictures are not served through a role here; they are fetched with thumbnailAt().
    switch (role) {
    case Qt::DisplayRole:
        return index.row() + 1;
    case Qt::AccessibleTextRole:
        return tr("Page %1").arg(index.row() + 1);
    case Qt::SizeHintRole:
        return PagesEditor::kItemSize;
    default:
        return {};
    }
}

Qt::ItemFlags PDFPagesModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the space outside the items. Drops are allowed there and not on
    // a page, so a drop lands between pages.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

void PDFPagesModel::watchDocument()
{
    const auto document = m_pdfView ? m_pdfView->document() : nullptr;
    // Called on each reload, so it returns when this document is already watched, or when there is
    // none now and was none before.
    if (document.get() == m_watchedDocument && (m_contentWatch || !document))
        return;
    m_watchedDocument = document.get();
    m_contentWatch = document ? NotificationCenter::defaultCenter().addObserver(
                         PDFDocumentPageContentDidChangeNotification, document.get(),
                         [this](const Notification& n) { onPageContentChanged(n); })
                              : nullptr;
}

void PDFPagesModel::onPageContentChanged(const Notification& notification)
{
    const auto row = PDFDocumentPageIndexInfo::fromUserInfo(notification.userInfo).pageIndex;
    if (!row || *row < 0 || *row >= m_rowCount)
        return;
    // Drawn again when the grid next paints it; the old picture shows until the new one is in.
    const QModelIndex at = index(*row, 0);
    emit dataChanged(at, at, {Qt::DecorationRole});
}

void PDFPagesModel::onThumbnailReady(PDFPage* page)
{
    // Thumbnails arrive later than they were asked for. By then the page may have left the
    // document or the view may show another one, so index and document are both checked before a
    // row is repainted.
    const int row = page ? page->pageIndex() : -1;
    auto document = m_pdfView ? m_pdfView->document() : nullptr;
    if (row < 0 || row >= m_rowCount || !document || page->document() != document)
        return;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {Qt::DecorationRole});
}
