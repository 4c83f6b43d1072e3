#include "engine/YPDFViewNotificationKeys.h"
#include "engine/YPDFViewNotifications.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFPage.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

// The view's notification payloads read back what their posters wrote, and a payload that lacks
// a value or holds another type under its key reads as none instead of failing.
namespace {

// What the payloads carry, made once the test program runs.
class NotificationInfo : public ::testing::Test {
protected:
    const std::shared_ptr<PDFAnnotation> annotation = std::make_shared<PDFAnnotation>(QStringLiteral("Square"));
    const std::shared_ptr<PDFPage> page = std::make_shared<PDFPage>();
    const std::shared_ptr<PDFPage> oldPage = std::make_shared<PDFPage>();
    const QVariant wrongType = QStringLiteral("not a pointer");
};

TEST_F(NotificationInfo, AnnotationPayloadReadsWhatItHolds)
{
    struct Case {
        const char* name;
        QVariantMap userInfo;
        std::shared_ptr<PDFAnnotation> annotation;
        std::shared_ptr<PDFPage> page;
    };
    const Case cases[] = {
        {"full", PDFViewAnnotationInfo{annotation, page}.toUserInfo(), annotation, page},
        {"no page", PDFViewAnnotationInfo{annotation, nullptr}.toUserInfo(), annotation, nullptr},
        {"missing annotation", {{kPDFViewPageKey, QVariant::fromValue(page)}}, nullptr, page},
        {"wrong types",
         {{kPDFViewAnnotationKey, QVariant::fromValue(page)}, {kPDFViewPageKey, wrongType}},
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        const auto info = PDFViewAnnotationInfo::fromUserInfo(c.userInfo);
        EXPECT_EQ(info.annotation, c.annotation) << c.name;
        EXPECT_EQ(info.page, c.page) << c.name;
    }
}

TEST_F(NotificationInfo, SelectedAnnotationPayloadReadsWhatItHolds)
{
    struct Case {
        const char* name;
        QVariantMap userInfo;
        std::shared_ptr<PDFPage> oldPage;
        std::shared_ptr<PDFPage> page;
    };
    const Case cases[] = {
        {"full", PDFViewSelectedAnnotationInfo{oldPage, page}.toUserInfo(), oldPage, page},
        {"nothing selected before", PDFViewSelectedAnnotationInfo{nullptr, page}.toUserInfo(), nullptr, page},
        {"missing page", {{kPDFViewOldPageKey, QVariant::fromValue(oldPage)}}, oldPage, nullptr},
        {"wrong type",
         {{kPDFViewOldPageKey, wrongType}, {kPDFViewPageKey, QVariant::fromValue(annotation)}},
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        const auto info = PDFViewSelectedAnnotationInfo::fromUserInfo(c.userInfo);
        EXPECT_EQ(info.oldPage, c.oldPage) << c.name;
        EXPECT_EQ(info.page, c.page) << c.name;
    }
}

TEST_F(NotificationInfo, PendingInkPayloadReadsWhatItHolds)
{
    struct Case {
        const char* name;
        QVariantMap userInfo;
        std::shared_ptr<PDFPage> page;
    };
    const Case cases[] = {
        {"full", PDFViewPendingInkInfo{page}.toUserInfo(), page},
        {"missing page", {}, nullptr},
        {"wrong type", {{kPDFViewPageKey, wrongType}}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDFViewPendingInkInfo::fromUserInfo(c.userInfo).page, c.page) << c.name;
}

TEST_F(NotificationInfo, DroppedFilePayloadTakesOnlyAURL)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/dropped.pdf"));
    struct Case {
        const char* name;
        QVariantMap userInfo;
        QUrl url;
    };
    const Case cases[] = {
        {"full", UserDidDropFileInfo{file}.toUserInfo(), file},
        {"missing URL", {}, QUrl()},
        {"a string, not a URL", {{Global_UserDidDropFile_URLKey, file.toString()}}, QUrl()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDidDropFileInfo::fromUserInfo(c.userInfo).url, c.url) << c.name;
}

} // namespace
