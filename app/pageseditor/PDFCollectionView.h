#pragma once

#include "controls/ZVCollectionView.h"

#include <QPersistentModelIndex>
#include <QPointer>

#include <vector>

class PDFCollectionView;
class PDFPagesModel;
class QKeyEvent;
class QMimeData;
class ZVPDFView;

// What a page grid hands to the pages editor: focus, the Delete key, drags and drops.
class PDFCollectionViewDelegate {
public:
    virtual ~PDFCollectionViewDelegate() = default;
    virtual void collectionViewDidBecomeFirstResponder(PDFCollectionView* grid) = 0;
    virtual void deletePages() = 0;
    // Copy, Paste, Undo and Redo typed in the grid; false when the key is not one the editor
    // takes.
    virtual bool performKeyCommand(QKeyEvent* event) = 0;
    // The data of a drag of the pages at `rows` (ascending); null refuses the drag.
    virtual QMimeData* beginDrag(PDFCollectionView* grid, const std::vector<int>& rows) = 0;
    virtual void endDrag() = 0;
    virtual bool canAcceptDrop(PDFCollectionView* grid, const QMimeData* data) = 0;
    // Inserts or moves what `data` holds in front of the item at `row` (the item count: at the
    // end); true when something went in.
    virtual bool acceptDrop(PDFCollectionView* grid, const QMimeData* data, int row) = 0;
};

// The grid of the pages of one PDF view: a themed grid whose items are the pages of the view's
// document (PDFPagesModel), drawn by PDFCollectionViewItem. It reports focus to its delegate, gives
// it the Delete key, selects the clicked page before its context menu opens, and hands drags and
// drops to the delegate, which does the page work.
class PDFCollectionView : public ZVCollectionView {
    Q_OBJECT
public:
    // The width of the drop-position line.
    static constexpr int kDropLineWidth = 3;

    explicit PDFCollectionView(bool isPrimary, QWidget* parent = nullptr);
    ~PDFCollectionView() override;

    ZVPDFView* pdfView() const;
    // Binds the grid to the view for its whole life.
    void setPdfView(ZVPDFView* view);
    PDFPagesModel* pagesModel() const { return m_model; }
    bool isPrimary() const { return m_isPrimary; }

    PDFCollectionViewDelegate* gridDelegate() const { return m_delegate; }
    void setGridDelegate(PDFCollectionViewDelegate* delegate) { m_delegate = delegate; }

    // The selected rows, ascending.
    std::vector<int> selectedRows() const;
    bool hasSelectedRows() const;
    void selectRows(const std::vector<int>& rows);
    int itemCount() const;

    // Where a drop at `point` (viewport coordinates) goes: the row in front of which the pages
    // go, and the line the grid draws there while a drag is over it (between the page before
    // and the page after, in viewport coordinates). Off the pages (in the gap between two rows
    // of pages, beside a row, above or below them all) it is the place nearest the point: the
    // row of pages nearest in height, and in it the side of the nearest page.
    struct DropPosition {
        int row = 0;
        QRect line;
    };
    DropPosition dropPositionAt(QPoint point) const;
    int dropRowAt(QPoint point) const { return dropPositionAt(point).row; }
    // The drop-position line shown now; empty while no drag is over the grid.
    QRect dropIndicatorLine() const { return m_dropLine; }
    // The drop path of the grid, for drops from anywhere.
    bool dropMimeData(const QMimeData* data, int row);

signals:
    void selectionDidChange();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    // Turns of the list's batched layout: a row waiting to be scrolled to may have been laid out.
    void timerEvent(QTimerEvent* event) override;

private:
    void showDropLine(const QRect& line);
    void scrollToPendingRow();

    bool m_isPrimary;
    QPointer<ZVPDFView> m_pdfView;
    PDFPagesModel* m_model;
    PDFCollectionViewDelegate* m_delegate = nullptr;
    QRect m_dropLine;
    // The row selectRows scrolls to once the layout has reached it.
    QPersistentModelIndex m_pendingScroll;
};
