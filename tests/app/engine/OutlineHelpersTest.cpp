#include "engine/ZVOutlineHelpers.h"

#include "pdfkit/core/PDFAction.h"
#include "pdfkit/core/PDFDestination.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFOutline.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

namespace {

TEST(OutlineHelpers, PageAndLabelComeFromTheItemsDestinationElseItsGoToAction)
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

    // An item that only carries a go-to action leads to the action's page; other actions lead
    // to none.
    auto byAction = PDFOutline::create();
    byAction->setAction(
        std::make_shared<PDFActionGoTo>(std::make_shared<PDFDestination>(doc->pageAtIndex(1), QPointF())));
    EXPECT_EQ(YExtensions::page(*byAction), doc->pageAtIndex(1));
    EXPECT_EQ(YExtensions::pageLabel(*byAction), "2");
    byAction->setAction(std::make_shared<PDFActionURL>(QUrl("https://example.org/")));
    EXPECT_FALSE(YExtensions::page(*byAction));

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
