#pragma once

#include "pdfview/PDFViewQueryNotification.h"

#include <QString>

// What a document tab (the shell's PDFContents) announces about its state. The names live beside
// the tab's interface (ZVDocumentTab.h) so that the panels below the shell follow the same
// constants the tab posts. Each is posted through
// VQNotificationCenter with the tab as the object and no userInfo, synchronously on the main
// thread, on every assignment, also one that leaves the value as it was. Code that writes one
// of the tab's stored flags directly posts the matching name itself.

// The tab shows the pages editor, or the PDF views again.
inline const QString PDFContents_PagesEditingModeDidChange = QStringLiteral("PDFContents_PagesEditingModeDidChange");
// Another of the two PDF views became the one commands, bars and sidebars act on.
inline const QString PDFContents_SelectedPDFViewDidChange = QStringLiteral("PDFContents_SelectedPDFViewDidChange");
inline const QString PDFContents_SplitModeDidChange = QStringLiteral("PDFContents_SplitModeDidChange");
// The two views changed panes.
inline const QString PDFContents_PDFViewsDidSwap = QStringLiteral("PDFContents_PDFViewsDidSwap");
inline const QString PDFContents_SidebarVisibilityDidChange = QStringLiteral("PDFContents_SidebarVisibilityDidChange");
inline const QString PDFContents_SidebarModeDidChange = QStringLiteral("PDFContents_SidebarModeDidChange");
inline const QString PDFContents_ToolModeDidChange = QStringLiteral("PDFContents_ToolModeDidChange");
// The annotation bar or the edit bar under the main toolbar shows or hides.
inline const QString PDFContents_SecondaryTBVisibilityDidChange =
    QStringLiteral("PDFContents_SecondaryTBVisibilityDidChange");
// The table of contents should add an item (the sidebar has just been switched to it).
inline const QString PDFContents_AddOutline = QStringLiteral("PDFContents_AddOutline");
// The search text changed: PDFContents_QueryStringDidChange, defined with the views' searcher.
