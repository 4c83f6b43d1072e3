#pragma once

#include "document/ZVDocumentNotifications.h"

#include <QString>

// Posted through VQNotificationCenter with the view as object and no userInfo, on every set of
// isPageNavigatorHidden; the pane's container shows or hides the navigator.
inline const QString PDFView_PageNavigatorVisibilityDidChange =
    QStringLiteral("PDFView_PageNavigatorVisibilityDidChange");

// A view asks its window's controller to open a PDF file as a tab (a link into another file).
// The windows the installed ZVDocumentOpener takes are asked through it; any other tabbed window
// gets this, posted through VQNotificationCenter, object the window controller, userInfo "URL"
// (may carry a "#" page fragment), "ReuseNewTab" and "Foreground" (both true).
inline const QString PDFView_OpenPDFDocumentRequest = QStringLiteral("PDFView_OpenPDFDocumentRequest");
inline const QString PDFView_OpenPDFDocumentRequest_URLKey = QStringLiteral("URL");
inline const QString PDFView_OpenPDFDocumentRequest_ReuseNewTabKey = QStringLiteral("ReuseNewTab");
inline const QString PDFView_OpenPDFDocumentRequest_ForegroundKey = QStringLiteral("Foreground");
