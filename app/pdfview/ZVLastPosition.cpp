#include "pdfview/ZVLastPosition.h"

#include "document/ZVDocument.h"
#include "support/ZVXAttr.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/view/PDFView.h"
#include "pdfview/ZVLastPositionRecord.h"
#include "pdfview/ZVScaleModeController.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

ZVDocument* applicationDocument(const PDFView* view)
{
    return view ? dynamic_cast<ZVDocument*>(view->document().get()) : nullptr;
}

QString destinationString(const PDFView& view)
{
    const auto destination = view.currentDestination();
    if (!destination)
        return QStringLiteral("-1,0,0,0");
    const auto page = destination->page();
    const auto document = view.document();
    const int index = page && document ? std::max(document->indexForPage(page), 0) : 0;
    return ZVLastPositionRecord::formatDestination(index, destination->point().x(), destination->point().y(),
                                                   destination->zoom());
}

void applyScale(PDFView* view, ZVScaleModeController* scaling, const ZVLastPositionRecord& record)
{
    if (!record.scaleMode)
        return;
    const auto mode = ZVScaleModeController::scaleModeFromRaw(*record.scaleMode);
    if (!mode)
        return;
    if (*mode != PDFViewScaleMode::none) {
        if (!scaling)
            return;
        scaling->setScaleMode(*mode);
        scaling->refit();
        return;
    }
    if (!record.scaleFactor)
        return;
    // Stored as a double, used at single precision as it always was.
    const double factor = float(*record.scaleFactor);
    if (!std::isfinite(factor) || factor <= 0)
        return;
    view->setScaleFactor(std::clamp(factor, view->minScaleFactor(), view->maxScaleFactor()));
}

void applyDestination(PDFView* view, const QString& string)
{
    const auto numbers = ZVLastPositionRecord::parseDestination(string);
    if (!numbers)
        return;
    const double first = std::trunc(double((*numbers)[0]));
    // A float that truncates into this range is also a valid int once checked against the count.
    if (!std::isfinite(first) || first < 0 || first >= double(std::numeric_limits<qint64>::max()))
        return;
    const auto document = view->document();
    if (!document || first >= document->pageCount())
        return;
    const auto page = document->pageAtIndex(int(first));
    const double x = (*numbers)[1];
    const double y = (*numbers)[2];
    if (!page || !std::isfinite(x) || !std::isfinite(y))
        return;
    PDFDestination destination(page, QPointF(x, y));
    const double zoom = (*numbers)[3];
    if (std::isfinite(zoom) && zoom > 0)
        destination.setZoom(std::clamp(zoom, view->minScaleFactor(), view->maxScaleFactor()));
    view->goToDestination(destination);
}

} // namespace

namespace ZVLastPosition {

QByteArray currentRecord(const PDFView& view, const ZVScaleModeController& scaling)
{
    ZVLastPositionRecord record;
    record.destination = destinationString(view);
    record.scaleMode = qint64(scaling.scaleMode());
    record.scaleFactor = view.scaleFactor();
    record.displayMode = qint64(view.displayMode());
    return record.toArchive();
}

void saveStatus(PDFView* view, const ZVScaleModeController* scaling)
{
    ZVDocument* document = applicationDocument(view);
    // A document never unlocked was never shown: the position it has is not the reader's.
    if (!document || !scaling || document->isLocked())
        return;
    document->setXattrItemsToSave({{QString::fromLatin1(ZVLastPositionAttributeName), currentRecord(*view, *scaling)}});
}

bool hasSavedStatus(const PDFView* view)
{
    const ZVDocument* document = applicationDocument(view);
    if (!document || !document->fileURL().isLocalFile())
        return false;
    ZVXAttrResult status;
    ZVGetXAttr(document->fileURL(), QString::fromLatin1(ZVLastPositionAttributeName), &status);
    // Present but too large to read still counts as a saved position.
    return status.ok() || status.status == ZVXAttrStatus::ValueTooLarge;
}

void restoreStatus(PDFView* view, ZVScaleModeController* scaling)
{
    const ZVDocument* document = applicationDocument(view);
    if (!document || !document->fileURL().isLocalFile())
        return;
    const auto data = ZVGetXAttr(document->fileURL(), QString::fromLatin1(ZVLastPositionAttributeName));
    if (!data)
        return;
    const auto record = ZVLastPositionRecord::fromArchive(*data);
    if (!record)
        return;
    if (record->displayMode && *record->displayMode >= kPDFDisplaySinglePage
        && *record->displayMode <= kPDFDisplayTwoUpContinuous)
        view->setDisplayMode(PDFDisplayMode(*record->displayMode));
    applyScale(view, scaling, *record);
    if (record->destination)
        applyDestination(view, *record->destination);
}

} // namespace ZVLastPosition
