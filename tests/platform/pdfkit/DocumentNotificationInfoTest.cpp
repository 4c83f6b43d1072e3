/*
 * Checks that the page index and the found selection survive the trip through a notification's
 * QVariantMap. Each test runs a table: a map is written with toUserInfo() or put together by hand,
 * read with fromUserInfo(), and the optional that comes out is compared with the row's.
 */
#include "pdfkit/core/PDFDocumentNotificationInfo.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The document's notification payloads read back what the document wrote; a missing or wrongly
// typed value reads as none, which the readers treat as "from the first page" or "no page".
namespace {

TEST(DocumentNotificationInfo, PageIndexReadsWhatThePayloadHolds)
{
    struct Case {
        const char* name;
        QVariantMap userInfo;
        std::optional<int> pageIndex;
    };
    // Index 0 has a row of its own because it must come back as a set optional holding 0, apart
    // from the nullopt an empty map gives. The text "seven" converts to no number, and must read
    // as none rather than as page 0.
    const Case cases[] = {
        {"full", PDFDocumentPageIndexInfo{7}.toUserInfo(), 7},
        {"first page", PDFDocumentPageIndexInfo{0}.toUserInfo(), 0},
        {"missing index", {}, std::nullopt},
        {"wrong type", {{PDFDocumentPageIndexKey, QVariant::fromValue(PDFSelection())}}, std::nullopt},
        {"not a number", {{PDFDocumentPageIndexKey, QStringLiteral("seven")}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDFDocumentPageIndexInfo::fromUserInfo(c.userInfo).pageIndex, c.pageIndex) << c.name;
}

TEST(DocumentNotificationInfo, FoundSelectionReadsWhatThePayloadHolds)
{
    const PDFSelection match(std::make_shared<PDFPage>(), 2, 5);
    struct Case {
        const char* name;
        QVariantMap userInfo;
        std::optional<PDFSelection> selection;
    };
    const Case cases[] = {
        {"full", PDFDocumentFoundSelectionInfo{match}.toUserInfo(), match},
        {"missing selection", {}, std::nullopt},
        {"wrong type", {{PDFDocumentFoundSelectionKey, 3}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto selection = PDFDocumentFoundSelectionInfo::fromUserInfo(c.userInfo).selection;
        // Stops the test before the two dereferences below, which need both optionals set.
        ASSERT_EQ(selection.has_value(), c.selection.has_value()) << c.name;
        if (selection) {
            EXPECT_EQ(*selection, *c.selection) << c.name;
            EXPECT_EQ(selection->ranges().size(), 1u) << c.name;
        }
    }
}

} // namespace
