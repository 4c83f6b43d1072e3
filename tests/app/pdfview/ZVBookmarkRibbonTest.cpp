/*
 * Checks where a page's bookmark ribbon is drawn, which clicks hit it and what title a new
 * bookmark gets. The view tests open a fixture, ask the view for the ribbon's path or pass it a
 * page-space point, and read the outcome back from the page or the document. Two spaces meet here:
 * the path is measured from the corner of the displayed box, while click points are in page space,
 * so the box's offset has to be added to go from one to the other. The rules for cutting titles
 * are also run as a table, without a view.
 */
#include "OverlayTestSupport.h"

#include "document/ZVBookmark.h"
#include "document/ZVPage.h"
#include "pdfview/ZVBookmarkRibbon.h"
#include "pdfview/VQOverlayView.h"

#include "pdfkit/core/PDFSelection.h"

#include <gtest/gtest.h>

using namespace overlaytest;

namespace {

// A point of the ribbon above the notch in its lower end, in page space, for a click on `page`.
QPointF onRibbon(const ZVPDFView& view, const std::shared_ptr<PDFPage>& page)
{
    // The ribbon spans 10 to 30 units in from the right edge and 40 down from the top. With y
    // running upwards, 20 in and 8 down is on its middle line, well above the notch. Adding the
    // box's corner turns the offset into page space.
    const QRectF box = page->boundsForBox(view.displayBox());
    return box.topLeft() + QPointF(box.width() - 20, box.height() - 8);
}

// Keeps two cases apart: no value means the page has no bookmark, an empty string means it has one
// without a title.
std::optional<QString> titleOfBookmarkOn(const ZVPDFView& view, const std::shared_ptr<PDFPage>& page)
{
    const auto bookmark = view.zvDocument()->bookmarkFor(page);
    if (!bookmark)
        return std::nullopt;
    return bookmark->title().value_or(QString());
}

} // namespace

TEST(ZVBookmarkRibbon, TheRibbonHangsFromTheTopRightCornerOfTheDisplayedBox)
{
    ShownCopy shown("boxes.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    const QSizeF crop = page->boundsForBox(kPDFDisplayBoxCropBox).size();
    const QRectF ribbon = view.bookmarkIndicatorPathWithPage(page).boundingRect();
    // The ribbon is 20 wide and 40 high, 10 in from the right edge and flush with the top. A 480
    // by 650 crop box gives (450, 610, 20, 40), with no trace of where the box lies inside the
    // media box.
    EXPECT_EQ(ribbon, QRectF(crop.width() - 30, crop.height() - 40, 20, 40));
    view.setDisplayBox(kPDFDisplayBoxMediaBox);
    const QSizeF media = page->boundsForBox(kPDFDisplayBoxMediaBox).size();
    EXPECT_EQ(view.bookmarkIndicatorPathWithPage(page).boundingRect(),
              QRectF(media.width() - 30, media.height() - 40, 20, 40));
    EXPECT_TRUE(view.bookmarkIndicatorPathWithPage(nullptr).isEmpty());
}

TEST(ZVBookmarkRibbon, AClickOnTheRibbonTogglesThePagesBookmark)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    auto* zvPage = dynamic_cast<ZVPage*>(page.get());
    ASSERT_TRUE(zvPage);
    // Both logs start before the first click, so their counts cover every toggle in this test.
    zvtest::NotificationLog added({PDFDocument_BookmarkDidAdd});
    zvtest::NotificationLog removed({PDFDocument_BookmarkDidRemove});

    EXPECT_TRUE(view.hitBookmarkIndicatorWithPoint(onRibbon(view, page), page));
    EXPECT_TRUE(zvPage->isBookmarked());
    ASSERT_EQ(added.entries.size(), 1u);
    // Without a selection the title is the first 30 characters of the page's text, on one line.
    EXPECT_EQ(page->string().left(30), QStringLiteral("Zelvado fixture page 1\nalpha b"));
    // "Zelvado fixture page 1" has 22 characters, the line break is the 23rd and "alpha b" fills
    // up the 30. The break turns into one space, so the length stays the same.
    EXPECT_EQ(titleOfBookmarkOn(view, page), QStringLiteral("Zelvado fixture page 1 alpha b"));

    // The return value says that the ribbon was hit, not that a bookmark now exists: it is true
    // for the removing click too.
    EXPECT_TRUE(view.hitBookmarkIndicatorWithPoint(onRibbon(view, page), page));
    EXPECT_FALSE(zvPage->isBookmarked());
    EXPECT_EQ(removed.entries.size(), 1u);
    EXPECT_FALSE(titleOfBookmarkOn(view, page));

    // Near the ribbon (inside the hover area), beside it, below it and in its notch: no click on it.
    const QRectF box = page->boundsForBox(view.displayBox());
    // Against a ribbon from width - 30 to width - 10, these lie 20 left of it, 5 right, 5 left and
    // 5 below. The last is inside its bounding rectangle but in the notch, so a hit test on the
    // rectangle alone would fail here.
    for (QPointF miss : {QPointF(box.width() - 50, box.height() - 10), QPointF(box.width() - 5, box.height() - 20),
                         QPointF(box.width() - 35, box.height() - 20), QPointF(box.width() - 20, box.height() - 45),
                         QPointF(box.width() - 20, box.height() - 35)}) {
        SCOPED_TRACE(::testing::PrintToString(miss));
        EXPECT_FALSE(view.hitBookmarkIndicatorWithPoint(box.topLeft() + miss, page));
    }
    EXPECT_FALSE(view.hitBookmarkIndicatorWithPoint(onRibbon(view, page), nullptr));
    EXPECT_EQ(added.entries.size(), 1u);
    EXPECT_FALSE(zvPage->isBookmarked());
}

TEST(ZVBookmarkRibbon, TheClickIsTestedInTheDisplayedBoxsSpace)
{
    // Crop box [120 250 600 900] inside media box [100 200 712 992]: the ribbon sits at the crop
    // box's corner, and page-space points are measured from the media box's corner.
    ShownCopy shown("boxes.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    const QRectF crop = page->boundsForBox(kPDFDisplayBoxCropBox);
    // The crop box is 480 by 650, so the offset is (460, 642) from its own corner. That corner is
    // (20, 50) from the media box's, which makes the click (480, 692) in page space.
    const QPointF cropCorner = crop.topLeft() + QPointF(crop.width() - 20, crop.height() - 8);
    EXPECT_TRUE(view.hitBookmarkIndicatorWithPoint(cropCorner, page));
    EXPECT_TRUE(view.zvDocument()->bookmarkFor(page));
    // The same offset from the media box's corner misses.
    const QSizeF media = page->boundsForBox(kPDFDisplayBoxMediaBox).size();
    // In the 612 by 792 media box this is (592, 784), beyond the crop box's far corner at (500,
    // 700).
    EXPECT_FALSE(view.hitBookmarkIndicatorWithPoint(QPointF(media.width() - 20, media.height() - 8), page));
}

TEST(ZVBookmarkRibbon, BookmarkTitles)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    ASSERT_EQ(view.document()->pageCount(), 4);

    // A selection on another page names the bookmark of the clicked page.
    const auto second = shown.page(1);
    // The length 13 covers "delta epsilon". The assertion after it guards the fixture's text,
    // since the expected title depends on it.
    const PDFSelection words = second->selectionForRange(second->string().indexOf("delta"), 13);
    ASSERT_EQ(words.string(), QStringLiteral("delta epsilon"));
    view.setCurrentSelection(words);
    EXPECT_TRUE(view.hitBookmarkIndicatorWithPoint(onRibbon(view, shown.page(0)), shown.page(0)));
    EXPECT_EQ(titleOfBookmarkOn(view, shown.page(0)), QStringLiteral("delta epsilon"));

    // A long selection across lines becomes one line cut to 30 characters.
    const auto first = shown.page(0);
    // Without a line break in the source text the check for a one-line title would pass trivially.
    ASSERT_TRUE(first->string().contains('\n'));
    view.setCurrentSelection(first->selectionForRange(0, first->numberOfCharacters()));
    view.bookmarkPage(shown.page(2));
    // The order matters: white space is collapsed first, then the text is cut to 30, then trimmed,
    // because the cut may fall just after a word and leave a space at the end.
    EXPECT_EQ(titleOfBookmarkOn(view, shown.page(2)), first->string().simplified().left(30).trimmed());
    EXPECT_FALSE(titleOfBookmarkOn(view, shown.page(2))->contains('\n'));

    // A page with no text at all and no selection: "Untitled".
    view.clearSelection();
    ASSERT_TRUE(shown.page(3)->string().isEmpty());
    // Empty but not null, so this page covers the case that a test for a null string alone would
    // miss.
    ASSERT_FALSE(shown.page(3)->string().isNull());
    view.bookmarkPage(shown.page(3));
    EXPECT_EQ(titleOfBookmarkOn(view, shown.page(3)), QStringLiteral("Untitled"));

    // A page that has a bookmark keeps its title; a second one is refused.
    view.setCurrentSelection(words);
    // Unlike a click on the ribbon, this call does not toggle: the existing bookmark stays, and
    // the selection made just before does not rename it.
    view.bookmarkPage(shown.page(3));
    EXPECT_EQ(titleOfBookmarkOn(view, shown.page(3)), QStringLiteral("Untitled"));
    // One each for the first, third and fourth page; the refused call added none.
    EXPECT_EQ(view.zvDocument()->bookmarks()->size(), 3u);
}

TEST(ZVBookmarkRibbon, TitlesKeepThirtyWholeCharacters)
{
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    // The limit counts characters as a reader sees them, not UTF-16 units: after 29 letters, an e
    // with a combining accent still fits (31 units), and so does a flag made of two code points
    // (33 units). Collapsing comes before cutting: "abc" and six line breaks shrink to 4
    // characters, which leaves room for 26 more.
    const struct {
        const char* name;
        QString source;
        QString title;
    } cases[] = {
        {"short text stays whole", QStringLiteral("Intro"), QStringLiteral("Intro")},
        {"exactly thirty", thirty, thirty},
        {"longer text is cut", thirty + QStringLiteral("456"), thirty},
        {"leading and trailing white space goes", QStringLiteral("\n\n  ") + thirty + QStringLiteral(" \t\n"), thirty},
        {"a line break becomes a space", QStringLiteral("Chapter 1\nIntroduction"),
         QStringLiteral("Chapter 1 Introduction")},
        {"a run of white space becomes one space", QStringLiteral("Part\r\n\t \u00a0\u2028One"),
         QStringLiteral("Part One")},
        {"collapsed before the cut", QStringLiteral("abc\n\n\n\n\n\n") + thirty,
         QStringLiteral("abc ") + thirty.left(26)},
        {"no space left dangling by the cut", QString(29, QChar('a')) + QStringLiteral("  \nbc"),
         QString(29, QChar('a'))},
        {"only white space", QStringLiteral(" \n\t "), QStringLiteral("Untitled")},
        {"a letter keeps its accent", QString(29, QChar('a')) + QStringLiteral("e\u0301x"),
         QString(29, QChar('a')) + QStringLiteral("e\u0301")},
        {"a flag is one character", QString(29, QChar('a')) + QStringLiteral("\U0001F1E9\U0001F1EAz"),
         QString(29, QChar('a')) + QStringLiteral("\U0001F1E9\U0001F1EA")},
        {"empty text", QStringLiteral(""), QStringLiteral("Untitled")},
        {"no text", QString(), QStringLiteral("Untitled")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZVBookmarkTitleFrom(c.source), c.title);
    }
}

TEST(ZVBookmarkRibbon, OnATurnedPageTheRibbonHangsFromTheTopOfThePageAsShown)
{
    const qreal scale = 1.5;
    ShownCopy shown("rotated.pdf", scale, QSize(900, 900));
    ZVPDFView& view = *shown.view;
    for (int index : {0, 1, 2, 3}) {
        SCOPED_TRACE(shown.page(index)->rotation());
        const auto page = shown.page(index);
        view.goToPage(page);
        // Scrolling to the page and letting the view settle comes first, as the page's overlay is
        // needed next.
        shown.settle();
        VQOverlayView* overlay = shown.overlay(index);
        ASSERT_TRUE(overlay);
        const QTransform toWidget = overlay->pageTransform();
        // The path is relative to the displayed box, but the overlay's transform expects page
        // space, so the path is shifted by this offset before it is mapped.
        const QPointF boxOrigin = YPDFView::offsetBasedOnMediaBoxInPage(page.get(), view.displayBox());
        const QRectF ribbon =
            toWidget.mapRect(view.bookmarkIndicatorPathWithPage(page).translated(boxOrigin).boundingRect());
        const qreal w = overlay->width();
        // Widget coordinates run downwards from the top of the page as shown. At scale 1.5 the
        // ribbon reaches from w - 45 to w - 15 and from 0 to 60 whatever the page's rotation; the
        // tolerance absorbs rounding to pixels.
        EXPECT_NEAR(ribbon.left(), w - 30 * scale, 1.5);
        EXPECT_NEAR(ribbon.right(), w - 10 * scale, 1.5);
        EXPECT_NEAR(ribbon.top(), 0, 1.5);
        EXPECT_NEAR(ribbon.bottom(), 40 * scale, 1.5);
        // The hover area is larger than the ribbon: it starts 40 units further left and reaches 20
        // further down, so here it begins at w - 105 and is 90 pixels high.
        const QRectF hot = overlay->trackingArea();
        EXPECT_NEAR(hot.left(), w - 70 * scale, 1.5);
        EXPECT_NEAR(hot.top(), 0, 1.5);
        EXPECT_NEAR(hot.height(), 60 * scale, 1.5);

        // A click near the top of the ribbon as shown toggles the bookmark.
        const QPointF click = toWidget.inverted().map(QPointF(w - 20 * scale, 8 * scale));
        EXPECT_TRUE(view.hitBookmarkIndicatorWithPoint(click, page));
        EXPECT_TRUE(view.zvDocument()->bookmarkFor(page));
        // The second click takes the bookmark away again, which shows that removing works on a
        // turned page as well.
        EXPECT_TRUE(view.hitBookmarkIndicatorWithPoint(click, page));
        EXPECT_FALSE(view.zvDocument()->bookmarkFor(page));
        // The corner the unturned page had is not the ribbon.
        const QPointF below = toWidget.inverted().map(QPointF(w - 20 * scale, overlay->height() - 8 * scale));
        EXPECT_FALSE(view.hitBookmarkIndicatorWithPoint(below, page));
    }
}
