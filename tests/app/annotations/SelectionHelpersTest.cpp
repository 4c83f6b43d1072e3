/*
 * Checks the selection helpers against a selection without a page, one of zero length and one that
 * covers characters on the first page of a fixture document.
 */
#include "annotations/ZVSelectionHelpers.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace YExtensions;

namespace {

TEST(SelectionHelpers, SelectionProbes)
{
    auto doc = PDFDocument::documentWithFile(zvtest::fixturePath("text.pdf"));
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    EXPECT_FALSE(hasCharacters(PDFSelection()));
    EXPECT_FALSE(safeFirstPage(PDFSelection()));

    // Having a page is not enough: a length of zero still counts as no characters.
    const PDFSelection empty(page, 3, 0);
    EXPECT_FALSE(hasCharacters(empty));
    EXPECT_EQ(safeIndexOfFirstCharacterOnPage(PDFSelection(), page.get()), -1);

    const PDFSelection some(page, 2, 5);
    ASSERT_TRUE(hasCharacters(some));
    EXPECT_EQ(safeFirstPage(some), page);
    EXPECT_EQ(safeLastPage(some), page);
    EXPECT_EQ(safeIndexOfFirstCharacterOnPage(some, page.get()), 2);
    // The expected 7 is 2 + 5, the two numbers the selection was made with.
    EXPECT_EQ(safeIndexOfLastCharacterOnPage(some, page.get()), 7);
    EXPECT_EQ(firstPageLabel(some), page->label());
}

} // namespace
