#pragma once

#include "sidebar/PDFSidebarTabContents.h"

#include <QPointer>

#include <memory>

class PDFDocument;
class PDFPage;
class PDFSidebarThumbModel;
class PDFThumbnailRenderer;
#include "controls/ZVTableView.h"

// The thumbnails tab: one row per page of the selected view's document, each a thumbnail
// (240 points on its longer side, narrowed to the sidebar's width) above the page number from 1.
// Choosing a row shows that page in the view; while the tab is shown its selection follows the
// view's current page. A row redraws when its page's annotations or bookmark change, and the
// whole list when pages come, go, move or turn.
//
// Rows hold no widgets and no thumbnails: a row paints what the renderer has cached for its page
// and the tab asks the renderer for the pages on screen only, so a document of thousands of
// pages costs only the rows in view.
class PDFSidebarThumbContents : public PDFSidebarTabContents {
    Q_OBJECT
public:
    static constexpr qreal thumbnailSize = 240.0;
    // Below the thumbnail: the number line and a margin. In a sidebar too narrow for the whole
    // thumbnail, rows take the height of the first page's thumbnail at the width there is.
    static constexpr int rowExtraHeight = 42;
    static constexpr int maxRowHeight = int(thumbnailSize) + rowExtraHeight;

    explicit PDFSidebarThumbContents(QObject* parent = nullptr);
    ~PDFSidebarThumbContents() override;

    ZVTableView* tableView() const { return m_tableView; }
    PDFThumbnailRenderer* renderer() const { return m_renderer.get(); }

    // What the rows show (read from the document at every request).
    int numberOfRows() const;
    std::shared_ptr<PDFPage> pageAtRow(int row) const;

    void tabDidBecomeShown() override;

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void onPDFViewChanged() override;
    void onResetObservers() override;
    void userDidSelectRow(int row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PDFSidebarThumbCellView;

    void reloadData();
    void updateRowHeight();
    void selectCurrentPageRow();
    void reloadRowOfPage(const PDFPage* page);
    void onPageChanged(const Notification& notification);
    void onDocumentPageChanged(const Notification& notification);
    void onAnnotationCUD(const Notification& notification);
    void onBookmarkChanged(const Notification& notification);
    void onThumbnailReady(const std::shared_ptr<PDFPage>& page);
    // Asks the renderer, once the current event is done, for the pages on screen.
    void scheduleRenderRequest();
    void requestVisibleThumbnails();

    QPointer<ZVTableView> m_tableView;
    PDFSidebarThumbModel* m_model = nullptr;
    std::unique_ptr<PDFThumbnailRenderer> m_renderer;
    bool m_renderRequestScheduled = false;
};
