/*
 * Checks the state a tab keeps (tool, bars, split, sidebar, query, selected view) and the
 * notifications it posts when that state changes. The pattern is to build a tab, bring it into a
 * starting state, open a log, act, and compare the posts in order; a log opened too early would
 * also hold the posts of the setup. Handlers that the views call are first called directly, and a
 * last test sends real focus and key events through the views to see that they arrive at the same
 * result. Other cases show the widgets and compare what is visible with the state.
 */
#include "ShellTestSupport.h"

#include "TestSupport.h"
#include "VQNotificationCenter.h"
#include "foundation/UndoManager.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/PDFViewSearcher.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "tabwin/TabURL.h"

#include <QApplication>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>

#include <functional>

using namespace shelltest;

namespace {

// The logs listen to these names and no others. A notification left out here goes unseen, so a
// wrong or extra post of it would not fail any test in this file.
const QStringList kAllNames = {
    PDFContents_PagesEditingModeDidChange, PDFContents_SelectedPDFViewDidChange,       PDFContents_SplitModeDidChange,
    PDFContents_PDFViewsDidSwap,           PDFContents_SidebarVisibilityDidChange,     PDFContents_SidebarModeDidChange,
    PDFContents_ToolModeDidChange,         PDFContents_SecondaryTBVisibilityDidChange, PDFContents_AddOutline,
    PDFContents_QueryStringDidChange,
};

// The tests fill this with braces, so the order of the fields counts, and a swap among the three
// flags still compiles. {true, false, true, tool} reads: annotation bar pinned, annotation bar
// shown, edit bar hidden.
struct BarFlags {
    bool pinned;
    bool annHidden;
    bool editHidden;
    PDFToolMode tool;
};

BarFlags barFlags(const PDFContents& contents)
{
    return {contents.isAnnBarPinned(), contents.isAnnBarHidden(), contents.isEditBarHidden(), contents.toolMode()};
}

// Compares field by field, so a failure names the flag that is off. The failure is reported at
// these lines, and in a table of cases the trace message tells which row it was.
void expectFlags(const PDFContents& contents, BarFlags expected)
{
    const BarFlags actual = barFlags(contents);
    EXPECT_EQ(actual.pinned, expected.pinned);
    EXPECT_EQ(actual.annHidden, expected.annHidden);
    EXPECT_EQ(actual.editHidden, expected.editHidden);
    EXPECT_EQ(actual.tool, expected.tool);
}

// Posts of the tab only, so the tab made by one test never disturbs another's log.
QStringList postsOf(const NotificationLog& log, const PDFContents* contents)
{
    // Keeps the order of arrival, since the tests compare sequences and not sets.
    QStringList names;
    for (const auto& entry : log.entries)
        if (entry.object == contents)
            names.append(entry.name);
    return names;
}

class PDFContentsStateTest : public ShellTest {
protected:
    // The tab has no window around it and the caller owns it. The view gets a size by hand, so
    // that its panes have room to divide between them.
    std::unique_ptr<PDFContents> makeTab(const QString& name = QStringLiteral("a.pdf"))
    {
        auto contents = std::make_unique<PDFContents>(pdfURL(name));
        contents->view()->resize(900, 700);
        return contents;
    }

    // Selects the first seven characters of the first page. An assertion that fails here leaves
    // only this helper; the calling test carries on and fails at its own checks.
    static void selectText(ZVPDFView* view)
    {
        const auto page = view->document()->pageAtIndex(0);
        const PDFSelection selection = page->selectionForRange(0, 7);
        ASSERT_TRUE(selection.hasCharacters());
        view->setCurrentSelection(selection);
        // Asks the view again, because setting a selection does not prove that the view took it.
        ASSERT_TRUE(view->currentSelection() && view->currentSelection()->hasCharacters());
    }

    // Puts the square on the page without telling the view, so nothing here reports an edit. The
    // pointer returned is the object on the page, which lets the tests compare it with the view's
    // selected annotation.
    static std::shared_ptr<PDFAnnotation> addSquare(ZVPDFView* view)
    {
        auto square = std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 50, 40));
        view->document()->pageAtIndex(0)->addAnnotation(square);
        return square;
    }
};

// One row of the setter table. What before() posts is not recorded; posts is the exact sequence
// expected from act() alone, and check() looks at the state left behind.
struct SetterCase {
    const char* what;
    std::function<void(PDFContents&)> before;
    std::function<void(PDFContents&)> act;
    QStringList posts;
    std::function<void(PDFContents&)> check;
};

} // namespace

TEST_F(PDFContentsStateTest, ANewTabStartsInTheDocumentedState)
{
    auto contents = makeTab();
    expectFlags(*contents, {false, true, true, PDFToolModeSelect});
    EXPECT_EQ(contents->splitMode(), PDFSplitViewMode::none);
    EXPECT_TRUE(contents->isSidebarHidden());
    EXPECT_EQ(contents->sidebarMode(), PDFSidebarMode::thumbnails);
    EXPECT_FALSE(contents->isPagesEditingMode());
    // Null and not just empty: the absence of a query is a null string, also after a query of
    // white space further down.
    EXPECT_TRUE(contents->queryString().isNull());
    ASSERT_TRUE(contents->primaryPDFView());
    ASSERT_TRUE(contents->secondaryPDFView());
    // Both views exist in an unsplit tab too, and each has its own searcher, paired with it from
    // the start.
    EXPECT_NE(contents->primaryPDFView(), contents->secondaryPDFView());
    EXPECT_EQ(contents->selectedPDFView(), contents->primaryPDFView());
    // The views ask the tab for their tool mode.
    EXPECT_EQ(contents->primaryPDFView()->toolModeDelegate(), contents.get());
    EXPECT_EQ(contents->secondaryPDFView()->toolModeDelegate(), contents.get());
    EXPECT_EQ(contents->primarySearcher()->pdfView(), contents->primaryPDFView());
    EXPECT_EQ(contents->secondarySearcher()->pdfView(), contents->secondaryPDFView());
    EXPECT_EQ(contents->primarySearcher()->contents(), contents.get());
}

TEST_F(PDFContentsStateTest, EverySetterPostsItsNotificationsInOrderAndKeepsTheRules)
{
    // Makes a setter step for a given tool. The inner lambda holds its own copy of the mode, so it
    // can be kept in the table after this call has returned.
    const auto tool = [](PDFToolMode mode) { return [mode](PDFContents& c) { c.setToolMode(mode); }; };
    const auto nothing = [](PDFContents&) {};
    const std::vector<SetterCase> cases = {
        {"select tool without text selected",
         nothing,
         tool(PDFToolModeSelect),
         {PDFContents_ToolModeDidChange},
         [](PDFContents& c) {
             // The tool was the select tool already, yet the setter posts: it does not compare
             // with the old value.
             expectFlags(c, {false, true, true, PDFToolModeSelect});
         }},
        {"an annotation tool pins the annotation bar first",
         nothing,
         tool(PDFToolModeCircle),
         {PDFContents_SecondaryTBVisibilityDidChange, PDFContents_ToolModeDidChange},
         [](PDFContents& c) {
             // Pinned, and therefore shown. The bar's post comes before the tool's, so whoever
             // hears of the new tool finds the bar already in place.
             expectFlags(c, {true, false, true, PDFToolModeCircle});
         }},
        {"a markup tool without text selected is an ordinary annotation tool",
         nothing,
         tool(PDFToolModeHighlight),
         {PDFContents_SecondaryTBVisibilityDidChange, PDFContents_ToolModeDidChange},
         [](PDFContents& c) {
             // With no text to mark up, the highlight tool stays chosen like the circle above. The
             // case with a selection has a test of its own below.
             expectFlags(c, {true, false, true, PDFToolModeHighlight});
         }},
        {"another tool leaves the bars as they are",
         tool(PDFToolModeInk),
         tool(PDFToolModeHand),
         {PDFContents_ToolModeDidChange},
         [](PDFContents& c) {
             // The ink tool of the setup has pinned the bar, and the hand tool neither pins nor
             // unpins it.
             expectFlags(c, {true, false, true, PDFToolModeHand});
         }},
        {"pinning shows the annotation bar and hides the edit bar",
         [](PDFContents& c) { c.setIsEditBarHidden(false); },
         [](PDFContents& c) { c.setIsAnnBarPinned(true); },
         {PDFContents_SecondaryTBVisibilityDidChange},
         [](PDFContents& c) {
             // Both bars have changed, but a single post covers them.
             expectFlags(c, {true, false, true, PDFToolModeSelect});
         }},
        {"unpinning hides the bar and goes back to the select tool",
         tool(PDFToolModeSquare),
         [](PDFContents& c) { c.setIsAnnBarPinned(false); },
         {PDFContents_ToolModeDidChange, PDFContents_SecondaryTBVisibilityDidChange},
         [](PDFContents& c) {
             // The reverse of choosing an annotation tool: the tool goes back to select first and
             // the bar is announced after it.
             expectFlags(c, {false, true, true, PDFToolModeSelect});
         }},
        {"showing the annotation bar hides the edit bar",
         [](PDFContents& c) { c.setIsEditBarHidden(false); },
         [](PDFContents& c) { c.setIsAnnBarHidden(false); },
         {PDFContents_SecondaryTBVisibilityDidChange},
         [](PDFContents& c) {
             // Shown but not pinned: visibility and pinning are separate flags, and showing the
             // bar does not set the other.
             expectFlags(c, {false, false, true, PDFToolModeSelect});
         }},
        {"hiding the annotation bar changes nothing else",
         tool(PDFToolModeLine),
         [](PDFContents& c) { c.setIsAnnBarHidden(true); },
         {PDFContents_SecondaryTBVisibilityDidChange},
         [](PDFContents& c) {
             // The bar is hidden and still counts as pinned, and the line tool stays in use.
             expectFlags(c, {true, true, true, PDFToolModeLine});
         }},
        {"the edit bar unpins and hides the annotation bar but keeps the tool",
         tool(PDFToolModeLine),
         [](PDFContents& c) { c.setIsEditBarHidden(false); },
         {PDFContents_SecondaryTBVisibilityDidChange},
         [](PDFContents& c) {
             // Unlike unpinning, which goes back to the select tool, this way of losing the pin
             // leaves the line tool in place.
             expectFlags(c, {false, true, false, PDFToolModeLine});
         }},
        {"showing the sidebar",
         nothing,
         [](PDFContents& c) { c.setIsSidebarHidden(false); },
         {PDFContents_SidebarVisibilityDidChange},
         [](PDFContents& c) { EXPECT_FALSE(c.isSidebarHidden()); }},
        {"a split hides the sidebar before announcing the split",
         [](PDFContents& c) { c.setIsSidebarHidden(false); },
         [](PDFContents& c) { c.setSplitMode(PDFSplitViewMode::horizontal); },
         {PDFContents_SidebarVisibilityDidChange, PDFContents_SplitModeDidChange},
         [](PDFContents& c) {
             // The setup has opened the sidebar, so the split has something to hide. Its post
             // comes before that of the split.
             EXPECT_TRUE(c.isSidebarHidden());
             EXPECT_EQ(c.splitMode(), PDFSplitViewMode::horizontal);
         }},
        {"leaving the split does not bring the sidebar back",
         [](PDFContents& c) { c.setSplitMode(PDFSplitViewMode::vertical); },
         [](PDFContents& c) { c.setSplitMode(PDFSplitViewMode::none); },
         {PDFContents_SplitModeDidChange},
         [](PDFContents& c) { EXPECT_TRUE(c.isSidebarHidden()); }},
        {"choosing a sidebar tab shows the sidebar",
         nothing,
         [](PDFContents& c) { c.setSidebarMode(PDFSidebarMode::bookmarks); },
         {PDFContents_SidebarVisibilityDidChange, PDFContents_SidebarModeDidChange},
         [](PDFContents& c) {
             // A new tab has its sidebar hidden, so choosing a tab first shows it and then changes
             // the mode, with one post for each.
             EXPECT_FALSE(c.isSidebarHidden());
             EXPECT_EQ(c.sidebarMode(), PDFSidebarMode::bookmarks);
         }},
        {"pages editing",
         nothing,
         [](PDFContents& c) { c.setIsPagesEditingMode(true); },
         {PDFContents_PagesEditingModeDidChange},
         [](PDFContents& c) { EXPECT_TRUE(c.isPagesEditingMode()); }},
        {"a query is trimmed",
         nothing,
         [](PDFContents& c) { c.setQueryString(QStringLiteral(" \tneedle \n")); },
         {PDFContents_QueryStringDidChange},
         [](PDFContents& c) { EXPECT_EQ(c.queryString(), QStringLiteral("needle")); }},
        {"a query of white space is none",
         [](PDFContents& c) { c.setQueryString(QStringLiteral("x")); },
         [](PDFContents& c) { c.setQueryString(QStringLiteral("  \t\r\n ")); },
         {PDFContents_QueryStringDidChange},
         [](PDFContents& c) { EXPECT_TRUE(c.queryString().isNull()); }},
        {"the same tool twice posts twice",
         tool(PDFToolModeHand),
         tool(PDFToolModeHand),
         {PDFContents_ToolModeDidChange},
         [](PDFContents& c) { EXPECT_EQ(c.toolMode(), PDFToolModeHand); }},
        {"the same sidebar visibility twice posts twice",
         [](PDFContents& c) { c.setIsSidebarHidden(true); },
         [](PDFContents& c) { c.setIsSidebarHidden(true); },
         {PDFContents_SidebarVisibilityDidChange},
         [](PDFContents& c) { EXPECT_TRUE(c.isSidebarHidden()); }},
        {"the same split mode twice posts twice",
         [](PDFContents& c) { c.setSplitMode(PDFSplitViewMode::none); },
         [](PDFContents& c) { c.setSplitMode(PDFSplitViewMode::none); },
         {PDFContents_SplitModeDidChange},
         [](PDFContents& c) { EXPECT_EQ(c.splitMode(), PDFSplitViewMode::none); }},
    };

    for (const SetterCase& setterCase : cases) {
        SCOPED_TRACE(setterCase.what);
        // Every row gets a tab of its own, so no row depends on the state another has left.
        auto contents = makeTab();
        setterCase.before(*contents);
        // Opened between before() and act(), which keeps the posts of the setup out of the
        // comparison.
        NotificationLog log(kAllNames);
        setterCase.act(*contents);
        EXPECT_EQ(postsOf(log, contents.get()), setterCase.posts);
        setterCase.check(*contents);
    }
}

TEST_F(PDFContentsStateTest, RawValuesOutsideTheEnumerationsGiveNoMode)
{
    // The mode none is a real value with raw number 0 and is not the same as the empty result that
    // 3 and -1 give. The split modes end at 2, the sidebar modes at 3, so the first number past
    // each end is tried.
    EXPECT_EQ(PDFSplitViewModeFromRaw(0), PDFSplitViewMode::none);
    EXPECT_EQ(PDFSplitViewModeFromRaw(2), PDFSplitViewMode::vertical);
    EXPECT_FALSE(PDFSplitViewModeFromRaw(3));
    EXPECT_FALSE(PDFSplitViewModeFromRaw(-1));
    EXPECT_EQ(PDFSidebarModeFromRaw(3), PDFSidebarMode::bookmarks);
    EXPECT_FALSE(PDFSidebarModeFromRaw(4));
    EXPECT_FALSE(PDFSidebarModeFromRaw(-1));
}

TEST_F(PDFContentsStateTest, AnyToolDropsTheTextSelectionAndAMarkupToolMarksItUp)
{
    auto contents = makeTab();
    ZVPDFView* view = contents->primaryPDFView();
    ASSERT_TRUE(view->document());

    selectText(view);
    NotificationLog log(kAllNames);
    // The circle is no markup tool: the selection is dropped, and the rest goes as without one,
    // with the bar pinned and the tool kept.
    contents->setToolMode(PDFToolModeCircle);
    EXPECT_FALSE(view->currentSelection().has_value());
    EXPECT_EQ(postsOf(log, contents.get()),
              QStringList({PDFContents_SecondaryTBVisibilityDidChange, PDFContents_ToolModeDidChange}));
    expectFlags(*contents, {true, false, true, PDFToolModeCircle});

    // Back to the select tool before the text is selected, since a change of tool would drop the
    // new selection again.
    contents->setToolMode(PDFToolModeSelect);
    selectText(view);
    const auto page = view->document()->pageAtIndex(0);
    const size_t before = page->annotations().size();
    // The same log goes on being used, so the posts of the circle and of the return to select are
    // thrown away first.
    log.entries.clear();
    // With text selected, a markup tool is a single action and not a mode: one annotation is
    // added, the selection goes, and the tool stays on select without a post. The bars are not
    // announced either.
    contents->setToolMode(PDFToolModeHighlight);
    EXPECT_EQ(page->annotations().size(), before + 1);
    EXPECT_FALSE(view->currentSelection().has_value());
    EXPECT_EQ(contents->toolMode(), PDFToolModeSelect);
    EXPECT_TRUE(postsOf(log, contents.get()).isEmpty());
    // The edit counts as a change of the document, so the title gets its star as with any other
    // edit.
    EXPECT_GT(view->zvDocument()->numberOfChanges(), 0);
    EXPECT_EQ(contents->title(), QStringLiteral("* a"));

    // It is the view's own edit, so it can be undone.
    drainEvents();
    ASSERT_TRUE(view->undoManager());
    view->undoManager()->undo();
    // Undo takes the highlight away again, which brings the page back to the number of annotations
    // it had before.
    EXPECT_EQ(page->annotations().size(), before);
}

TEST_F(PDFContentsStateTest, EscapeDeselectsResetsTheToolAndHidesTheAnnotationBar)
{
    auto contents = makeTab();
    ZVPDFView* view = contents->primaryPDFView();
    // The ink tool pins and shows the annotation bar, so Escape has both a tool to reset and a bar
    // to hide.
    contents->setToolMode(PDFToolModeInk);
    const auto square = addSquare(view);
    view->setSelectedAnn(square);
    ASSERT_EQ(view->selectedAnn(), square);

    NotificationLog log(kAllNames);
    // Called the way the view would call it; the last test of the file goes through a real key
    // press.
    contents->PDFViewESCKeyDown(view);
    // The same two posts in the same order as for unpinning the annotation bar.
    EXPECT_EQ(postsOf(log, contents.get()),
              QStringList({PDFContents_ToolModeDidChange, PDFContents_SecondaryTBVisibilityDidChange}));
    expectFlags(*contents, {false, true, true, PDFToolModeSelect});
    EXPECT_FALSE(view->selectedAnn());
}

TEST_F(PDFContentsStateTest, TheViewThatTakesFocusBecomesTheSelectedOne)
{
    auto contents = makeTab();
    contents->loadSecondaryDocument(pdfURL("b.pdf"));
    ZVPDFView* primary = contents->primaryPDFView();
    ZVPDFView* secondary = contents->secondaryPDFView();
    const auto square = addSquare(primary);
    // An annotation selected in the primary view makes it visible whether a change of focus takes
    // the selection away.
    primary->setSelectedAnn(square);

    NotificationLog log(kAllNames);
    // The primary view is the selected one already, so nothing is posted and its annotation stays
    // selected.
    contents->PDFViewDidBecomeFirstResponder(primary);
    EXPECT_TRUE(postsOf(log, contents.get()).isEmpty());
    EXPECT_EQ(primary->selectedAnn(), square);

    // Now the selected view does change: one post, and the view that lost the focus gives up its
    // selected annotation.
    contents->PDFViewDidBecomeFirstResponder(secondary);
    EXPECT_EQ(postsOf(log, contents.get()), QStringList({PDFContents_SelectedPDFViewDidChange}));
    EXPECT_EQ(contents->selectedPDFView(), secondary);
    EXPECT_FALSE(primary->selectedAnn());
}

TEST_F(PDFContentsStateTest, AddingAnOutlineItemShowsTheTableOfContentsFirst)
{
    auto contents = makeTab();
    NotificationLog log(kAllNames);
    contents->PDFViewPerformAddOutline(contents->primaryPDFView());
    // The tab starts with a hidden sidebar on thumbnails, so both have to change. The request for
    // the new item comes last, when the table of contents that is to receive it is already
    // showing.
    EXPECT_EQ(postsOf(log, contents.get()), QStringList({PDFContents_SidebarVisibilityDidChange,
                                                         PDFContents_SidebarModeDidChange, PDFContents_AddOutline}));
    EXPECT_EQ(contents->sidebarMode(), PDFSidebarMode::toc);
    EXPECT_FALSE(contents->isSidebarHidden());
}

TEST_F(PDFContentsStateTest, SwappingMovesTheViewsWithTheirSearchersAndTheTabFollowsThePrimaryDocument)
{
    auto contents = makeTab(QStringLiteral("a.pdf"));
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    contents->loadSecondaryDocument(pdfURL("b.pdf"));
    ZVPDFView* formerPrimary = contents->primaryPDFView();
    ZVPDFView* formerSecondary = contents->secondaryPDFView();
    // The panes are the fixed places and the views move between them, so the panes are noted
    // before the swap to tell one from the other afterwards.
    QWidget* primaryPane = formerPrimary->parentWidget();
    QWidget* secondaryPane = formerSecondary->parentWidget();
    ASSERT_NE(primaryPane, secondaryPane);

    NotificationLog log(kAllNames);
    contents->swapPDFViews();
    // The swap is announced with one post. There is none for the selected view, because the
    // selection stays with the same view object.
    EXPECT_EQ(postsOf(log, contents.get()), QStringList({PDFContents_PDFViewsDidSwap}));
    EXPECT_EQ(contents->primaryPDFView(), formerSecondary);
    EXPECT_EQ(contents->secondaryPDFView(), formerPrimary);
    EXPECT_EQ(formerSecondary->parentWidget(), primaryPane);
    EXPECT_EQ(formerPrimary->parentWidget(), secondaryPane);
    // The selected view is still the former primary one, which now stands in the secondary pane.
    EXPECT_EQ(contents->selectedPDFView(), formerPrimary);
    // The searchers have moved with their views, so the primary searcher still searches the
    // document in the primary pane.
    EXPECT_EQ(contents->primarySearcher()->pdfView(), contents->primaryPDFView());
    EXPECT_EQ(contents->secondarySearcher()->pdfView(), contents->secondaryPDFView());
    // URL and title belong to whatever document is primary, so they change from a to b although no
    // file was loaded.
    EXPECT_EQ(contents->paneURL(PDFContents::Pane::primary), pdfURL("b.pdf"));
    EXPECT_TRUE(tabURLMatches(contents->url(), pdfURL("b.pdf")));
    EXPECT_EQ(contents->title(), QStringLiteral("b"));

    // A document loaded later into the new primary view is followed too.
    contents->primaryPDFView()->loadDocument(pdfURL("c.pdf"));
    EXPECT_TRUE(tabURLMatches(contents->url(), pdfURL("c.pdf")));
    EXPECT_EQ(contents->title(), QStringLiteral("c"));
}

TEST_F(PDFContentsStateTest, DividersShowOnlyWhereTheirPanesAre)
{
    auto contents = makeTab();
    // Without a query and without a split there is nothing on the other side of these three
    // dividers. The sidebar's divider stays, although the sidebar itself is hidden in a new tab.
    EXPECT_TRUE(contents->shouldHideDivider(contents->searchSplitView()));
    EXPECT_TRUE(contents->shouldHideDivider(contents->horiPDFSplitView()));
    EXPECT_TRUE(contents->shouldHideDivider(contents->vertPDFSplitView()));
    EXPECT_FALSE(contents->shouldHideDivider(contents->sidebarSplitView()));
    // Handle 1 is the one between the first and the second pane. QSplitter also has a handle 0,
    // but that one is always hidden.
    EXPECT_FALSE(contents->searchSplitView()->handle(1)->isEnabled());

    contents->setQueryString(QStringLiteral("needle"));
    EXPECT_FALSE(contents->shouldHideDivider(contents->searchSplitView()));
    EXPECT_TRUE(contents->searchSplitView()->handle(1)->isEnabled());

    // The two directions have split views of their own, and only the divider of the direction in
    // use may show; changing the direction has to swap them.
    contents->setSplitMode(PDFSplitViewMode::vertical);
    EXPECT_TRUE(contents->shouldHideDivider(contents->horiPDFSplitView()));
    EXPECT_FALSE(contents->shouldHideDivider(contents->vertPDFSplitView()));
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    EXPECT_FALSE(contents->shouldHideDivider(contents->horiPDFSplitView()));
    EXPECT_TRUE(contents->shouldHideDivider(contents->vertPDFSplitView()));
}

TEST_F(PDFContentsStateTest, TheTabsQueryIsSearchedInItsDocument)
{
    auto contents = makeTab();
    contents->setQueryString(QStringLiteral("  needle "));
    PDFViewSearcher* searcher = contents->primarySearcher();
    // Both conditions are needed: a searcher that has not begun yet is not searching either, so
    // the matches have to be there as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !searcher->isSearching() && searcher->matchedItems(); }, 10000));
    // Counting "NEEDLE" along with "needle" shows that the search does not distinguish case.
    EXPECT_GE(searcher->realMatchedCount(), 2); // "needle" and "NEEDLE" on the first page

    contents->setQueryString(QString());
    // Checked without waiting: clearing the query has to drop the matches at once.
    EXPECT_FALSE(searcher->matchedItems());
}

TEST_F(PDFContentsStateTest, TheViewShowsWhatTheStateSays)
{
    auto contents = makeTab();
    // isVisible() is true only when the parents are shown too, so without this every check for a
    // visible pane would fail.
    contents->view()->show();
    QWidget* secondaryPane = contents->secondaryPDFView()->parentWidget();
    QWidget* sidebar = contents->view()->findChild<QWidget*>(QStringLiteral("sidebar"));
    QWidget* results = contents->view()->findChild<QWidget*>(QStringLiteral("searchResults"));
    ASSERT_TRUE(secondaryPane && sidebar && results);

    // The steps run one after another on the same tab, so each row describes the state after all
    // rows up to it. The sidebar opened in the fourth step, for example, is still expected in the
    // fifth and sixth. Inserting a step can therefore change the rows after it.
    struct Step {
        const char* what;
        std::function<void(PDFContents&)> act;
        bool secondaryShown;
        // A pointer to the getter of the split view that should hold the secondary pane. It is
        // looked at only when secondaryShown is true; in the other rows its value does not matter.
        ZVSplitView* (PDFContents::*secondaryIn)() const;
        bool sidebarShown;
        bool resultsShown;
        bool pdfAreaShown;
    };
    const Step steps[] = {
        {"a new tab", [](PDFContents&) {}, false, &PDFContents::horiPDFSplitView, false, false, true},
        {"side by side", [](PDFContents& c) { c.setSplitMode(PDFSplitViewMode::horizontal); }, true,
         &PDFContents::horiPDFSplitView, false, false, true},
        {"one above the other", [](PDFContents& c) { c.setSplitMode(PDFSplitViewMode::vertical); }, true,
         &PDFContents::vertPDFSplitView, false, false, true},
        {"a sidebar tab", [](PDFContents& c) { c.setSidebarMode(PDFSidebarMode::annotations); }, true,
         &PDFContents::vertPDFSplitView, true, false, true},
        {"no split", [](PDFContents& c) { c.setSplitMode(PDFSplitViewMode::none); }, false,
         &PDFContents::horiPDFSplitView, true, false, true},
        {"a query", [](PDFContents& c) { c.setQueryString(QStringLiteral("needle")); }, false,
         &PDFContents::horiPDFSplitView, true, true, true},
        {"a flag written directly, then announced",
         [](PDFContents& c) {
             // Writes the flag alone, and the post on the next line announces it. This shows that
             // the view reads the state when the notification arrives, and does not depend on the
             // setter having been called.
             c.storeIsSidebarHidden(true);
             VQNotificationCenter::post(PDFContents_SidebarVisibilityDidChange, &c);
         },
         false, &PDFContents::horiPDFSplitView, false, true, true},
        // The pages editor takes the place of the whole main view, search results included.
        {"pages editing", [](PDFContents& c) { c.setIsPagesEditingMode(true); }, false, &PDFContents::horiPDFSplitView,
         false, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*contents);
        EXPECT_EQ(secondaryPane->isVisible(), step.secondaryShown);
        // A pane that comes back gets room of its own, not a squeezed strip.
        if (step.secondaryShown) {
            // The smaller of width and height is compared, so the same check covers panes side by
            // side and panes one above the other.
            EXPECT_GT(qMin(secondaryPane->width(), secondaryPane->height()), 150);
            EXPECT_GT(qMin(contents->primaryPDFView()->width(), contents->primaryPDFView()->height()), 150);
        }
        if (step.resultsShown) {
            EXPECT_GT(results->width(), 100);
        }
        // The pane holding the secondary view while shown is the one in the split view of the
        // direction; hidden, it may stay in either.
        QWidget* container = secondaryPane->parentWidget()->parentWidget();
        if (step.secondaryShown) {
            EXPECT_EQ(container->parentWidget(), ((*contents).*step.secondaryIn)());
        }
        EXPECT_EQ(sidebar->isVisible(), step.sidebarShown);
        EXPECT_EQ(results->isVisible(), step.resultsShown);
        EXPECT_EQ(contents->pdfAreaView()->isVisible(), step.pdfAreaShown);
    }
}

TEST_F(PDFContentsStateTest, TheViewsReportFocusAndEscapeToTheTab)
{
    auto contents = makeTab();
    contents->loadSecondaryDocument(pdfURL("b.pdf"));
    // The split puts the secondary view on screen; a widget that is not visible cannot take the
    // focus.
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    QWidget* window = contents->view();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Focus events arrive only in an active window, so the test stops here if the window does not
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    contents->secondaryPDFView()->setFocus(Qt::MouseFocusReason);
    // The tab hears of the focus from the view, with no direct call to the handler as in the
    // earlier test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents->selectedPDFView() == contents->secondaryPDFView(); }, 2000));

    contents->setToolMode(PDFToolModeSquare);
    // Opened after the square tool was chosen, whose two posts would otherwise come first in the
    // log.
    NotificationLog log(kAllNames);
    // The key goes to the secondary view, and the tab resets as it does when the handler is called
    // directly. The tool and the bars belong to the tab, so either view can reset them.
    QTest::keyClick(contents->secondaryPDFView(), Qt::Key_Escape);
    EXPECT_EQ(postsOf(log, contents.get()),
              QStringList({PDFContents_ToolModeDidChange, PDFContents_SecondaryTBVisibilityDidChange}));
    expectFlags(*contents, {false, true, true, PDFToolModeSelect});
}
