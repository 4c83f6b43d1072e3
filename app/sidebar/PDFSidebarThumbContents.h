#pragma once

#include "sidebar/PDFSidebarTabContents.h"

#include "foundation/NotificationCenter.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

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
// rows on screen when pages come, go, move or turn.
//
// Rows hold no widgets and no thumbnails: a row paints what the renderer has cached for its page
// and the tab asks the renderer for the pages on screen only, so a document of thousands of
// pages costs only the rows in view. Pages coming and going insert and remove rows where they
// changed (never a reset of the list, which would lose its place), and the list keeps showing the
// pages it showed. A page whose annotations change keeps its last thumbnail while the edits go
// on: it is drawn again once they have paused for editSettleMs, and only if its row is on screen.
class PDFSidebarThumbContents : public PDFSidebarTabContents {
    Q_OBJECT
public:
    static constexpr qreal thumbnailSize = 240.0;
    // Below the thumbnail: the number line and a margin. In a sidebar too narrow for the whole
    // thumbnail, rows take the height of the first page's thumbnail at the width there is.
    static constexpr int rowExtraHeight = 42;
    static constexpr int maxRowHeight = int(thumbnailSize) + rowExtraHeight;
    // How long a page's annotations must stay unchanged before its thumbnail is drawn again: a
    // run of edits (typing in a text box, nudging with the arrow keys) draws it once.
    static constexpr int editSettleMs = 300;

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
    // The selected view's document, whose page list the rows follow.
    void followDocument();
    void onPagesChanged(const Notification& notification);
    void onDocumentPageChanged(const Notification& notification);
    // Brings the rows to the document's page count, inserting or removing them at `first`.
    void syncRows(int first);
    // Once the current event is done: the list laid out again, the pages it showed back at its
    // top, the current page's row selected (laying out a long list once, in an event of its own
    // rather than in the edit that changed the pages).
    void schedulePageListUpdate();
    void updateAfterPageListChange();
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
    NotificationCenter::Token m_documentObservation;
    bool m_pageListUpdateScheduled = false;
    // The page at the list's top and how far its row reached above the list, as the last render
    // request found them.
    std::weak_ptr<PDFPage> m_topPage;
    int m_topPageOffset = 0;
    // Pages whose annotations changed within editSettleMs; the timer runs until then.
    QSet<const PDFPage*> m_editedPages;
    QTimer m_editSettle;
};
