#pragma once

#include "foundation/NotificationCenter.h"

#include <QAbstractListModel>
#include <QImage>
#include <QPointer>

#include <memory>

class PDFDocument;
class PDFPage;
class PDFPageThumbnails;
class ZVPDFView;

// The pages of a PDF view's document as the rows of a page grid, with their thumbnails drawn off
// the main thread. It follows the view: a new document or any page change reloads the rows (the
// grid's selection is then set again by whoever changed the pages), and a page whose drawing
// changed (an annotation added, changed or removed, an undo's or redo's too) is drawn again.
// Page objects are made only for the rows that are drawn, so a document of thousands of pages
// opens at once.
class PDFPagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PDFPagesModel(QObject* parent = nullptr);
    ~PDFPagesModel() override;

    void setPdfView(ZVPDFView* view);
    ZVPDFView* pdfView() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    std::shared_ptr<PDFPage> pageAt(int row) const;
    // Null until the thumbnail is drawn (it is then asked for).
    QImage thumbnailAt(int row) const;
    PDFPageThumbnails* thumbnails() const { return m_thumbnails; }

    // Reads the document's pages again.
    void reload();
    // While a change of many pages runs, the rows are read again once, at its end.
    void beginBatch() { ++m_batchDepth; }
    void endBatch();

private:
    void onThumbnailReady(PDFPage* page);
    void onPageContentChanged(const Notification& notification);
    void watchDocument();

    QPointer<ZVPDFView> m_pdfView;
    PDFPageThumbnails* m_thumbnails;
    int m_rowCount = 0;
    int m_batchDepth = 0;
    bool m_reloadPending = false;
    const PDFDocument* m_watchedDocument = nullptr;
    NotificationCenter::Token m_contentWatch;
};
