#pragma once

#include "pdfkit/core/PDFKitTypes.h"

#include <QImage>
#include <QSize>

class PDFPage;

// Small questions the views and sidebars ask of pages.
namespace YExtensions {

// The size of a thumbnail whose longer side is `maxLength` for a page shown `shownSize` large
// (rotation applied), rounded half away from zero.
QSize thumbnailSize(const QSizeF& shownSize, qreal maxLength);

// A thumbnail of the page for `box` whose longer side is `maxLength` points, with every
// annotation the page overlay draws shown too (those are hidden from page renders while the
// overlay has them). Each annotation's own display state is put back afterwards.
QImage thumbnailWithMaxLength(PDFPage& page, qreal maxLength, PDFDisplayBox box);

} // namespace YExtensions
