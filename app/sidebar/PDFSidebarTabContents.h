#pragma once

#include "sidebar/ZVDocumentTabRef.h"

#include "foundation/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractItemView;
class ZVDocumentTab;
class ZVPDFView;
class ZVTableRowView;
class PDFSidebarTabContents;

// Told when a sidebar tab's title changes; the sidebar controller is the only one.
class PDFSidebarTabContentsDelegate {
public:
    virtual ~PDFSidebarTabContentsDelegate() = default;
    virtual void updateSidebarTitleWithController(PDFSidebarTabContents* tab) = 0;
};

// The base of the sidebar's tabs. A tab belongs to a document tab (`contents`) and always shows
// what the document tab's selected PDF view shows: its registrations point at that view and are
// made anew whenever another view becomes the selected one, and two hooks run in a fixed order:
//  - the tab's view is built: resetObservers (so onResetObservers), then the rest of viewDidLoad;
//  - "PDFContents_SelectedPDFViewDidChange": resetObservers, then onPDFViewChanged;
//  - the selected view shows another document: onPDFViewChanged only.
// The tab's view is built the first time someone asks for it; until then the tab follows
// nothing. Main thread only.
//
// A tab's list moves the PDF view only when the user chooses a row: rows the tab selects in
// code (following the view's current page, a new bookmark) go through selectRowInCode, which
// keeps userDidSelectRow quiet, so following the view never sends the view anywhere.
class PDFSidebarTabContents : public QObject {
    Q_OBJECT
public:
    static constexpr qreal sectionRowHeight = 48.0;

    explicit PDFSidebarTabContents(QObject* parent = nullptr);
    ~PDFSidebarTabContents() override;

    // Assigning has no side effect; the tab forgets a document tab that goes away.
    ZVDocumentTab* contents() const;
    void setContents(ZVDocumentTab* contents);
    // The document tab as the object of its notifications.
    QObject* contentsObject() const { return m_contents.object(); }

    PDFSidebarTabContentsDelegate* delegate() const { return m_delegate; }
    void setDelegate(PDFSidebarTabContentsDelegate* delegate) { m_delegate = delegate; }

    ZVPDFView* selectedPDFView() const;

    // Null until the tab's view is built; each tab sets it then.
    QString title() const { return m_title; }

    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }
    // Whether the view is the one the sidebar shows now.
    bool isShown() const { return m_view && m_view->parentWidget(); }

    // The sidebar has just shown the tab (again); a tab that follows the view catches up here.
    virtual void tabDidBecomeShown() {}

    // Row views for the tabs' lists: with separators for tables, without for outlines.
    static std::unique_ptr<ZVTableRowView> tableRowView();
    static std::unique_ptr<ZVTableRowView> outlineRowView();

protected:
    virtual QWidget* loadView() = 0;
    virtual void viewDidLoad();

    // Rebuild what the tab shows from selectedPDFView and its document.
    virtual void onPDFViewChanged() {}
    // Make the tab's own registrations (through VQNotificationCenter, usually with
    // selectedPDFView as the object). Registrations made elsewhere are dropped at the next reset.
    virtual void onResetObservers() {}
    virtual void onThemeChanged() {}

    // Sets the title and tells the delegate.
    void setTitle(const QString& title);

    // Connects the list so that a row the user chooses (click or keys) reaches userDidSelectRow,
    // also a click on the row already selected.
    void followUserSelection(QAbstractItemView* list);
    // The user chose `row` of the list; the tab usually moves the PDF view there.
    virtual void userDidSelectRow(int row) {}
    // Selects exactly `row` (none for -1) of a ZVTableView in code and scrolls it into view,
    // without calling userDidSelectRow.
    void selectRowInCode(QAbstractItemView* list, int row);

    void resetObservers();

private:
    void onSelectedPDFViewChanged(const Notification& notification);
    void onPDFDocumentChanged(const Notification& notification);
    void onThemeChangedNotification(const Notification& notification);

    ZVDocumentTabRef m_contents;
    PDFSidebarTabContentsDelegate* m_delegate = nullptr;
    QString m_title;
    QPointer<QWidget> m_view;
    bool m_selectingInCode = false;
};
