/*
 * Builds the view's context menu for chosen spots and compares its items, then triggers those
 * items, or calls the matching commands and keys, and looks at what changed on the page. Spots are
 * given in page space and turned into view points, because menus and pastes take their place from
 * a view point. Items are found by command name and not by title. The tests share the
 * application's clipboard and mouse pointer, so each one fills or places what it depends on. Work
 * that ends later is waited for by handling events before the result is read.
 */
#include "OverlayTestSupport.h"

#include "annotations/ZVAnnotationClasses.h"
#include "document/ZVPage.h"
#include "annotations/ZVAnnotationKinds.h"
#include "annotations/ZVAnnotationPasteboard.h"

#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotationMarkup.h"
#include "pdfkit/core/PDFSelection.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

using namespace overlaytest;

namespace {

// The menu as a list: each item's title, "-" for a separator.
QStringList titles(const QMenu& menu)
{
    QStringList list;
    for (const QAction* item : menu.actions())
        list << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return list;
}

// The menu or an expected list on one line, for readable comparisons.
QString oneLine(const QStringList& list)
{
    return list.join(QStringLiteral(" | "));
}

// Looks for the command in the object name, which stays the same when a title is changed. Gives
// nullptr if the menu has no such item; callers that use the result at once rely on the menu
// holding it.
QAction* itemFor(const QMenu& menu, const QString& command)
{
    for (QAction* item : menu.actions())
        if (item->objectName() == command)
            return item;
    return nullptr;
}

// Counts the requests for a new outline item and reports the select tool. The view is handed its
// plain address, so it must be taken off the view before it is destroyed.
class OutlineDelegate : public QObject, public PDFViewToolModeDelegate {
public:
    int addOutline = 0;
    PDFToolMode toolMode() const override { return PDFToolModeSelect; }
    void PDFViewPerformAddOutline(YPDFView*) override { ++addOutline; }
};

// Page space has its origin at the bottom with y growing upwards, so a point has to be converted
// for the page as it is scrolled and scaled now; the result is out of date once the view moves.
QPointF viewPointOf(const ZVPDFView& view, const std::shared_ptr<PDFPage>& page, QPointF pagePoint)
{
    return view.convertPointFromPage(pagePoint, page.get());
}

// Leaves nothing selected, so that a later check of the selected annotation shows what the tested
// step did and not what adding the square did.
std::shared_ptr<PDFAnnotation> addSquare(ZVPDFView& view, const std::shared_ptr<PDFPage>& page, const QRectF& bounds)
{
    auto square = ZVAnnotationSquare::create(bounds);
    view.addAnnotation(square, page);
    view.setSelectedAnn(nullptr);
    zvtest::drainEvents();
    return square;
}

// A one-page file with a link to `uri` over [70 595 200 615].
QString writeLinkFile(const QString& folder, const QByteArray& uri)
{
    const QString path = folder + QStringLiteral("/link.pdf");
    QFile out(path);
    // Opening for writing empties the file, so each call replaces the link of the one before. The
    // file is closed, and its data written out, when `out` goes out of scope on return.
    out.open(QIODevice::WriteOnly);
    // The objects count from 1 in the order given, which is what references such as 4 0 R rely on.
    // The URI goes unescaped into a PDF string, so it must hold no backslash or unpaired
    // parenthesis.
    out.write(zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Link /Rect [70 595 200 615] /Border [0 0 0] /A << /S /URI /URI (" + uri + ") >> >>",
    }));
    return path;
}

const QStringList kPageMenu = {"Paste", "-", "Add Note", "Add Text", "-", "Add Bookmark", "Add Outline Item"};
// The separator at the end belongs to the expected menu: selected text leaves one there, and does
// so on an annotation as well.
const QStringList kTextMenu = {
    "Copy", "-", "Highlight", "Underline", "Strikeout", "-", "Add Bookmark", "Add Outline Item", "-"};
const QStringList kAnnotationMenu = {"Copy", "-", "Delete", "-", "Add Bookmark", "Add Outline Item"};

} // namespace

// The blocks share one view and run in order: the text selected in the second is what sets its
// menu apart from the first, and the last one has to deselect the square that the third left
// selected.
TEST(ZVPDFViewContextMenu, TheMenuFitsTheSpotUnderThePointer)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    const auto square = addSquare(view, page, QRectF(300, 300, 100, 80));
    const QPointF bare = viewPointOf(view, page, QPointF(400, 150));
    // The centre of the square, which spans 300 to 400 by 300 to 380; the bare spot lies 150
    // points below its lower edge.
    const QPointF onSquare = viewPointOf(view, page, QPointF(350, 340));

    {
        SCOPED_TRACE("bare page, no text selected");
        // The caller owns the menu it gets, so each one is held by a unique_ptr.
        std::unique_ptr<QMenu> menu(view.menuForLocation(bare));
        EXPECT_EQ(oneLine(titles(*menu)), oneLine(kPageMenu));
        // The items that act at a place carry the place of the click.
        for (const char* command : {"paste:", "onAddText:", "onAddFreeText:", "onAddBookmark:", "onAddOutline:"})
            EXPECT_EQ(itemFor(*menu, command)->data().toPointF(), bare) << command;
    }
    const PDFSelection words = page->selectionForRange(page->string().indexOf("alpha"), 10);
    {
        SCOPED_TRACE("bare page, text selected");
        view.setCurrentSelection(words);
        std::unique_ptr<QMenu> menu(view.menuForLocation(bare));
        EXPECT_EQ(oneLine(titles(*menu)), oneLine(kTextMenu));
        EXPECT_FALSE(view.selectedAnn());
    }
    {
        SCOPED_TRACE("an annotation, text selected");
        view.setCurrentSelection(words);
        std::unique_ptr<QMenu> menu(view.menuForLocation(onSquare));
        EXPECT_EQ(oneLine(titles(*menu)), oneLine((kAnnotationMenu + QStringList{"-"})));
        EXPECT_EQ(view.selectedAnn(), square) << "the clicked annotation becomes the selected one";
    }
    {
        SCOPED_TRACE("an annotation");
        // Deselected first, so that finding the square selected below proves that building the
        // menu selected it.
        view.setSelectedAnn(nullptr);
        std::unique_ptr<QMenu> menu(view.menuForLocation(onSquare));
        // The words are not selected again here, and the list expected is the one without the
        // separator that selected text adds.
        EXPECT_EQ(oneLine(titles(*menu)), oneLine(kAnnotationMenu));
        EXPECT_EQ(view.selectedAnn(), square);
        EXPECT_TRUE(itemFor(*menu, "copy:")->isEnabled());
        EXPECT_TRUE(itemFor(*menu, "delete:")->isEnabled());
    }
}

TEST(ZVPDFViewContextMenu, LinksAreOpenedOrCopiedAndLinksIntoTheDocumentAddNothing)
{
    ShownCopy shown("links.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    {
        SCOPED_TRACE("web link");
        std::unique_ptr<QMenu> menu(view.menuForLocation(viewPointOf(view, page, QPointF(100, 605))));
        // The dots follow the address even when nothing was cut off. The two separators in a row
        // are expected as they stand, with no item between them.
        EXPECT_EQ(titles(*menu),
                  (QStringList{"Open Link: \"https://example.org/...\"", "Copy Link: \"https://example.org/...\"", "-",
                               "-", "Add Bookmark", "Add Outline Item"}));
        // Unlike the square in the test above, a link under the pointer does not become the
        // selected annotation.
        EXPECT_FALSE(view.selectedAnn());
        QAction* copyLink = itemFor(*menu, "copyLink:");
        ASSERT_TRUE(copyLink);
        // The item carries the whole address as its data, so what lands on the clipboard does not
        // depend on the shortened title.
        EXPECT_EQ(copyLink->data().toUrl(), QUrl("https://example.org/"));
        copyLink->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://example.org/"));
    }
    {
        SCOPED_TRACE("link to a page of the document");
        std::unique_ptr<QMenu> menu(view.menuForLocation(viewPointOf(view, page, QPointF(100, 705))));
        // With no link items in front, the list starts with the separator that otherwise follows
        // them.
        EXPECT_EQ(oneLine(titles(*menu)), oneLine((QStringList{"-", "Add Bookmark", "Add Outline Item"})));
    }
}

TEST(ZVPDFViewContextMenu, LinkTitlesAreCutAndOnlyWebAndMailLinksCanBeOpened)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + QStringLiteral("/linksXXXXXX"));
    struct Case {
        QByteArray uri;
        QStringList linkItems;
    } cases[] = {
        {"https://a.example/", {"Open Link: \"https://a.example/...\"", "Copy Link: \"https://a.example/...\""}},
        {"https://example.org/a/very/long/path/tha...s/on/and/on.html",
         {"Open Link: \"https://example.org/a/very/long/path/tha...\"",
          "Copy Link: \"https://example.org/a/very/long/path/tha...\""}},
        {"mailto:someone@example.org",
         {"Open Link: \"mailto:someone@example.org...\"", "Copy Link: \"mailto:someone@example.org...\""}},
        // Anything else is never handed to the desktop; it can still be copied.
        {"file:///etc/passwd", {"Copy Link: \"file:///etc/passwd...\""}},
        {"ftp://example.org/file", {"Copy Link: \"ftp://example.org/file...\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri.toStdString());
        // A new file and a new view for each address, so no menu can be affected by the link
        // before it.
        ShownCopy shown(writeLinkFile(dir.path(), c.uri));
        ZVPDFView& view = *shown.view;
        std::unique_ptr<QMenu> menu(view.menuForLocation(viewPointOf(view, shown.page(0), QPointF(100, 605))));
        EXPECT_EQ(oneLine(titles(*menu)),
                  oneLine((c.linkItems + QStringList{"-", "-", "Add Bookmark", "Add Outline Item"})));
    }
}

// Goes through the commands on one view, and the order counts: the note's menu is what ends the
// editing of the text box, and the highlight at the end is added after the view has moved to
// another page.
TEST(ZVPDFViewContextMenu, TheAddCommandsPutThingsAtTheClick)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    OutlineDelegate delegate;
    view.setToolModeDelegate(&delegate);
    const auto page = shown.page(0);
    const QPointF click(300, 200);
    const QPointF at = viewPointOf(view, page, click);

    std::unique_ptr<QMenu> menu(view.menuForLocation(at));
    itemFor(*menu, "onAddFreeText:")->trigger();
    zvtest::drainEvents();
    auto freeText = view.selectedAnn();
    ASSERT_TRUE(freeText);
    EXPECT_EQ(freeText->type(), PDFAnnotationSubtypeFreeText);
    EXPECT_EQ(freeText->page(), page);
    // A 100 by 30 box whose lower-left corner is 10 points left of and 10 points above the click.
    EXPECT_NEAR(freeText->bounds().x(), click.x() - 10, 0.5);
    // With y growing upwards, y() is the lower edge: 200 + 10 = 210, so the box covers 290 to 390
    // across and 210 to 240 up.
    EXPECT_NEAR(freeText->bounds().y(), click.y() + 10, 0.5);
    EXPECT_NEAR(freeText->bounds().width(), 100, 0.5);
    EXPECT_NEAR(freeText->bounds().height(), 30, 0.5);

    // The new menu is built before reset() deletes the old one, so both exist for a moment.
    menu.reset(view.menuForLocation(viewPointOf(view, page, QPointF(450, 100))));
    itemFor(*menu, "onAddText:")->trigger();
    zvtest::drainEvents();
    const auto note = view.selectedAnn();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->type(), PDFAnnotationSubtypeText);
    // The click at (450, 100) puts the insertion point at (440, 110). The point tested lies 1
    // further in on both axes, so rounding at the corner does not matter.
    EXPECT_TRUE(note->bounds().contains(QPointF(440 + 1, 110 + 1))) << ::testing::PrintToString(note->bounds());
    // The text box was still open for typing and empty; the second menu ended its editing and it went.
    EXPECT_FALSE(YExtensions::isEditing(*freeText));
    // The shared pointer held here keeps the box alive after its removal, so it can still be asked
    // for its page.
    EXPECT_EQ(freeText->page(), nullptr);

    menu.reset(view.menuForLocation(at));
    itemFor(*menu, "onAddOutline:")->trigger();
    EXPECT_EQ(delegate.addOutline, 1);

    // Add Bookmark bookmarks the clicked page, and is disabled on a page that has one.
    const auto third = shown.page(2);
    // The third page has to be in view, and the view settled, before a point on it is converted to
    // view space.
    view.goToPage(third);
    shown.settle();
    const QPointF onThird = viewPointOf(view, third, QPointF(300, 400));
    menu.reset(view.menuForLocation(onThird));
    ASSERT_TRUE(itemFor(*menu, "onAddBookmark:")->isEnabled());
    itemFor(*menu, "onAddBookmark:")->trigger();
    EXPECT_TRUE(dynamic_cast<ZVPage*>(third.get())->isBookmarked());
    menu.reset(view.menuForLocation(onThird));
    EXPECT_FALSE(itemFor(*menu, "onAddBookmark:")->isEnabled());
    // The bookmark went to the page that was clicked; the first page, where the earlier menus were
    // opened, has none.
    EXPECT_FALSE(dynamic_cast<ZVPage*>(page.get())->isBookmarked());

    // Markup over the selected text.
    const PDFSelection words = page->selectionForRange(page->string().indexOf("alpha"), 10);
    view.setCurrentSelection(words);
    // `at` was worked out before the view moved to the third page, so it may lie over something
    // else now. Markup follows the selected text and not the click, which is why the highlight is
    // looked for on the first page.
    menu.reset(view.menuForLocation(at));
    const size_t before = page->annotations().size();
    itemFor(*menu, "onAddHighlight")->trigger();
    ASSERT_EQ(page->annotations().size(), before + 1);
    EXPECT_EQ(page->annotations().back()->type(), PDFAnnotationSubtypeHighlight);
    // The delegate was declared after the view's holder and so is destroyed first; without this
    // the view would be left with a dangling pointer.
    view.setToolModeDelegate(nullptr);
}

TEST(ZVPDFViewContextMenu, ARightClickOpensARealMenu)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    const QPoint at = viewPointOf(view, page, QPointF(300, 200)).toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    // sendEvent() returns once the event is handled, so the menu has to open without blocking: it
    // is still visible when the search below looks for it.
    QApplication::sendEvent(view.viewport(), &event);
    QMenu* shownMenu = nullptr;
    // The event hands back no menu, so it is looked for among the top-level widgets by object name
    // and visibility.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget);
            menu && menu->isVisible() && menu->objectName() == "PDFViewContextMenu")
            shownMenu = menu;
    ASSERT_TRUE(shownMenu);
    EXPECT_EQ(oneLine(titles(*shownMenu)), oneLine(kPageMenu));
    EXPECT_FALSE(shownMenu->accessibleName().isEmpty());
    itemFor(*shownMenu, "onAddText:")->trigger();
    shownMenu->close();
    zvtest::drainEvents();
    ASSERT_TRUE(view.selectedAnn());
    EXPECT_EQ(view.selectedAnn()->type(), PDFAnnotationSubtypeText);
}

// Without a menu item to name a place, a paste goes by the mouse pointer. Repeated pastes at an
// unmoved pointer are counted and shifted, so that the copies do not hide each other.
TEST(ZVPDFViewMenuCommands, PastesLandAtTheInsertionPointOneStepFurtherEachTime)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    const auto square = addSquare(view, page, QRectF(100, 500, 60, 40));
    view.setSelectedAnn(square);
    view.copy(nullptr);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(YExtensions::ZVPasteboardTypeSquare));
    view.setSelectedAnn(nullptr);

    // The pointer rests over the page; each paste lands 10 points further right and down.
    const QPointF pointer = viewPointOf(view, page, QPointF(300, 300));
    QCursor::setPos(view.viewport()->mapToGlobal(pointer.toPoint()));
    // The pointer sits on whole pixels, so the place is read back from the view instead of taken
    // as exactly (300, 300), which would miss the 0.01 tolerance below.
    const QPointF pagePointer = view.convertPointToPage(view.mouseLocation(), page.get());
    std::vector<QRectF> placed;
    for (int i = 0; i < 3; ++i) {
        view.paste(nullptr);
        zvtest::drainEvents();
        ASSERT_TRUE(view.selectedAnn());
        placed.push_back(view.selectedAnn()->bounds());
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Top-left corner at the insertion point (10 left of and 10 above the pointer), moved on.
        EXPECT_NEAR(placed[i].left(), pagePointer.x() - 10 + 10 * i, 0.01);
        // bottom() is the larger y of the rectangle and so its upper edge in page space. For the
        // third paste, i = 2, the left edge is at the pointer's x - 10 + 20 and the upper edge at
        // its y + 10 - 20.
        EXPECT_NEAR(placed[i].bottom(), pagePointer.y() + 10 - 10 * i, 0.01);
        EXPECT_NEAR(placed[i].width(), 60, 0.01);
        EXPECT_NEAR(placed[i].height(), 40, 0.01);
    }
    const auto third = view.selectedAnn();
    EXPECT_EQ(third->type(), PDFAnnotationSubtypeSquare);
    EXPECT_EQ(third->page(), page);
    // One undo takes one paste back.
    const size_t count = page->annotations().size();
    view.undoManager()->undo();
    EXPECT_EQ(page->annotations().size(), count - 1);
    // The undone paste is the last one: it lost its page, while the earlier two stay.
    EXPECT_FALSE(third->page());

    // Once the pointer moved, the next paste lands at the insertion point again.
    QCursor::setPos(view.viewport()->mapToGlobal((pointer + QPointF(40, 0)).toPoint()));
    const QPointF moved = view.convertPointToPage(view.mouseLocation(), page.get());
    view.paste(nullptr);
    ASSERT_TRUE(view.selectedAnn());
    // No shift is added, although pastes came before: the new pointer place starts the count
    // again.
    EXPECT_NEAR(view.selectedAnn()->bounds().left(), moved.x() - 10, 0.01);

    // A copy starts the offsets again too.
    view.copy(nullptr);
    EXPECT_EQ(view.pasteCounter(), 0);
}

// A paste asked for near the page's edge, or stepped past it by repeated pastes, lands wholly on
// the shown box (the crop box, wherever it lies), keeping its size.
TEST(ZVPDFViewMenuCommands, PastesStayOnThePage)
{
    // Each case asks for a place the box cannot hold. The square of 60 by 40 asked for at (605,
    // 10) would cover 595 to 655 across and -20 to 20 up, so it has to be moved inside without
    // being made smaller.
    const struct {
        const char* name;
        const char* fixture;
        int pageIndex;
        QPointF at; // page space, where the menu was opened
        bool text;  // pasted text (a free text) instead of a copied square
    } cases[] = {
        {"square at the lower-right corner", "text.pdf", 0, {605, 10}, false},
        {"square at the upper-left corner", "text.pdf", 0, {2, 785}, false},
        {"square at the crop box's corner, off the origin", "boxes.pdf", 0, {495, 55}, false},
        {"text at the lower-right corner", "text.pdf", 0, {605, 10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownCopy shown(c.fixture);
        ZVPDFView& view = *shown.view;
        const auto page = shown.page(c.pageIndex);
        view.goToPage(page);
        shown.settle();
        if (c.text) {
            QApplication::clipboard()->setText(QStringLiteral("Pasted words near the edge"));
        } else {
            const auto square = addSquare(view, page, QRectF(100, 500, 60, 40));
            view.setSelectedAnn(square);
            view.copy(nullptr);
            view.setSelectedAnn(nullptr);
        }
        // Stands in for the menu's Paste item: the command reads the place from the data of the
        // action it is given, as a view point.
        QAction item;
        item.setData(viewPointOf(view, page, c.at));
        const QRectF box = page->boundsForBox(kPDFDisplayBoxCropBox);
        // A pasted text opens its editor, which takes no second text box while it is open.
        for (int i = 0; i < (c.text ? 1 : 3); ++i) {
            SCOPED_TRACE(i);
            if (!c.text)
                view.setSelectedAnn(nullptr);
            view.paste(&item);
            // Text is laid out off the window's thread: its box comes a moment later.
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.selectedAnn() != nullptr; }, 10000));
            zvtest::drainEvents();
            const auto pasted = view.selectedAnn();
            ASSERT_TRUE(pasted);
            EXPECT_EQ(pasted->page(), page);
            const QRectF placed = pasted->bounds();
            // The box is widened by 0.01 on each side, so that rounding in the conversion from
            // view to page space does not count as leaving the page.
            EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(placed))
                << placed.x() << " " << placed.y() << " " << placed.width() << " " << placed.height();
            // The size of a text box comes from laying out its text, so a fixed size can be
            // expected of the squares alone.
            if (!c.text) {
                EXPECT_NEAR(placed.width(), 60, 0.01);
                EXPECT_NEAR(placed.height(), 40, 0.01);
            }
        }
    }
}

TEST(ZVPDFViewMenuCommands, MarkupIsCopiedAsItsTextAndPastedAsAFreeText)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    view.setCurrentSelection(page->selectionForRange(page->string().indexOf("alpha"), 10));
    view.onAddHighlight();
    ASSERT_FALSE(page->annotations().empty());
    // New annotations go to the end of the page's list, so the last one is the highlight just
    // made.
    const auto highlight = page->annotations().back();
    view.setSelectedAnn(highlight);
    const QString text = highlight->contents();
    view.copy(nullptr);
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    EXPECT_EQ(clipboard->text(), text);
    EXPECT_FALSE(YExtensions::canReadAnnotation(*clipboard)) << "no annotation data for markup";

    // Deselects the highlight, so that the wait below ends with the pasted box and not with the
    // annotation that was already selected.
    view.setSelectedAnn(nullptr);
    std::unique_ptr<QMenu> menu(view.menuForLocation(viewPointOf(view, page, QPointF(300, 200))));
    itemFor(*menu, "paste:")->trigger();
    // Text is laid out off the window's thread: the box comes a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.selectedAnn() != nullptr; }, 10000));
    EXPECT_EQ(view.selectedAnn()->type(), PDFAnnotationSubtypeFreeText);
    EXPECT_EQ(view.selectedAnn()->contents(), text);
}

// A paste of megabytes of plain text does not hold the window while its text box is laid out:
// the paste returns at once, and the box (of the text's first 20,000 characters) comes when the
// layout, made on a worker thread, is done; one undo takes it back.
TEST(ZVPDFViewMenuCommands, PastingMegabytesOfTextLaysTheBoxOutOffTheWindowsThread)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    QString megabytes;
    // A line has 23 characters, so the loop runs 217,392 times to pass five million.
    while (megabytes.size() < 5'000'000)
        megabytes += QStringLiteral("a line of pasted words\n");
    QApplication::clipboard()->setText(megabytes);
    const size_t count = page->annotations().size();
    std::unique_ptr<QMenu> menu(view.menuForLocation(viewPointOf(view, page, QPointF(300, 200))));
    itemFor(*menu, "paste:")->trigger();
    // No events are handled between the trigger and this check, so a box found here would have
    // been made inside the paste. The text after the operator is printed when the check fails.
    EXPECT_EQ(page->annotations().size(), count) << "the box was laid out in the paste itself";

    // Waits for the count and not for the selection; handling events meanwhile is what lets the
    // finished layout reach the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->annotations().size() == count + 1; }, 10000));
    const auto box = page->annotations().back();
    EXPECT_EQ(box->type(), PDFAnnotationSubtypeFreeText);
    EXPECT_EQ(box->contents(), megabytes.left(YExtensions::kLongestPastedText));
    EXPECT_GT(box->bounds().height(), 100) << "as tall as its text";
    EXPECT_EQ(view.pasteCounter(), 1);
    view.undoManager()->undo();
    EXPECT_EQ(page->annotations().size(), count);
}

TEST(ZVPDFViewMenuCommands, CutDeleteAndTheirKeysWorkOnTheSelectedAnnotationWithOneUndoStep)
{
    ShownCopy shown("text.pdf");
    ZVPDFView& view = *shown.view;
    const auto page = shown.page(0);
    auto ink = ZVAnnotationInk::create(QRectF(100, 100, 80, 80));
    // The stroke is given relative to the lower-left corner of the annotation: 0 to 80 fills the
    // 80 point box that lies at (100, 100) on the page.
    QPainterPath stroke(QPointF(0, 0));
    stroke.lineTo(80, 80);
    ink->addBezierPath(stroke);
    view.addAnnotation(ink, page);
    zvtest::drainEvents();
    view.setSelectedAnn(ink);

    // One call both fills the clipboard and takes the annotation off its page; the object itself
    // lives on through `ink`.
    view.cut(nullptr);
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(YExtensions::ZVPasteboardTypeInk));
    EXPECT_FALSE(ink->page());
    EXPECT_FALSE(view.selectedAnn());
    zvtest::drainEvents();
    view.undoManager()->undo();
    // Undo puts the very same object back and not a copy, so `ink` can be used for the key presses
    // that follow.
    EXPECT_EQ(ink->page(), page);

    // The keys: Delete removes the selected annotation, Ctrl+V pastes, Ctrl+C copies.
    view.setFocus();
    view.setSelectedAnn(ink);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_FALSE(ink->page());
    // Counted after the removal, so the paste below is measured against the page without the ink.
    const size_t count = page->annotations().size();
    // The clipboard still holds the ink that cut() put there; the Delete key did not replace it.
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    // An annotation is placed during the key press itself, so unlike pasted text it needs no
    // waiting.
    EXPECT_EQ(page->annotations().size(), count + 1);
    ASSERT_TRUE(view.selectedAnn());
    EXPECT_EQ(view.selectedAnn()->type(), PDFAnnotationSubtypeInk);
    // Emptied first, since the ink data from cut() would otherwise satisfy the check even if
    // Ctrl+C did nothing.
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(YExtensions::ZVPasteboardTypeInk));
    // Without a selected annotation Backspace leaves the page alone.
    view.setSelectedAnn(nullptr);
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(page->annotations().size(), count + 1);
}
