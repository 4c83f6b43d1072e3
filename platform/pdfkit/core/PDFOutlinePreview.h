#pragma once

// What a table of contents can show of a document's outline while the outline is read ahead
// (PDFDocument::readPagesInBackground): reading it whole resolves every item's page, which in a
// long file waits for the page maps, most of the read-ahead's time.
#include <QString>

#include <memory>

class PDFDocument;
class PDFOutline;

// The file's items as they will be read, with every title but only the top-level items' targets,
// read before the page maps. For showing only: the items are not the document's, and a change to
// them goes nowhere. Null before it is in, and once the outline is read or set.
std::shared_ptr<PDFOutline> PDFDocumentOutlinePreview(const PDFDocument& document);

// Posted (main thread, the document as the object) when the preview is in, ahead of the outline.
inline const QString PDFDocumentOutlinePreviewDidLoadNotification =
    QStringLiteral("PDFDocumentOutlinePreviewDidLoadNotification");
