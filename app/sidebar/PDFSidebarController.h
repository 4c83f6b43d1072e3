#pragma once

#include "sidebar/PDFSidebarTabContents.h"
#include "sidebar/ZVDocumentTabRef.h"

#include "foundation/NotificationCenter.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include "controls/ZVBars.h"

#include <QAbstractButton>
#include <QLabel>

class ZVDocumentTab;

// The sidebar of a document tab: a vertical bar of four tab buttons (page thumbnails, table of
// contents, annotations, bookmarks), the shown tab's title, the pane badge ("A" or "B") that
// tells which view of a split tab the sidebar follows, and the shown tab below them.
//
// The four tabs are made with the controller's view; each builds its own view the first time
// it is shown. The shown tab is the document tab's sidebar tab: a button click only chooses it
// on the document tab, and the controller switches when the document tab announces the choice,
// so the menu, a new document with a table of contents and the buttons all switch alike.
// Main thread only.
class PDFSidebarController : public QObject, public PDFSidebarTabContentsDelegate {
    Q_OBJECT
public:
    // The raw values of the document tab's sidebar tabs.
    enum Tab : int { thumbnails = 0, toc = 1, annotations = 2, bookmarks = 3 };

    explicit PDFSidebarController(QObject* parent = nullptr);
    ~PDFSidebarController() override;

    ZVDocumentTab* contents() const;
    // Stored only; set it before the view is built.
    void setContents(ZVDocumentTab* contents);

    // Built on the first request.
    QWidget* view();

    ZVVerticalTabBar* tabBar() const { return m_tabBar; }
    QWidget* tabContentsArea() const { return m_tabContentsArea; }
    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* indicatorIconView() const { return m_indicatorIconView; }
    QAbstractButton* tabButton(int tab) const { return m_tabButtons.value(tab); }
    QAbstractButton* selectedTabButton() const { return m_selectedTabButton; }
    // Null before the view is built.
    PDFSidebarTabContents* tabContents(int tab) const { return m_controllers.value(tab); }

    void updateSidebarTitleWithController(PDFSidebarTabContents* tab) override;

private:
    void viewDidLoad();
    void switchToSidebarMode(int tab);
    void updateIndicatorIcon();
    void onTabBarButtonClicked(QAbstractButton* button);
    void onSidebarModeChanged(const Notification& notification);
    void onPaneChanged(const Notification& notification);
    void onThemeChanged(const Notification& notification);
    void updateTitleColor();

    ZVDocumentTabRef m_contents;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_tabContentsArea;
    QPointer<ZVVerticalTabBar> m_tabBar;
    QPointer<QLabel> m_titleTextField;
    QPointer<QLabel> m_indicatorIconView;
    QMap<int, QAbstractButton*> m_tabButtons;
    QMap<int, PDFSidebarTabContents*> m_controllers;
    QPointer<QAbstractButton> m_selectedTabButton;
};
