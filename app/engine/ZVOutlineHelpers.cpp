#include "engine/ZVOutlineHelpers.h"

#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

namespace YExtensions {

std::shared_ptr<PDFPage> page(const PDFOutline& item)
{
    const auto destination = item.targetDestination();
    return destination ? destination->page() : nullptr;
}

QString pageLabel(const PDFOutline& item)
{
    const auto p = page(item);
    return p ? p->label() : QString();
}

} // namespace YExtensions
