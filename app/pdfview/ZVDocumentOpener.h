#pragma once

class QUrl;
class TabWindowController;

// How a view opens a PDF file in the window it sits in (a link into another file). The document
// windows belong to the shell, a layer above the views, so the shell installs an opener at
// start-up and the views call through it. A window that no opener takes opens nothing.
class ZVDocumentOpener {
public:
    virtual ~ZVDocumentOpener() = default;

    // Opens `url` (a "#" fragment names a page) in a tab of `window`, as
    // openPDFDocumentWithURL(url, reuseNewTab, foreground) does; false when `window` is not a
    // window this opener serves, and nothing happened.
    virtual bool openPDFDocument(TabWindowController& window, const QUrl& url, bool reuseNewTab, bool foreground) = 0;

    // The opener the views use; null until one is installed. Main thread only.
    static ZVDocumentOpener* installed();
    // Installs `opener` in place of the one before (null: none). The opener must outlive its
    // installation.
    static void install(ZVDocumentOpener* opener);
};
