/*
 * Hands open requests on to a PDFWindowController and answers false for any other kind of window.
 */
#include "shell/PDFWindowDocumentOpener.h"

#include "shell/PDFWindowController.h"

bool PDFWindowDocumentOpener::openPDFDocument(TabWindowController& window, const QUrl& url, bool reuseNewTab,
                                              bool foreground)
{
    auto* documentWindow = dynamic_cast<PDFWindowController*>(&window);
    if (!documentWindow)
        return false;
    // Null here can mean that a tab already showing the URL was selected, so it does not count as
    // failure.
    documentWindow->openPDFDocumentWithURL(url, reuseNewTab, foreground);
    return true;
}

PDFWindowDocumentOpener& PDFWindowDocumentOpener::shared()
{
    static PDFWindowDocumentOpener opener;
    return opener;
}
