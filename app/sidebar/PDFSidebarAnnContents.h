#pragma once

#include "sidebar/PDFSidebarTabContents.h"

#include <QMenu>
#include <QPointer>

#include <memory>
#include <unordered_map>
#include <vector>

#include "controls/ZVTableView.h"

class PDFAnnotation;
class PDFAnnotationListCellView;
class PDFPage;
class PDFSidebarAnnModel;
class QAction;

// The annotation tab: the annotations of the selected view's document grouped by page, a page
// row (its number) above the annotations of each page that has any, pop-ups and links left out.
// The list follows the view's annotation notifications row by row instead of rebuilding: an
// added annotation gets its row (and its page's row when the page had none) directly below its
// page's row, selected; a removed one takes an emptied page row with it; a changed one is
// painted and measured again. Choosing a row selects its annotation in the view and scrolls to
// it; the view's selection selects the row. Page changes and bookmarks rebuild the whole list.
// A context menu copies or deletes the clicked row's annotation, the Delete key deletes the
// selected one (both undoable through the view). Its title counts the annotations:
// "Annotations ( 3 )".
class PDFSidebarAnnContents : public PDFSidebarTabContents {
    Q_OBJECT
public:
    explicit PDFSidebarAnnContents(QObject* parent = nullptr);
    ~PDFSidebarAnnContents() override;

    ZVTableView* tableView() const { return m_tableView; }
    QMenu* contextMenu() const { return m_menu; }

    // The rows: a page row holds a page, an annotation row an annotation; both null beyond the
    // list.
    struct Item {
        std::shared_ptr<PDFPage> page;
        std::shared_ptr<PDFAnnotation> annotation;
    };
    int numberOfItems() const { return int(m_items.size()); }
    Item itemAtRow(int row) const;
    int annCount() const { return m_annCount; }

    // The height of a row at the list's present width: 48 for a page row, a fixed height for
    // the kinds that show no wrapped text, else what its text needs; 0 beyond the list.
    int calcRowHeightWithRow(int row) const;

    // The context menu's commands on a row, and the Delete command on the selected row; rows
    // that are not annotation rows are passed over.
    void copyAnn(int row);
    void deleteAnn(int row);
    void deleteSelectedAnn();

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void onPDFViewChanged() override;
    void onResetObservers() override;

private:
    friend class PDFSidebarAnnModel;

    void reloadAnnotations();
    void rebuildItems();
    void updateTitle();
    void syncSelectionWithView();
    bool shouldSelectRow(int row);
    int rowOfPage(const PDFPage* page) const;
    int rowOfAnnotation(const PDFAnnotation* annotation) const;
    void showContextMenu(const QPoint& position);

    void onAnnotationAdded(const Notification& notification);
    void onAnnotationRemoved(const Notification& notification);
    void onAnnotationChanged(const Notification& notification);
    void onSelectedAnnotationChanged(const Notification& notification);
    void onDocumentPageChanged(const Notification& notification);

    QPointer<ZVTableView> m_tableView;
    PDFSidebarAnnModel* m_model = nullptr;
    PDFAnnotationListCellView* m_cellView = nullptr;
    std::vector<Item> m_items;
    int m_annCount = 0;
    QPointer<QMenu> m_menu;
    // The row the context menu was opened on, -1 for empty space.
    int m_clickedRow = -1;
    // The table measures every row again whenever rows come or go; a row whose text and width
    // are those it was measured with keeps its height, so that costs no text layout.
    struct MeasuredHeight {
        QString text;
        int width = 0;
        QFont font;
        int height = 0;
    };
    mutable std::unordered_map<const PDFAnnotation*, MeasuredHeight> m_measuredHeights;
};
