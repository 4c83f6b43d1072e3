#include "engine/ZVOutlineHelpers.h"

#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

namespace {

TEST(OutlineHelpers, PageAndLabelComeFromTheItemsOwnDestination)
{
    auto doc = std::make_shared<PDFDocument>();
    for (int i = 0; i < 3; ++i)
        doc->insertPage(std::make_shared<PDFPage>(), i);
    auto item = PDFOutline::create();
    EXPECT_FALSE(YExtensions::page(*item));
    EXPECT_TRUE(YExtensions::pageLabel(*item).isNull());

    item->setDestination(std::make_shared<PDFDestination>(doc->pageAtIndex(2), QPointF(0, 0)));
    EXPECT_EQ(YExtensions::page(*item), doc->pageAtIndex(2));
    EXPECT_EQ(YExtensions::pageLabel(*item), "3");

    // A page that is gone leaves the item without one.
    auto lonely = PDFOutline::create();
    {
        auto page = std::make_shared<PDFPage>();
        lonely->setDestination(std::make_shared<PDFDestination>(page, QPointF(0, 0)));
    }
    EXPECT_FALSE(YExtensions::page(*lonely));
    EXPECT_TRUE(YExtensions::pageLabel(*lonely).isNull());
}

} // namespace
