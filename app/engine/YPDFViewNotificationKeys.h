#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>

class PDFAnnotation;
class PDFPage;

// The userInfo keys of the PDF view's notifications (YPDFViewNotifications.h), for those who post
// them and those who read them.
inline const QString kPDFViewAnnotationKey = QStringLiteral("Annotation"); // the annotation added, removed or changed
inline const QString kPDFViewPageKey = QStringLiteral("Page");             // its page, or the page under the pointer
inline const QString kPDFViewOldPageKey = QStringLiteral("OldPage");       // the previously selected annotation's page

// The payloads of those notifications, read and written through the keys above. A missing or
// wrongly typed value reads as null, the same as a payload that names no annotation or page.

// Of an annotation added, removed or changed: the annotation and its page.
struct PDFViewAnnotationInfo {
    std::shared_ptr<PDFAnnotation> annotation;
    std::shared_ptr<PDFPage> page;
    static PDFViewAnnotationInfo fromUserInfo(const QVariantMap& userInfo);
    QVariantMap toUserInfo() const;
};

// Of a change of the selected annotation: the pages of the one selected before and of the one now.
struct PDFViewSelectedAnnotationInfo {
    std::shared_ptr<PDFPage> oldPage;
    std::shared_ptr<PDFPage> page;
    static PDFViewSelectedAnnotationInfo fromUserInfo(const QVariantMap& userInfo);
    QVariantMap toUserInfo() const;
};

// Of a change of the ink being drawn: the page under the pointer.
struct PDFViewPendingInkInfo {
    std::shared_ptr<PDFPage> page;
    static PDFViewPendingInkInfo fromUserInfo(const QVariantMap& userInfo);
    QVariantMap toUserInfo() const;
};
