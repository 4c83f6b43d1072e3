#pragma once

#include "sidebar/ZVDocumentTabRef.h"

#include "controls/ZVTableView.h"
#include "foundation/NotificationCenter.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>

// Posted (object: the document tab) to step to the next or the previous match of the search
// shown, as Return and Shift+Return in the toolbar's search field do once its text is the
// tab's query.
inline const QString PDFSearchSidebar_SelectNextMatch = QStringLiteral("PDFSearchSidebar_SelectNextMatch");
inline const QString PDFSearchSidebar_SelectPreviousMatch = QStringLiteral("PDFSearchSidebar_SelectPreviousMatch");

class QWidget;
class PDFSearchResultsModel;
class PDFSearchSidebarCellView;
class PDFSelection;
class PDFViewSearcher;
class ZVPDFView;

// The search results beside a document tab's views: the rows of the searcher of the tab's
// selected PDF view (a page row before the matches of each page), a status line ("Searching...",
// then "Found: " and the count, with "..." while the search runs), the pane badge of a split tab,
// and buttons to the previous and the next match and to stop the search.
//
// The first match is selected, and shown in the view, as soon as it arrives; every match the
// user selects is shown and selected in the view. When another view of a split tab becomes the
// selected one, the list shows that view's searcher and re-selects the row last selected there
// without moving the view. F3 and Shift+F3 step through the matches while the results show, as do
// Return and Shift+Return in the toolbar's search field (PDFSearchSidebar_SelectNextMatch).
// Only the batches of the searcher shown reach the list. Main thread
// only.
class PDFSearchSidebarController : public QObject {
    Q_OBJECT
public:
    explicit PDFSearchSidebarController(QObject* parent = nullptr);
    ~PDFSearchSidebarController() override;

    ZVDocumentTab* contents() const { return m_contents.get(); }
    void setContents(ZVDocumentTab* contents) { m_contents = ZVDocumentTabRef(contents); }

    ZVPDFView* selectedPDFView() const;
    // The searcher of the selected view: the primary one while the selected view is the primary
    // view, else the secondary one.
    PDFViewSearcher* searcher() const;

    // Built the first time it is asked for.
    QWidget* view();
    QString title() const { return m_title; }
    ZVTableView* tableView() const { return m_tableView; }
    PDFSearchResultsModel* model() const { return m_model; }
    QToolButton* prevButton() const { return m_prevButton; }
    QToolButton* nextButton() const { return m_nextButton; }
    QToolButton* stopButton() const { return m_stopButton; }
    QLabel* indicatorIconView() const { return m_indicatorIconView; }

    // Selects the match before or after the selected one (the first match when none is).
    void selectPreviousMatch();
    void selectNextMatch();
    // Clears the tab's query: both searchers forget their results and the sidebar goes.
    void stop();

protected:
    // End in the list lists the rows it holds back first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewDidLoad();
    void resetObservers();
    void onPDFViewChanged();
    void onSplitModeChanged();
    void onSearchBegin(const Notification& notification);
    void onSearchMatched(const Notification& notification);
    void onSearchEnd(const Notification& notification);
    void onSearchCancel(const Notification& notification);
    // Points the list at the selected view's searcher when it shows another one.
    void followSearcher();
    void tableViewSelectionDidChange();
    // Goes to the match in the selected view and selects it there; when its page's text is not
    // read yet, once a worker has read it (the view goes to the page meanwhile if that is slow).
    void showMatch(const PDFSelection& match);

    void setTitle(const QString& title);
    void updateIndicatorIcon();
    void updateStatus();
    void updateButtons();
    void selectResultRow(int row);
    void moveSelection(int row);
    int previousMatchRow() const;
    int nextMatchRow() const;
    bool isGroupRow(int row) const;

    ZVDocumentTabRef m_contents;
    QPointer<QWidget> m_view;
    QPointer<ZVTableView> m_tableView;
    PDFSearchResultsModel* m_model = nullptr;
    PDFSearchSidebarCellView* m_cellView = nullptr;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_indicatorIconView;
    QPointer<QToolButton> m_prevButton;
    QPointer<QToolButton> m_nextButton;
    QPointer<QToolButton> m_stopButton;
    QString m_title;
    bool m_isRestoringSelection = false;
    // Raised by every match asked to be shown and by every new search: a match waiting for its
    // page's text is shown only while it is still the last one asked for.
    quint64 m_matchTicket = 0;
};
