#pragma once

#include "engine/PDFToolMode.h"
#include "pdfview/PDFSplitViewMode.h"

#include <QString>
#include <QUrl>

#include <memory>

class PDFViewSearcher;
class ZVPDFView;

// What the panels and popovers below the shell may ask of a document tab. The tab's class
// belongs to the shell, a layer above them, so the shell's document tab implements this and
// they find it among a window's tabs (TabContents) with dynamic_cast; any other kind of tab
// (the start tab) does not implement it and so is no document tab to them.
class ZVDocumentTab {
public:
    virtual ~ZVDocumentTab() = default;

    // The PDF view of the tab that last became first responder; null until one has.
    virtual ZVPDFView* selectedPDFView() const = 0;

    // The tab's two views, both always there once the tab's view is built; the secondary one
    // shows only in a split.
    virtual ZVPDFView* primaryPDFView() const = 0;
    virtual ZVPDFView* secondaryPDFView() const = 0;

    // What a press in the tab's views makes; pickers store the chosen style as the defaults of
    // this tool when no annotation is selected.
    virtual PDFToolMode toolMode() const = 0;

    virtual PDFSplitViewMode splitMode() const = 0;
    // Applies the split with the tab's rules and announces it.
    virtual void setSplitMode(PDFSplitViewMode mode) = 0;
    // Exchanges the two views; each keeps its document.
    virtual void swapPDFViews() = 0;

    // Asks the user for a PDF file to show in one of the tab's views; empty when cancelled.
    virtual QUrl chooseDocumentFile() = 0;

    // ---- What the sidebar reads and sets ------------------------------------------------------
    // The tab posts its "PDFContents_" notifications with itself, the QObject this interface is
    // cast to, as the object. A tab without a sidebar keeps the defaults.
    // Whether the tab shows two views (any split mode but none).
    virtual bool isSplit() const { return false; }
    // The sidebar tab shown, by its raw value: thumbnails 0, toc 1, annotations 2, bookmarks 3.
    virtual int sidebarTab() const { return 0; }
    // Chooses the sidebar tab by its raw value (the sidebar shows); other values are ignored.
    virtual void chooseSidebarTab(int tab) {}
    // ---- What the search results read and set ------------------------------------------------
    // The searchers of the primary and the secondary view; none for a tab without a search.
    virtual PDFViewSearcher* primarySearcher() const { return nullptr; }
    virtual PDFViewSearcher* secondarySearcher() const { return nullptr; }
    // The tab's search text (null: no search); clearing it ends the search.
    virtual QString queryString() const { return QString(); }
    virtual void setQueryString(const QString& query) {}

    // Expires as the tab starts to go away, before its views do: holders that the tab's views
    // outlive stop calling into it then.
    std::weak_ptr<const void> lifeToken() const { return m_lifeToken; }

    // ---- Pages editor ----------------------------------------------------------------------
    // The tab as the object of its notifications ("PDFContents_" names).
    virtual QObject* tabObject() = 0;
    // Makes `view` the selected one and announces it, also when it already was.
    virtual void selectPDFView(ZVPDFView* view) = 0;
    // Stores that the tab is no longer in pages-editing mode and posts
    // "PDFContents_PagesEditingModeDidChange", so its container shows the document again.
    virtual void leavePagesEditingMode() = 0;

private:
    std::shared_ptr<const void> m_lifeToken = std::make_shared<int>(0);
};
