#pragma once

#include "edits/ZVOutlineEdits.h"
#include "sidebar/PDFOutlinePlaces.h"
#include "sidebar/PDFSidebarTabContents.h"

#include <QList>
#include <QPointer>
#include <QMenu>
#include <QToolButton>

#include <memory>
#include <optional>
#include <vector>

#include "controls/ZVOutlineView.h"

class QAction;
class PDFAction;
class PDFDestination;
class PDFDocument;
class PDFOutline;
class PDFPage;
class PDFSidebarOutlineModel;

// The table-of-contents tab: the outline of the selected view's document as a tree of titles
// with the label of each item's page. Choosing an item (click or keys) shows its page; as the
// view turns pages, the item of the section being read is selected (the last heading at or above
// the view's top, see PDFOutlinePlaces::itemBeingRead) and its branch opened, without moving the
// view; the item the user chose stays selected while its page shows. Items are added for the
// current page ("+" or the view's add-outline command), renamed or given another page in place
// (a second click on the row the user's last click selected, a double click, F2) or in the
// destination editor ("Edit" button and menu), and deleted with everything below them. Every
// edit is one undo step of the view's undo manager and counts as a change of the document, so it
// reaches the file on the next save.
class PDFSidebarOutlineContents : public PDFSidebarTabContents {
    Q_OBJECT
public:
    static constexpr int rowHeight = 24;

    explicit PDFSidebarOutlineContents(QObject* parent = nullptr);
    ~PDFSidebarOutlineContents() override;

    ZVOutlineView* outlineView() const { return m_outlineView; }
    PDFSidebarOutlineModel* model() const { return m_model; }
    QToolButton* addButton() const { return m_addButton; }
    QToolButton* editButton() const { return m_editButton; }
    QToolButton* delButton() const { return m_delButton; }
    QMenu* contextMenu() const { return m_menu; }
    int pageColumnWidth() const { return m_pageColumnWidth; }

    // The shown outline: the selected view's document's, read afresh at every request.
    std::shared_ptr<PDFOutline> outlineRoot() const;
    // What shows while the outline is read ahead: its preview, when the document has one yet.
    std::shared_ptr<PDFOutline> outlinePreview() const;
    std::shared_ptr<PDFOutline> itemAtIndex(const QModelIndex& index) const;

    // Makes the item the only selected row, opening the branches above it and the item itself,
    // without moving the view; none clears the selection.
    void selectOutlineWithItem(const std::shared_ptr<PDFOutline>& item);
    void selectOutlineForCurrentPage();

    // Adds an item for the current page, titled with the selected text or the page's start.
    void onAddItem();
    // Opens the destination editor (title and page) beside the clicked row (from the menu) or
    // the selected one; the edit is made when the editor closes.
    void onEditItem(bool fromMenu = false);
    // Deletes the selected items (from the menu: the clicked row unless it is selected).
    void deleteItems(bool fromMenu = false);
    // Gives an item a new title and page (0-based); an index that is no page changes nothing.
    void editItem(const std::shared_ptr<PDFOutline>& item, const QString& label, int pageIndex);

    // Moves the dragged items, with their children, into `parent` before its row `row` (-1: at
    // the end), keeping their order; items dropped into themselves or below themselves stay.
    // One undo step; not a change of any page, so the page following keeps its map.
    bool moveItems(const std::vector<std::shared_ptr<PDFOutline>>& items, const std::shared_ptr<PDFOutline>& parent,
                   int row);
    // The items of the drag in progress: the selected ones without those below another.
    std::vector<std::shared_ptr<PDFOutline>> itemsBeingDragged() const { return m_itemsBeingDragged; }
    std::vector<std::shared_ptr<PDFOutline>> selectedTopItems() const;

    // The place a new or edited item leads to: the top left of the page's visible area.
    static std::shared_ptr<PDFDestination> destinationForPage(const std::shared_ptr<PDFPage>& page);

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void onResetObservers() override;
    void onPDFViewChanged() override;
    void tabDidBecomeShown() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updatePageColumnWidth();
    void updateButtons();
    void schedulePageFollowing();
    void userDidChoose(const QModelIndex& index);
    // A single click: shows the row's page; a second click on the row the last click selected
    // opens its title (or page) for renaming in place.
    void onItemClicked(const QModelIndex& index);
    // Any other selection (the page following's, the keys', the code's) starts the count again.
    void forgetClickedRowUnlessSelectedAlone();
    void showContextMenu(const QPoint& position);
    void onPageChanged(const Notification& notification);
    void onAddOutlineNotification(const Notification& notification);
    void onDocumentPagesChanged(const Notification& notification);
    // Reads the rows again, opening the branches that were open and selecting the rows that
    // were selected, where their items are still shown.
    void reloadKeepingOpenAndSelectedRows();
    // Reading the outline resolves the page of every item: while the document reads it ahead
    // (with its pages, on a worker) the tab shows its preview (every title, the top-level
    // items' pages) once that is in, read-only, and the outline once it is in, or once every
    // page is laid out where it was not read ahead. Whatever edits an item first takes the
    // outline in (reading it then, if need be), keeping the open branches and the selection.
    void onPagesLaidOut(const Notification& notification);
    void showPreview();
    void stopWaitingForOutline();

    // The outline edits of the view's document with the view's undo manager, made through the
    // model so that the rows follow; their steps go with this tab.
    ZVOutlineEdits editsIn(ZVPDFView* view);

    QPointer<ZVOutlineView> m_outlineView;
    PDFSidebarOutlineModel* m_model = nullptr;
    QPointer<QToolButton> m_addButton;
    QPointer<QToolButton> m_editButton;
    QPointer<QToolButton> m_delButton;
    QPointer<QMenu> m_menu;
    int m_pageColumnWidth = 0;
    bool m_waitingForOutline = false;
    // The preview's items while they are the rows (the document drops its preview once the
    // outline is in, before the tab hears of it).
    std::shared_ptr<PDFOutline> m_shownPreview;
    // The row the context menu was opened on; invalid for empty space.
    QPersistentModelIndex m_clickedIndex;
    // The row of the last single click that did not rename, while it is the only selected row.
    QPersistentModelIndex m_lastClickedRow;
    bool m_selectingInCode = false;
    // The left button is down on the rows; a row it selected is shown when it comes up without
    // having begun a drag (m_choiceDeferred).
    bool m_buttonDown = false;
    bool m_choiceDeferred = false;
    bool m_followingScheduled = false;
    // The page changed while the list was out of sight (the pages editor in its place): it
    // catches up when it shows, rather than read where every item leads after each change.
    bool m_followWhenVisible = false;
    // The item the user chose last (or made), kept selected while its page is the current one.
    std::weak_ptr<PDFOutline> m_chosenItem;
    // Read when the page is next followed; dropped when the outline or the pages change.
    std::optional<PDFOutlinePlaces> m_places;
    std::vector<std::shared_ptr<PDFOutline>> m_itemsBeingDragged;
};
