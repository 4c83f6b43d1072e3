#include "document/ZVBookmark.h"
#include "document/ZVBookmarkNotificationKeys.h"

#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A bookmark notification's payload reads back what its poster wrote; a missing or wrongly typed
// value reads as none, so a list never takes a row number or a bookmark it was not given.
TEST(ZVBookmarkChangeInfo, ReadsWhatThePayloadHolds)
{
    const auto bookmark = std::make_shared<ZVBookmark>(QStringLiteral("Intro"), std::make_shared<PDFPage>());
    struct Case {
        const char* name;
        QVariantMap userInfo;
        std::optional<int> index;
        std::shared_ptr<ZVBookmark> bookmark;
    };
    const Case cases[] = {
        {"full", ZVBookmarkChangeInfo{3, bookmark}.toUserInfo(), 3, bookmark},
        {"first row", ZVBookmarkChangeInfo{0, bookmark}.toUserInfo(), 0, bookmark},
        {"missing index", {{ZVBookmarkKey, QVariant::fromValue(bookmark)}}, std::nullopt, bookmark},
        {"missing bookmark", {{ZVBookmarkIndexKey, 2}}, 2, nullptr},
        {"wrong types",
         {{ZVBookmarkIndexKey, QStringLiteral("second")}, {ZVBookmarkKey, QStringLiteral("Intro")}},
         std::nullopt,
         nullptr},
    };
    for (const Case& c : cases) {
        const auto info = ZVBookmarkChangeInfo::fromUserInfo(c.userInfo);
        EXPECT_EQ(info.index, c.index) << c.name;
        EXPECT_EQ(info.bookmark, c.bookmark) << c.name;
    }
}

} // namespace
