#pragma once

#include <QString>

// Notifications about a document, posted through VQNotificationCenter with the view that shows
// the document as the object (none when no view shows it) and no userInfo. Observers register
// per view, so a document that no view shows reaches none of them.

// After every assignment to the annotation change counter, the reset to 0 included.
inline const QString PDFView_DocumentAnnDidChange = QStringLiteral("PDFView_DocumentAnnDidChange");
// After every assignment to the page change counter, the reset to 0 included.
inline const QString PDFView_DocumentPageDidChange = QStringLiteral("PDFView_DocumentPageDidChange");
// After an outline edit or its undo was counted (ZVDocument::noteOutlineEdit).
inline const QString PDFView_DocumentOutlineDidChange = QStringLiteral("PDFView_DocumentOutlineDidChange");
// After the document has been given a new file (save as); the view posts it too when it loads a URL.
inline const QString PDFView_URLDidChange = QStringLiteral("PDFView_URLDidChange");
