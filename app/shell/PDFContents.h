#pragma once

#include "controls/ZVSplitView.h"
#include "engine/YPDFView.h"
#include "pdfkit/view/PDFView.h"
#include "pdfview/PDFSplitViewMode.h"
#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "pdfview/ZVDocumentTabNotifications.h"
#include "shell/ZVContents.h"
#include "shell/bars/PDFContentsConainer.h"
#include "shell/bars/PDFSecondaryToolbar.h"

#include <QPointer>
#include <QStackedWidget>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class PDFViewSearcher;
class ZVDocument;
struct Notification;

// None for a raw value outside 0…2.
std::optional<PDFSplitViewMode> PDFSplitViewModeFromRaw(qint64 raw);

// The sidebar tab shown.
enum class PDFSidebarMode : int {
    thumbnails = 0,
    toc = 1,
    annotations = 2,
    bookmarks = 3,
};
// None for a raw value outside 0…3.
std::optional<PDFSidebarMode> PDFSidebarModeFromRaw(qint64 raw);

// A document tab: a primary PDF view and, in a split, a secondary one (each may show its own
// document), a text searcher for each, and the one place where the tab's view state lives: the
// selected view, split mode, sidebar, the annotation and edit bars, tool mode, search text and
// pages editing. Every assignment to that state is announced (pdfview/ZVDocumentTabNotifications.h), also
// one that does not change the value, so bars, containers and sidebars can simply follow.
//
// The tab is the delegate of both views: they ask it for the tool mode on every event and
// report focus, Escape and the add-outline command to it. Its title follows the primary view's
// document and starts with "* " while either document has unsaved changes; closing asks about
// changed documents when "SavingPrompt" is 1 or the document has no file, and letting the
// documents go hands changed ones to the saving service. Main thread only.
//
// State: PDFContentsState.cpp; life and closing: PDFContentsLife.cpp; the view: this file's
// .cpp.
class PDFContents : public ZVContents, public ZVDocumentTab, public PDFViewToolModeDelegate, public PDFViewDelegate {
    Q_OBJECT
    // What the searchers read when the query changes (a null string: no query).
    Q_PROPERTY(QString queryString READ queryString)
public:
    enum class Pane { primary, secondary };

    // A tab for the file at `url`; an empty URL makes a new untitled document. The primary
    // view starts loading at once; the tab's title is the file's name before it is read.
    explicit PDFContents(const QUrl& url = QUrl(), QObject* parent = nullptr);
    ~PDFContents() override;

    QString nibName() const override;

    // ---- Views (made with the tab's view, which the constructor builds) ----------------------
    ZVPDFView* primaryPDFView() const override { return m_primaryPDFView; }
    ZVPDFView* secondaryPDFView() const override { return m_secondaryPDFView; }
    ZVPDFView* pdfView(Pane pane) const { return pane == Pane::primary ? primaryPDFView() : secondaryPDFView(); }
    // Searches of the primary and the secondary view; they change places with the views.
    PDFViewSearcher* primarySearcher() const { return m_primarySearcher; }
    PDFViewSearcher* secondarySearcher() const { return m_secondarySearcher; }
    ZVSplitView* searchSplitView() const { return m_searchSplitView; }
    ZVSplitView* sidebarSplitView() const { return m_sidebarSplitView; }
    ZVSplitView* horiPDFSplitView() const { return m_horiPDFSplitView; }
    ZVSplitView* vertPDFSplitView() const { return m_vertPDFSplitView; }
    QWidget* pdfAreaView() const { return m_pdfAreaView; }
    // The main toolbar or pages editor over the views; the strip of the annotation bar.
    PDFContentsConainer* contentsContainer() const { return m_contentsContainer; }
    PDFSecondaryToolbar* secondaryToolbar() const { return m_secondaryToolbar; }

    // ---- State ---------------------------------------------------------------------------
    ZVPDFView* selectedPDFView() const override { return m_selectedPDFView; }
    // Deselects the annotation of the view selected so far, stores, posts.
    void setSelectedPDFView(ZVPDFView* view);

    PDFToolMode toolMode() const override { return m_toolMode; }
    // With text selected in the selected view, a markup tool marks it up at once instead of
    // becoming the tool; any tool drops the text selection. An annotation tool pins the
    // annotation bar.
    void setToolMode(PDFToolMode mode);

    bool isAnnBarPinned() const { return m_isAnnBarPinned; }
    void setIsAnnBarPinned(bool pinned);
    bool isAnnBarHidden() const { return m_isAnnBarHidden; }
    void setIsAnnBarHidden(bool hidden);
    bool isEditBarHidden() const { return m_isEditBarHidden; }
    void setIsEditBarHidden(bool hidden);

    bool isSidebarHidden() const { return m_isSidebarHidden; }
    void setIsSidebarHidden(bool hidden);
    PDFSidebarMode sidebarMode() const { return m_sidebarMode; }
    // Choosing a sidebar tab shows the sidebar.
    void setSidebarMode(PDFSidebarMode mode);

    PDFSplitViewMode splitMode() const override { return m_splitMode; }
    // A split hides the sidebar; going back to none does not show it again.
    void setSplitMode(PDFSplitViewMode mode) override;

    bool isPagesEditingMode() const { return m_isPagesEditingMode; }
    void setIsPagesEditingMode(bool editing);

    // Trimmed of white space and line breaks; null when nothing is left.
    QString queryString() const { return m_queryString; }
    void setQueryString(const QString& query);

    // The stored flags, written without the setters' rules and posts, for code that restores
    // or toggles them and posts the matching notification itself.
    void storeIsAnnBarPinned(bool pinned) { m_isAnnBarPinned = pinned; }
    void storeIsAnnBarHidden(bool hidden) { m_isAnnBarHidden = hidden; }
    void storeIsEditBarHidden(bool hidden) { m_isEditBarHidden = hidden; }
    void storeIsSidebarHidden(bool hidden) { m_isSidebarHidden = hidden; }
    void storeIsPagesEditingMode(bool editing) { m_isPagesEditingMode = editing; }

    // ---- What the sidebar reads and sets (ZVDocumentTab) -----------------------------------
    bool isSplit() const override { return m_splitMode != PDFSplitViewMode::none; }
    int sidebarTab() const override { return int(m_sidebarMode); }
    void chooseSidebarTab(int tab) override;

    // Exchanges the two views (each keeps its document) and their searchers, so the primary
    // view, its searcher and the tab's URL stay together.
    void swapPDFViews() override;

    // Whether the split view's divider is hidden (and cannot be dragged) in the current state.
    bool shouldHideDivider(const QSplitter* splitView) const;

    // ---- Documents -------------------------------------------------------------------------
    // The file a pane shows or is about to show (without a page fragment); empty for an
    // untitled document or an empty pane.
    QUrl paneURL(Pane pane) const;
    // Loads `url` into the secondary view (an empty URL: a new untitled document).
    void loadSecondaryDocument(const QUrl& url);
    // The open panel for a PDF file to show in one of the views.
    QUrl chooseDocumentFile() override;

    // ---- What the pages editor asks of the tab (ZVDocumentTab) ------------------------------
    QObject* tabObject() override { return this; }
    void selectPDFView(ZVPDFView* view) override { setSelectedPDFView(view); }
    void leavePagesEditingMode() override;
    // Unsaved changes of the pane's document; 0 for an empty pane.
    qint64 numberOfChanges(Pane pane) const;
    // Sets the pane's document's change count (0 resets every counter) and the title.
    void setNumberOfChanges(Pane pane, qint64 changes);

    // ---- Delegate of the two views ---------------------------------------------------------
    void PDFViewDidBecomeFirstResponder(YPDFView* view) override;
    void PDFViewESCKeyDown(YPDFView* view) override;
    void PDFViewPerformAddOutline(YPDFView* view) override;
    void pdfViewDidAddView(PDFView* view, PDFPageView* pageView, const std::shared_ptr<PDFPage>& page,
                           int index) override;
    bool PDFViewWillClickOnLink(PDFView* view, const QUrl& url) override;

    // The tab shows a file in its primary pane, and in the secondary one while it is split: the
    // lookup that keeps one file in one place selects this tab for either.
    bool showsURL(const QUrl& wanted) const override;

    // ---- Tab life --------------------------------------------------------------------------
    void tabDidBecomeSelected() override;
    // True when a changed document of either view would be asked about on closing.
    bool hasChangesToPromptUser() override;
    // For a quit, which writes these before it closes any window: the documents that close with
    // this tab without a question and have changes to write or a save running, their open
    // editors committed and their reading positions recorded.
    std::vector<std::shared_ptr<ZVDocument>> documentsToSaveWithoutAsking();
    // Whether one of the panes shows the document.
    bool showsDocument(const ZVDocument* document) const;
    // Asks about each changed document; false when the user cancels. The answers take effect
    // only once the close goes ahead: a cancel leaves every document as it was.
    bool shouldClose() override;
    // Lets both documents go (changed ones are saved) and drops the tab's registrations.
    void destroy(QObject* sender) override;

protected:
    QWidget* loadView() override;

private:
    enum class CloseAnswer { save, dontSave, cancel };

    // PDFContentsLife.cpp
    void observeViews();
    void onPDFDocumentChanged(const Notification& notification);
    void onPDFDocumentContentChanged();
    void onPDFDocumentURLChanged();
    void updateURL();
    void updateTitle();
    CloseAnswer askAboutClosing(ZVDocument& document, QUrl* chosenURL);
    // The documents of the two panes, each once (both panes may show one document).
    std::vector<std::shared_ptr<ZVDocument>> paneDocuments() const;
    // The documents that go with this tab (not those a view of another tab shows too), with
    // their open editors committed and their reading positions recorded, ready to be saved.
    std::vector<std::shared_ptr<ZVDocument>> documentsLeaving();

    // PDFContentsState.cpp
    bool addMarkupOverSelection(PDFToolMode mode);
    void applyDividerRules();

    // PDFContents.cpp
    void updateLayout();

    QPointer<ZVSplitView> m_searchSplitView;
    QPointer<ZVSplitView> m_sidebarSplitView;
    QPointer<ZVSplitView> m_vertPDFSplitView;
    QPointer<ZVSplitView> m_horiPDFSplitView;
    QPointer<QWidget> m_pdfAreaView;
    QPointer<ZVPDFView> m_selectedPDFView;
    QPointer<ZVPDFView> m_primaryPDFView;
    QPointer<ZVPDFView> m_secondaryPDFView;
    PDFViewSearcher* m_primarySearcher = nullptr;
    PDFViewSearcher* m_secondarySearcher = nullptr;

    PDFToolMode m_toolMode = PDFToolMode(0);
    bool m_isPagesEditingMode = false;
    // While shouldClose() asks or waits for saves: the event loop runs, and a second close of the
    // tab (a quit by signal meanwhile) is refused rather than run inside the first.
    bool m_answeringClose = false;
    PDFSplitViewMode m_splitMode = PDFSplitViewMode::none;
    bool m_isAnnBarPinned = false;
    bool m_isAnnBarHidden = true;
    bool m_isEditBarHidden = true;
    bool m_isSidebarHidden = true;
    PDFSidebarMode m_sidebarMode = PDFSidebarMode::thumbnails;
    QString m_queryString;

    // The sidebar, the search results; the bars; the views' panes.
    QPointer<QWidget> m_sidebarView;
    QPointer<QWidget> m_searchResultsView;
    QPointer<PDFContentsConainer> m_contentsContainer;
    QPointer<PDFSecondaryToolbar> m_secondaryToolbar;
    QPointer<QWidget> m_primaryPane;
    QPointer<QWidget> m_secondaryPane;
    bool m_viewBuilt = false;
};
