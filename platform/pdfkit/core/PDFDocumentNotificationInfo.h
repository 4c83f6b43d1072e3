#pragma once

#include "pdfkit/core/PDFKitTypes.h"
#include "pdfkit/core/PDFSelection.h"

#include <QVariantMap>

#include <optional>

// The payloads of the document's notifications (PDFKitTypes.h), read and written through
// PDFDocumentPageIndexKey and PDFDocumentFoundSelectionKey. A missing or wrongly typed value
// reads as none.

// Of the page-list, page-content and page-find notifications: the page's index.
struct PDFDocumentPageIndexInfo {
    std::optional<int> pageIndex;
    static PDFDocumentPageIndexInfo fromUserInfo(const QVariantMap& userInfo);
    QVariantMap toUserInfo() const;
};

// Of PDFDocumentDidFindMatchNotification: the match.
struct PDFDocumentFoundSelectionInfo {
    std::optional<PDFSelection> selection;
    static PDFDocumentFoundSelectionInfo fromUserInfo(const QVariantMap& userInfo);
    QVariantMap toUserInfo() const;
};
