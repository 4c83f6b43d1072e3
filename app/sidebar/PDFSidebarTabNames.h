#pragma once

#include <QString>

// The names of the document tab's notifications that the sidebar follows. The tab's class lives
// in the shell, a layer above, so the sidebar keeps its own copy of the few names it needs; they
// must stay equal to the shell's.
namespace PDFSidebarTabNames {
inline const QString selectedPDFViewDidChange = QStringLiteral("PDFContents_SelectedPDFViewDidChange");
inline const QString sidebarModeDidChange = QStringLiteral("PDFContents_SidebarModeDidChange");
inline const QString splitModeDidChange = QStringLiteral("PDFContents_SplitModeDidChange");
inline const QString pdfViewsDidSwap = QStringLiteral("PDFContents_PDFViewsDidSwap");
} // namespace PDFSidebarTabNames
