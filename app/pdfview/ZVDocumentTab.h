#pragma once

#include "engine/PDFToolMode.h"
#include "pdfview/PDFSplitViewMode.h"

#include <QUrl>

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

    // ---- Pages editor ----------------------------------------------------------------------
    // The tab as the object of its notifications ("PDFContents_" names).
    virtual QObject* tabObject() = 0;
    // Makes `view` the selected one and announces it, also when it already was.
    virtual void selectPDFView(ZVPDFView* view) = 0;
    // Stores that the tab is no longer in pages-editing mode and posts
    // "PDFContents_PagesEditingModeDidChange", so its container shows the document again.
    virtual void leavePagesEditingMode() = 0;
};
