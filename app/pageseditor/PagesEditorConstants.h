#pragma once

#include <QSize>
#include <QString>

// What every pages editor of the program shares: its clipboard and drag formats, its notifications
// and the sizes of its grid.
namespace PagesEditor {

// Marks a clipboard or drag filled by the pages editor itself.
inline const QString kPageMimeType = QStringLiteral("Zelvado.Pasteboard.PDFPage");
inline const QString kPDFMimeType = QStringLiteral("application/pdf");

// Posted with the tab as object whenever the selection of either grid changes.
inline const QString kPageSelectionDidChange = QStringLiteral("PDFPagesEditor_PageSelectionDidChange");

// Posted with the tab as object when a paste has put its last page in (or was stopped) and its
// undo step is registered.
inline const QString kPasteDidEnd = QStringLiteral("PDFPagesEditor_PasteDidEnd");

inline constexpr QSize kItemSize{218, 286};
inline constexpr QSize kThumbnailSize{210, 270};
// The page's number sits under its picture, in a bubble this high (and at least this wide).
inline constexpr int kNumberBubbleHeight = 22;
// The page's picture: drawn at this size, it is put on screen as it is, not scaled in each paint.
inline constexpr QSize kThumbnailPictureSize{kThumbnailSize.width(), kThumbnailSize.height() - kNumberBubbleHeight};

} // namespace PagesEditor
