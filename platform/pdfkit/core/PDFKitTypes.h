#pragma once

#include <QString>

#include <cfloat>

// Geometry conventions of the whole PDF layer
// -------------------------------------------
// "Page space" is PDF user space as the program sees it: unrotated, y grows upwards, and the
// origin is the lower-left corner of the page's MediaBox. Rectangles in page space are QRectF
// used the way a y-up rectangle is: x() and y() are the minimum corner (lower-left), width()
// and height() extend right and UP. Do not use QRectF::top()/bottom() on them with their
// y-down meaning; use minY = y(), maxY = y() + height().
//
// "Display space" of a box is what a viewer shows: the box rotated by the page's rotation,
// y down, origin at the top-left of the rotated box, one unit per point. PDFPage::transformForBox
// converts page space to it; multiply by a scale for pixels.

enum PDFDisplayBox : int {
    kPDFDisplayBoxMediaBox = 0,
    kPDFDisplayBoxCropBox = 1,
    kPDFDisplayBoxBleedBox = 2,
    kPDFDisplayBoxTrimBox = 3,
    kPDFDisplayBoxArtBox = 4,
};

// Search options, with the platform's values. Matching is always case-insensitive (the only
// kind the platform's document search offers); the other bits are accepted and ignored.
enum PDFFindOption : int {
    NSCaseInsensitiveSearch = 1,
    NSLiteralSearch = 2,
};

// "No such index" as the platform spells it for unsigned results; our int APIs answer -1.
constexpr int PDFNotFound = -1;

// A destination coordinate or zoom that the PDF leaves open ("keep the current value").
constexpr qreal kPDFDestinationUnspecifiedValue = FLT_MAX;

// Notifications the document posts on NotificationCenter::defaultCenter() with itself as the
// object. All of them are posted on the main thread.
inline const QString PDFDocumentDidUnlockNotification = QStringLiteral("PDFDocumentDidUnlockNotification");
inline const QString PDFDocumentDidBeginFindNotification = QStringLiteral("PDFDocumentDidBeginFindNotification");
inline const QString PDFDocumentDidEndFindNotification = QStringLiteral("PDFDocumentDidEndFindNotification");
inline const QString PDFDocumentDidBeginPageFindNotification =
    QStringLiteral("PDFDocumentDidBeginPageFindNotification");
inline const QString PDFDocumentDidEndPageFindNotification = QStringLiteral("PDFDocumentDidEndPageFindNotification");
inline const QString PDFDocumentDidFindMatchNotification = QStringLiteral("PDFDocumentDidFindMatchNotification");
inline const QString PDFDocumentDidBeginWriteNotification = QStringLiteral("PDFDocumentDidBeginWriteNotification");
inline const QString PDFDocumentDidEndWriteNotification = QStringLiteral("PDFDocumentDidEndWriteNotification");
// Posted when the outline read ahead on a worker (readPagesInBackground) has become the
// document's: outlineRoot answers it from then on without reading.
inline const QString PDFDocumentOutlineDidLoadNotification = QStringLiteral("PDFDocumentOutlineDidLoadNotification");

// Posted by the document when its page list or a page's geometry changed (insert, remove,
// exchange, rotation, boxes); userInfo PDFDocumentPageIndexKey is the first index affected.
inline const QString PDFDocumentPagesDidChangeNotification = QStringLiteral("PDFDocumentPagesDidChangeNotification");
// Posted when what a page draws changed (PDFPage::invalidateDisplay, annotation edits);
// userInfo PDFDocumentPageIndexKey is the page's index.
inline const QString PDFDocumentPageContentDidChangeNotification =
    QStringLiteral("PDFDocumentPageContentDidChangeNotification");

// userInfo keys: the found PDFSelection (QVariant holding a PDFSelection) and a page index (int).
inline const QString PDFDocumentFoundSelectionKey = QStringLiteral("PDFDocumentFoundSelection");
inline const QString PDFDocumentPageIndexKey = QStringLiteral("PDFDocumentPageIndex");
