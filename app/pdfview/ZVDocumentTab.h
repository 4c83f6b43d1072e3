#pragma once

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
};
