#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QByteArray>
#include <QRectF>

class PDFPage;

// What the copy of an area selection puts on the clipboard: the part of a page inside a page-space
// rectangle, as a one-page PDF cropped to it. Empty data when the rectangle does not meet the page
// or the page cannot be written.
namespace YExtensions {

QByteArray PDFDataForRect(PDFPage& page, const QRectF& rect);

} // namespace YExtensions
