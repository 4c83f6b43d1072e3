/*
 * Packs a page index or a found selection into a one-entry map and unpacks it again; none travels
 * as an empty map.
 */
#include "pdfkit/core/PDFDocumentNotificationInfo.h"

PDFDocumentPageIndexInfo PDFDocumentPageIndexInfo::fromUserInfo(const QVariantMap& userInfo)
{
    bool ok = false;
    // A failed toInt returns 0, also a valid page index, so only ok tells them apart.
    const int index = userInfo.value(PDFDocumentPageIndexKey).toInt(&ok);
    return {ok ? std::optional<int>(index) : std::nullopt};
}

QVariantMap PDFDocumentPageIndexInfo::toUserInfo() const
{
    return pageIndex ? QVariantMap{{PDFDocumentPageIndexKey, *pageIndex}} : QVariantMap();
}

PDFDocumentFoundSelectionInfo PDFDocumentFoundSelectionInfo::fromUserInfo(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(PDFDocumentFoundSelectionKey);
    // An absent key gives an invalid QVariant, which fails this test too.
    if (!value.canConvert<PDFSelection>())
        return {};
    return {value.value<PDFSelection>()};
}

QVariantMap PDFDocumentFoundSelectionInfo::toUserInfo() const
{
    return selection ? QVariantMap{{PDFDocumentFoundSelectionKey, QVariant::fromValue(*selection)}} : QVariantMap();
}
