#pragma once

#include "pdfview/ZVDocumentOpener.h"

// Opens the files that views ask for in the document window they sit in. GlobalService installs
// the one shared opener when it is made, before any window opens.
class PDFWindowDocumentOpener final : public ZVDocumentOpener {
public:
    bool openPDFDocument(TabWindowController& window, const QUrl& url, bool reuseNewTab, bool foreground) override;

    static PDFWindowDocumentOpener& shared();
};
