#include "engine/YPDFViewNotificationKeys.h"

#include "engine/YPDFViewNotifications.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFPage.h"

namespace {

// What `key` holds when it is a T; a default T otherwise (missing, or another type).
template <typename T>
T valueOf(const QVariantMap& userInfo, const QString& key)
{
    const QVariant value = userInfo.value(key);
    return value.canConvert<T>() ? value.value<T>() : T();
}

// A page that is not there travels as an invalid QVariant, not as a null pointer.
QVariant pageValue(const std::shared_ptr<PDFPage>& page)
{
    return page ? QVariant::fromValue(page) : QVariant();
}

} // namespace

PDFViewAnnotationInfo PDFViewAnnotationInfo::fromUserInfo(const QVariantMap& userInfo)
{
    return {valueOf<std::shared_ptr<PDFAnnotation>>(userInfo, kPDFViewAnnotationKey),
            valueOf<std::shared_ptr<PDFPage>>(userInfo, kPDFViewPageKey)};
}

QVariantMap PDFViewAnnotationInfo::toUserInfo() const
{
    return {{kPDFViewAnnotationKey, QVariant::fromValue(annotation)}, {kPDFViewPageKey, pageValue(page)}};
}

PDFViewSelectedAnnotationInfo PDFViewSelectedAnnotationInfo::fromUserInfo(const QVariantMap& userInfo)
{
    return {valueOf<std::shared_ptr<PDFPage>>(userInfo, kPDFViewOldPageKey),
            valueOf<std::shared_ptr<PDFPage>>(userInfo, kPDFViewPageKey)};
}

QVariantMap PDFViewSelectedAnnotationInfo::toUserInfo() const
{
    return {{kPDFViewOldPageKey, pageValue(oldPage)}, {kPDFViewPageKey, pageValue(page)}};
}

PDFViewPendingInkInfo PDFViewPendingInkInfo::fromUserInfo(const QVariantMap& userInfo)
{
    return {valueOf<std::shared_ptr<PDFPage>>(userInfo, kPDFViewPageKey)};
}

QVariantMap PDFViewPendingInkInfo::toUserInfo() const
{
    return {{kPDFViewPageKey, QVariant::fromValue(page)}};
}

UserDidDropFileInfo UserDidDropFileInfo::fromUserInfo(const QVariantMap& userInfo)
{
    // Only a URL itself: a string under the key is not taken for one.
    const QVariant value = userInfo.value(Global_UserDidDropFile_URLKey);
    return {value.typeId() == QMetaType::QUrl ? value.toUrl() : QUrl()};
}

QVariantMap UserDidDropFileInfo::toUserInfo() const
{
    return {{Global_UserDidDropFile_URLKey, url}};
}
