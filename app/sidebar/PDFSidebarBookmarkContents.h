#pragma once

#include "sidebar/PDFSidebarTabContents.h"

#include <QPointer>

#include <memory>
#include <vector>

class QAction;
#include <QMenu>
class PDFSidebarBookmarkModel;
class ZVBookmark;
class ZVDocument;
#include "controls/ZVTableView.h"

// The bookmarks tab: the bookmarks of the selected view's document in page order, each with its
// title (wrapped, renamed in place) and its page's label. Choosing a row shows its page; a
// context menu renames ("Edit") or deletes ("Delete") the clicked row's bookmark, and the
// Delete key deletes the selected one. The tab never edits its rows itself: it asks the
// document, and changes single rows when the document's bookmark notifications come back, so a
// bookmark added from the view's ribbon shows up the same way (inserted and selected, without
// moving the view). Its title counts the bookmarks: "Bookmarks ( 3 )".
class PDFSidebarBookmarkContents : public PDFSidebarTabContents {
    Q_OBJECT
public:
    // The title wraps at the title column's width less this on each side.
    static constexpr int textInset = 8;

    explicit PDFSidebarBookmarkContents(QObject* parent = nullptr);
    ~PDFSidebarBookmarkContents() override;

    ZVTableView* tableView() const { return m_tableView; }
    QMenu* contextMenu() const { return m_menu; }

    // The shown bookmarks: the selected view's document's, read afresh at every request.
    ZVDocument* shownDocument() const;
    std::vector<std::shared_ptr<ZVBookmark>> shownBookmarks() const;
    std::shared_ptr<ZVBookmark> bookmarkAtRow(int row) const;

    // Renames through the document. An empty title (nothing but white space) is refused and a
    // title equal to the present one changes nothing, so neither counts as a change.
    void renameBookmark(const std::shared_ptr<ZVBookmark>& bookmark, const QString& title);
    // Starts renaming the row in place.
    void editBookmarkAtRow(int row);
    void deleteBookmarkAtRow(int row);

    // The row height that fits the row's title at the present width.
    int calcRowHeightWithRow(int row) const;

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void onPDFViewChanged() override;
    void onResetObservers() override;
    void userDidSelectRow(int row) override;

private:
    void updateTitle();
    void updatePageColumnWidth();
    void showContextMenu(const QPoint& position);
    void onBookmarkAdded(const Notification& notification);
    void onBookmarkRemoved(const Notification& notification);
    void onBookmarkChanged(const Notification& notification);

    QPointer<ZVTableView> m_tableView;
    PDFSidebarBookmarkModel* m_model = nullptr;
    QPointer<QMenu> m_menu;
    QAction* m_editAction = nullptr;
    QAction* m_deleteAction = nullptr;
    // The row the context menu was opened on, -1 for empty space.
    int m_clickedRow = -1;
};
