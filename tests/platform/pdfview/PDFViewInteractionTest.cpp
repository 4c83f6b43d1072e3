// Text selection with the pointer, links, cursors and what lies under a point.

#include "ViewFixture.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>

namespace pdfviewtest {
namespace {

// Sends synthetic mouse events to the viewport and checks the selection, links, cursor and
// scrolling that follow. SetUp shows a four-page document whose first page holds two lines of
// text, a web link and a link to page index 2; tests that need other links or a plain view bring
// their own. Targets are given in page space, where y grows upwards, and at() turns them into view
// points. Clicks that must count as separate are spaced by more than the double-click interval,
// while those that form a series follow at once.
class PDFViewInteraction : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        Page first;
        first.text.push_back({QPointF(72, 700), QStringLiteral("Hello world again")});
        first.text.push_back({QPointF(72, 600), QStringLiteral("Second line here")});
        first.links.push_back({QRectF(72, 400, 200, 40), QStringLiteral("https://example.org/docs"), -1, 0});
        first.links.push_back({QRectF(72, 300, 200, 40), QString(), 2, 500});
        // Pages after the link's target leave room to scroll it to the top.
        first.text.push_back({QPointF(80, 410), QStringLiteral("web link")});
        std::vector<Page> pages{first, Page(), Page(), Page()};
        show(pages);
    }

    // A view point for a page-space point of page 0 (the text sits at y 700..717).
    QPoint at(double x, double y) const
    {
        // The conversion uses the scroll position and scale of the moment, so a result kept from
        // before a scroll or zoom points elsewhere afterwards.
        return view->convertPointFromPage(QPointF(x, y), document->pageAtIndex(0).get()).toPoint();
    }

    // No selection reads as an empty string, so a failed selection shows up as a mismatch instead
    // of a null dereference.
    QString selected() const { return view->currentSelection() ? view->currentSelection()->string() : QString(); }
};

TEST_F(PDFViewInteraction, DraggingSelectsTextAndAnnounces)
{
    NotificationCounter changes(PDFViewSelectionChangedNotification, view.get());
    // The text starts at x 72, so pressing at 70 puts the anchor before the "H" and the selection
    // takes in the first letter.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at(70, 708));
    QTest::mouseMove(viewport(), at(130, 708));
    QTest::mouseMove(viewport(), at(180, 708));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(180, 708));
    EXPECT_TRUE(selected().startsWith("Hello wor")) << selected().toStdString();
    EXPECT_FALSE(selected().contains("again"));
    // A drag may announce once per move, so the count has a lower bound here. Taking it also
    // resets the counter for the exact checks below.
    EXPECT_GE(changes.take(), 1);

    // Shift-click extends from where the drag started.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ShiftModifier, at(200, 605));
    EXPECT_TRUE(selected().startsWith("Hello world again")) << selected().toStdString();
    EXPECT_TRUE(selected().contains("Second")) << selected().toStdString();

    EXPECT_TRUE(view->copy());
    EXPECT_EQ(QApplication::clipboard()->text(), selected());

    view->clearSelection();
    EXPECT_FALSE(view->currentSelection());
    // One change from the shift-click and one from clearSelection(); copying in between must add
    // none.
    EXPECT_EQ(changes.take(), 2);
    view->clearSelection();
    EXPECT_EQ(changes.take(), 0) << "clearing nothing announces nothing";
    EXPECT_FALSE(view->copy());
}

TEST_F(PDFViewInteraction, DoubleAndTripleClicksSelectWordsAndLines)
{
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, at(140, 708));
    EXPECT_EQ(selected().trimmed(), "world");
    // Sent without a pause and at the same point, so it counts as the third click of the series
    // and widens the word to its line.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(140, 708));
    EXPECT_EQ(selected().trimmed(), "Hello world again");
    // Lets the click series lapse, so that the next press is a single click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(300, 500));
    EXPECT_FALSE(view->currentSelection()) << "a single click away from text clears";
}

TEST_F(PDFViewInteraction, SelectAllCoversTheDocument)
{
    view->selectAll();
    EXPECT_TRUE(selected().contains("Hello world again"));
    EXPECT_TRUE(selected().contains("Second line here"));
    view->setCurrentSelection(PDFSelection());
    EXPECT_FALSE(view->currentSelection()) << "an empty selection clears";
}

TEST_F(PDFViewInteraction, LinksGoToTheDelegateOrToTheirPage)
{
    struct Delegate : PDFViewDelegate {
        QList<QUrl> urls;
        bool PDFViewWillClickOnLink(PDFView*, const QUrl& url) override
        {
            urls << url;
            return true;
        }
    } delegate;
    // The view is given a pointer to a local object, so the test detaches it at the end, before
    // the delegate goes out of scope.
    view->setDelegate(&delegate);

    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(150, 420));
    EXPECT_EQ(delegate.urls, QList<QUrl>{QUrl("https://example.org/docs")});
    // A web link is handed to the delegate and leaves the view where it was.
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(0));

    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(150, 320));
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(2));
    // The link's target is y 500 on page index 2, which must land on the view's top edge. The
    // tolerance allows for scrolling by whole pixels.
    EXPECT_NEAR(view->convertPointToPage(QPointF(viewport()->width() / 2.0, 0), document->pageAtIndex(2).get()).y(),
                500, 1.0);
    EXPECT_TRUE(view->canGoBack());
    view->goBack();
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(0));
    view->setDelegate(nullptr);
}

TEST_F(PDFViewInteraction, WithoutADelegateOnlyWebAndMailLinksLeaveTheProgram)
{
    // The catcher takes over all three schemes, so a wrongly opened file or javascript link would
    // be recorded here and fail the comparison instead of reaching the desktop.
    UrlCatcher catcher;
    for (const char* scheme : {"https", "file", "javascript"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    Page page;
    page.links.push_back({QRectF(72, 700, 200, 40), QStringLiteral("https://example.org/"), -1, 0});
    page.links.push_back({QRectF(72, 600, 200, 40), QStringLiteral("file:///etc/passwd"), -1, 0});
    page.links.push_back({QRectF(72, 500, 200, 40), QStringLiteral("javascript:alert(1)"), -1, 0});
    // Replaces the document from SetUp; at() then converts through the first page of this one.
    show({page});
    for (double y : {720.0, 620.0, 520.0}) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(150, y));
    }
    // Handlers are registered for the whole process and must go before the catcher does.
    for (const char* scheme : {"https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(scheme);
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("https://example.org/")});
}

TEST_F(PDFViewInteraction, TheDefaultContextMenuOffersCopyForASelection)
{
    struct MenuView : PDFView {
        QMenu* menu() { return menuForEvent(nullptr); }
    } menuView;
    menuView.setDocument(document);
    auto copyEnabled = [&] {
        // The menu is built afresh on each call and owned here, so the second check sees the state
        // after selectAll(). An empty menu gives a null first action and reads as disabled.
        std::unique_ptr<QMenu> menu(menuView.menu());
        return menu->actions().value(0) && menu->actions().value(0)->isEnabled();
    };
    EXPECT_FALSE(copyEnabled());
    menuView.selectAll();
    EXPECT_TRUE(copyEnabled());
}

TEST_F(PDFViewInteraction, AreasOfInterestAndCursors)
{
    const auto area = [&](QPoint p) { return view->areaOfInterestForPoint(p); };
    EXPECT_EQ(area(at(140, 708)), kPDFPageArea | kPDFTextArea);
    EXPECT_EQ(area(at(300, 500)), kPDFPageArea);
    // Tests the link bit alone, because the link also has text on it and other bits may be set.
    EXPECT_TRUE(area(at(150, 420)) & kPDFLinkArea);
    EXPECT_EQ(area(QPoint(2, 300)), kPDFNoArea) << "beside the page";

    QTest::mouseMove(viewport(), at(140, 708));
    EXPECT_EQ(viewport()->cursor().shape(), Qt::IBeamCursor);
    // This link leads to a page and has no URL, yet it gets the same hand.
    QTest::mouseMove(viewport(), at(250, 320));
    EXPECT_EQ(viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(viewport(), at(300, 500));
    EXPECT_EQ(viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PDFViewInteraction, DraggingPastTheEdgeScrolls)
{
    QTest::mousePress(viewport(), Qt::LeftButton, {}, at(70, 708));
    QTest::mouseMove(viewport(), QPoint(200, viewport()->height() + 40));
    // The move itself scrolls at once; the wait below then sends no further mouse events, so later
    // movement must come from the view.
    const double afterMove = view->scrollOffset().y();
    EXPECT_GT(afterMove, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->scrollOffset().y() > afterMove; }, 10000))
        << "resting outside the view keeps scrolling";
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(200, viewport()->height() + 40));
    const double afterRelease = view->scrollOffset().y();
    QTest::qWait(150);
    EXPECT_EQ(view->scrollOffset().y(), afterRelease) << "and stops with the release";
    // The anchor has to stay with the text, not with the view point pressed, or scrolling would
    // lose the start of the line.
    EXPECT_TRUE(selected().startsWith("Hello")) << selected().toStdString();
}

} // namespace
} // namespace pdfviewtest
