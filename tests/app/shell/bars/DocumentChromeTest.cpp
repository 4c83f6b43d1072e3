// A document tab's chrome driven in a real document window: the annotation bar's tools make
// annotations on the page, the bar follows the selected annotation, the main toolbar's toggles,
// search and Find, the split panes with their info bars, the pages editor's switch and the
// share menu.

#include "../ShellTestSupport.h"

#include "PrivateBus.h"
#include "StandInPortal.h"
#include "TestSupport.h"
#include "VQNotificationCenter.h"
#include "controls/ZVButton.h"
#include "controls/ZVControlsNotifications.h"
#include "controls/ZVSearchField.h"
#include "controls/ZVSharingService.h"
#include "controls/ZVSplitView.h"
#include "desktop/SharingServicePicker.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFAnnotationStamp.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/PDFViewSearcher.h"
#include "pageseditor/PDFPagesEditor.h"
#include "pageseditor/PDFPagesEditorToolbar.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/ZVToolbarController.h"
#include "shell/bars/PDFAnnBar.h"
#include "shell/bars/PDFContentsConainer.h"
#include "shell/bars/PDFMainToolbar.h"
#include "shell/bars/PDFSecondaryToolbar.h"
#include "shell/bars/PDFViewContainer.h"
#include "shell/bars/PDFViewInfoBar.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVTheme.h"
#include "theme/ZVThemeProvider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QTest>

#include <functional>
#include <string>
#include <utility>

using namespace shelltest;

namespace {

// Opens a.pdf in a real window for each test and works it through its widgets. The helpers that
// send mouse events drain the event loop afterwards, so effects left for a later turn have arrived
// when a test checks them.
class DocumentChromeTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        window = newWindow();
        window->window()->resize(1300, 950);
        contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the tab
        // and its document without checking them again.
        ASSERT_TRUE(contents);
        // The tests click on widgets and grab their pixels, which needs a window that is really
        // shown and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        drainEvents();
        ASSERT_TRUE(contents->primaryPDFView()->document());
    }

    PDFMainToolbar* toolbar() const { return contents->contentsContainer()->mainToolbar(); }
    PDFAnnBar* annBar() const { return contents->secondaryToolbar()->annController(); }
    // Looks a button up by its object name. An unknown name gives null, which click() reports as a
    // failure.
    ZVButton* toolButton(const char* name) const
    {
        return annBar()->view()->findChild<ZVButton*>(QString::fromLatin1(name));
    }
    // A failed assertion returns from this helper alone; the calling test goes on. The visibility
    // check catches a button whose bar is still hidden, where a click would tell nothing.
    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isVisible()) << qPrintable(button->objectName());
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
    }
    // Presses at the first page point of the first page, drags through the others and
    // releases at the last, as the pointer would.
    void gesture(const std::vector<QPointF>& pagePoints)
    {
        ZVPDFView* view = contents->primaryPDFView();
        const auto page = view->document()->pageAtIndex(0);
        QWidget* viewport = view->viewport();
        // Converted anew for each event, so a point still lands on the same spot of the page if
        // the view scrolls or is laid out again in mid-gesture.
        auto at = [&](QPointF p) { return view->convertPointFromPage(p, page.get()); };
        // Delivers the event straight to the viewport and returns when it has been handled, with a
        // global position that matches the local one.
        auto send = [&](QEvent::Type type, QPointF v, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, v, viewport->mapToGlobal(v), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        // Follows Qt's convention for mouse events: the press has the left button in both
        // arguments, a move names no button but has the left one held, and the release names it
        // with none held.
        send(QEvent::MouseButtonPress, at(pagePoints.front()), Qt::LeftButton, Qt::LeftButton);
        // With one point there are no moves and the gesture is a plain click. An empty list is not
        // allowed, since the first and last points are read without a check.
        for (size_t i = 1; i < pagePoints.size(); ++i)
            send(QEvent::MouseMove, at(pagePoints[i]), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at(pagePoints.back()), Qt::LeftButton, Qt::NoButton);
        drainEvents();
    }
    // How the tests tell whether the bar is there: the strip stays in place and has height 0 while
    // no bar is shown.
    int stripHeight() const { return contents->secondaryToolbar()->height(); }

    PDFWindowController* window = nullptr;
    PDFContents* contents = nullptr;
};

TEST_F(DocumentChromeTest, EveryButtonNamesItsCommand)
{
    // Opens the annotation bar first, so that its buttons are there to be searched along with the
    // main toolbar's.
    click(toolbar()->annBarButton());
    QStringList names;
    for (QWidget* bar : {toolbar()->view(), annBar()->view()}) {
        for (QAbstractButton* button : bar->findChildren<ZVButton*>()) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << qPrintable(button->objectName());
            EXPECT_FALSE(button->toolTip().isEmpty()) << qPrintable(button->objectName());
            names.append(button->accessibleName());
        }
    }
    // Looks for the names in both bars together, so a command may move from one bar to the other
    // without failing here.
    for (const char* command : {"Sidebar", "Annotate", "Edit Pages", "Layout",    "Zoom",      "Share",  "Print",
                                "Theme",   "Select",   "Highlight",  "Underline", "Strikeout", "Text",   "Note",
                                "Circle",  "Square",   "Line",       "Ink",       "Font",      "Colour", "Line Style"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(command))) << command;
    EXPECT_EQ(toolbar()->searchField()->accessibleName(), "Search");
    // The main toolbar is what the window's toolbar area shows for the tab.
    EXPECT_EQ(window->toolbarController()->currentToolbar(), contents->contentsContainer()->toolbarContainer());
    EXPECT_TRUE(toolbar()->view()->isVisible());
}

TEST_F(DocumentChromeTest, EachToolHasOneNameInTheToolsMenuAndTheBar)
{
    // The bar's buttons and the Tools menu's items choose the same tools: a user (or a screen
    // reader) who knows one finds the other under the same name.
    click(toolbar()->annBarButton());
    // The menu is found by its title with the ampersand removed, which in Qt marks the keyboard
    // mnemonic and is not shown.
    QMenu* tools = nullptr;
    for (QAction* menu : window->window()->menuBar()->actions())
        if (menu->menu() && menu->text().remove(QLatin1Char('&')) == QLatin1String("Tools"))
            tools = menu->menu();
    ASSERT_TRUE(tools);
    int matched = 0;
    for (QAction* item : tools->actions()) {
        if (item->isSeparator())
            continue;
        // The tag property ties the two sides together: a menu item and a bar button with the same
        // tag stand for the same tool.
        const int mode = item->property("tag").toInt();
        const QString name = item->text().remove(QLatin1Char('&'));
        ZVButton* button = nullptr;
        // Buttons without a tag have to be left out explicitly. A missing property converts to 0
        // and would otherwise pass for the tool whose mode is 0.
        for (ZVButton* candidate : annBar()->view()->findChildren<ZVButton*>())
            if (candidate->property("tag").isValid() && candidate->property("tag").toInt() == mode)
                button = candidate;
        ASSERT_TRUE(button) << qPrintable(name);
        EXPECT_EQ(button->accessibleName(), name);
        // The tooltip is the name, a colon and then more text, so for Ink it has to begin with
        // "Ink:".
        EXPECT_TRUE(button->toolTip().startsWith(name + QLatin1Char(':'))) << qPrintable(button->toolTip());
        ++matched;
    }
    // Guards against a loop that passes because the menu was empty or held only separators.
    EXPECT_EQ(matched, 10);
}

TEST_F(DocumentChromeTest, EachToolButtonSetsTheToolAndADragOnThePageMakesThatAnnotation)
{
    // A new tab shows no annotation bar until asked for.
    EXPECT_EQ(stripHeight(), 0);
    click(toolbar()->annBarButton());
    EXPECT_TRUE(contents->isAnnBarPinned());
    EXPECT_TRUE(toolbar()->annBarButton()->isChecked());
    EXPECT_EQ(stripHeight(), PDFSecondaryToolbar::kHeight);
    EXPECT_TRUE(toolButton("selectBtn")->isChecked());

    struct Case {
        const char* button;
        PDFToolMode mode;
        const char* type;
        std::vector<QPointF> drag; // first page, page space
    };
    // The three text tools drag along one line, at y 654 from x 74 to 200. The others draw across
    // the page; in page space y grows upwards, so going from 300, 300 to 360, 250 runs down and to
    // the right.
    const Case cases[] = {
        {"highlightBtn", PDFToolModeHighlight, "Highlight", {{74, 654}, {120, 654}, {200, 654}}},
        {"underlineBtn", PDFToolModeUnderline, "Underline", {{74, 654}, {120, 654}, {200, 654}}},
        {"strikeOutBtn", PDFToolModeStrikeOut, "StrikeOut", {{74, 654}, {120, 654}, {200, 654}}},
        {"freeTextBtn", PDFToolModeFreeText, "FreeText", {{300, 300}, {330, 280}, {360, 250}}},
        {"textBtn", PDFToolModeText, "Text", {{300, 500}, {310, 505}}},
        {"circleBtn", PDFToolModeCircle, "Circle", {{300, 300}, {330, 280}, {360, 250}}},
        {"squareBtn", PDFToolModeSquare, "Square", {{200, 400}, {230, 380}, {260, 350}}},
        {"lineBtn", PDFToolModeLine, "Line", {{100, 200}, {150, 220}, {200, 240}}},
        {"inkBtn", PDFToolModeInk, "Ink", {{310, 405}, {320, 415}, {335, 420}, {350, 430}}},
    };
    const auto page = contents->primaryPDFView()->document()->pageAtIndex(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ZVButton* button = toolButton(c.button);
        click(button);
        EXPECT_EQ(contents->toolMode(), c.mode);
        EXPECT_TRUE(button->isChecked());
        // Counts the checked buttons, because testing the clicked one alone would miss an earlier
        // tool that stayed lit.
        int lit = 0;
        for (ZVButton* b : annBar()->annButtons())
            lit += b->isChecked() ? 1 : 0;
        EXPECT_EQ(lit, 1);
        EXPECT_TRUE(contents->isAnnBarPinned());

        // Compared as a difference, since the annotations of the earlier cases remain on the page.
        const size_t before = page->annotations().size();
        gesture(c.drag);
        ASSERT_EQ(page->annotations().size(), before + 1);
        // A new annotation is appended, so the last one is the one just drawn.
        EXPECT_EQ(page->annotations().back()->type(), QString::fromLatin1(c.type));
        // Whatever the new annotation brought up (an editor, a selection), the next tool starts
        // from a clear page.
        contents->primaryPDFView()->setSelectedAnn(nullptr);
        drainEvents();
    }

    // Clicking the lit tool keeps it; Escape in the view leaves the tools and collapses the bar.
    ZVButton* ink = toolButton("inkBtn");
    // Made after the last case, so that it records nothing but what clicking the lit tool causes,
    // which must be nothing.
    NotificationLog log({PDFContents_SecondaryTBVisibilityDidChange, PDFContents_ToolModeDidChange});
    click(ink);
    EXPECT_TRUE(ink->isChecked());
    EXPECT_EQ(contents->toolMode(), PDFToolModeInk);
    EXPECT_TRUE(log.entries.empty());
    // Calls the tab's handler for Escape directly, so the test does not depend on which widget has
    // the keyboard.
    contents->PDFViewESCKeyDown(contents->primaryPDFView());
    drainEvents();
    // Leaving the tools does three things at once: the select tool returns, the strip collapses
    // and the toolbar's toggle is released.
    EXPECT_EQ(contents->toolMode(), PDFToolModeSelect);
    EXPECT_EQ(stripHeight(), 0);
    EXPECT_FALSE(toolbar()->annBarButton()->isChecked());
}

// Looks at the strip twice for each change, right after the call and after the event loop has run,
// because the views are held still only in between.
TEST_F(DocumentChromeTest, TheStripHoldsTheViewsStillWhileItsHeightChanges)
{
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    drainEvents();
    ZVSplitView* sideBySide = contents->horiPDFSplitView();
    // A divider the user moved off the middle.
    sideBySide->setSizes({sideBySide->width() / 3, sideBySide->width() - sideBySide->width() / 3});
    // Read back and not taken from the request, since the two widths asked for add up to the whole
    // splitter and the divider needs some of it.
    const QList<int> panes = sideBySide->sizes();
    ZVPDFView* views[] = {contents->primaryPDFView(), contents->secondaryPDFView()};
    for (bool pinned : {true, false}) {
        SCOPED_TRACE(pinned);
        // No drain follows on purpose: the checks up to the next drain see the state in the middle
        // of the resize.
        contents->setIsAnnBarPinned(pinned);
        EXPECT_EQ(stripHeight(), pinned ? PDFSecondaryToolbar::kHeight : 0);
        EXPECT_EQ(contents->secondaryToolbar()->shownBar(), pinned ? annBar()->view() : nullptr);
        // Both clip views are frozen while the strip's height changes, so the pages do not move
        // with it.
        for (ZVPDFView* view : views)
            EXPECT_TRUE(view->isClipViewFrozen());
        // The second pane gives way first until the strip's resize is over.
        EXPECT_EQ(sideBySide->holdingPriority(1), PDFSecondaryToolbar::kYieldingHoldingPriority);
        // The panes keep the user's widths during the resize as well as after it; the strip
        // changes the height of the panes, not how they share the width.
        EXPECT_EQ(sideBySide->sizes(), panes);
        // The turn of the event loop that ends the resize: it lets the views go and gives the
        // second pane its default priority back.
        drainEvents();
        for (ZVPDFView* view : views)
            EXPECT_FALSE(view->isClipViewFrozen());
        EXPECT_EQ(sideBySide->holdingPriority(1), ZVSplitView::defaultHoldingPriority);
        EXPECT_EQ(sideBySide->sizes(), panes);
    }
    // Two announcements in a row leave one bar in the strip.
    contents->setIsAnnBarHidden(false);
    contents->setIsAnnBarHidden(false);
    drainEvents();
    // Counts direct children, so a bar added a second time by the repeated call would show up
    // here.
    EXPECT_EQ(contents->secondaryToolbar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(DocumentChromeTest, TheTabsDividersAreDrawnInTheTheme)
{
    // The current theme is shared by the whole program, so it is remembered here and put back at
    // the end for the tests that follow.
    ZVTheme* before = ZVThemeProvider::current();
    contents->setSplitMode(PDFSplitViewMode::horizontal);
    contents->setIsSidebarHidden(false);
    drainEvents();
    QSplitterHandle* between = contents->horiPDFSplitView()->handle(1);
    QSplitterHandle* besideSidebar = contents->sidebarSplitView()->handle(1);
    ASSERT_TRUE(between->isVisible());
    ASSERT_TRUE(besideSidebar->isVisible());
    // Six pixels wide, so the columns sampled below run from 0 to 5.
    EXPECT_EQ(between->width(), 6);
    // Two themes in a row, so that a divider that kept the colours of the first would fail in the
    // second.
    for (ZVTheme* theme : {ZVThemeProvider::red(), ZVThemeProvider::night()}) {
        SCOPED_TRACE(theme->id());
        ZVThemeProvider::setCurrent(theme);
        drainEvents();
        // The pane splitter between the views: hairlines along both sides, its fill, and the
        // 2 × 50 grip at its middle.
        const QImage divider = between->grab().toImage();
        // The grip is 50 high and so reaches 25 rows to either side of the middle. Row middle + 24
        // is still on it and row middle + 26 is past it. Columns 2 and 3 are its two columns, and
        // row 10 is far enough from it to show the plain divider.
        const int middle = divider.height() / 2;
        EXPECT_EQ(divider.pixel(0, 10), theme->borderColor().rgb());
        EXPECT_EQ(divider.pixel(5, 10), theme->borderColor().rgb());
        EXPECT_EQ(divider.pixel(4, 10), theme->paneDividerPrimaryColor().rgb());
        EXPECT_EQ(divider.pixel(2, middle), theme->paneDividerSecondaryColor().rgb());
        EXPECT_EQ(divider.pixel(3, middle + 24), theme->paneDividerSecondaryColor().rgb());
        EXPECT_EQ(divider.pixel(2, middle + 26), theme->paneDividerPrimaryColor().rgb());
        // The sidebar's hairline, where the handle shows it.
        const QImage hairline = besideSidebar->grab().toImage();
        // The handle can be wider than the line it draws, so the sample is taken at the left edge
        // of its contents, inside its margins.
        const QRect drawn = besideSidebar->contentsRect();
        EXPECT_EQ(hairline.pixel(drawn.left(), hairline.height() / 2), theme->borderColor().rgb());
    }
    ZVThemeProvider::setCurrent(before);
}

// The menu bar and the sidebar's title stand over the window's dark parts in the night theme:
// they turn dark and light with it, instead of a light bar and black words on dark grey.
TEST_F(DocumentChromeTest, TheMenuBarAndTheSidebarTitleFollowTheTheme)
{
    ZVTheme* before = ZVThemeProvider::current();
    contents->setIsSidebarHidden(false);
    drainEvents();
    QMenuBar* bar = window->window()->menuBar();
    // Found by its object name, since the window may hold other labels.
    auto* title = window->window()->findChild<QLabel*>(QStringLiteral("sidebarTitle"));
    ASSERT_TRUE(title);
    ZVThemeProvider::setCurrent(ZVThemeProvider::red());
    drainEvents();
    // In the light theme the bar is compared with this sample and not with a theme colour. The
    // light theme is therefore set first, before the dark one can leave a trace.
    const QRgb lightBar = bar->grab().toImage().pixel(bar->width() - 3, bar->height() / 2);

    // Night first and then red, so that the way back from dark to light is tested too.
    for (ZVTheme* theme : {ZVThemeProvider::night(), ZVThemeProvider::red()}) {
        SCOPED_TRACE(theme->id());
        ZVThemeProvider::setCurrent(theme);
        drainEvents();
        // Past the last menu's title: the bar's own background.
        const QRgb shown = bar->grab().toImage().pixel(bar->width() - 3, bar->height() / 2);
        if (theme->isDark())
            EXPECT_EQ(shown, theme->toolbarBackgroundColor().rgb());
        else
            EXPECT_EQ(shown, lightBar);
        // The menus are checked for the same colours as the bar they open from, in both themes, so
        // dark menus under a light bar would fail.
        for (QMenu* menu : bar->findChildren<QMenu*>()) {
            SCOPED_TRACE(menu->title().toStdString());
            EXPECT_EQ(menu->palette().color(QPalette::Window), bar->palette().color(QPalette::Window));
            EXPECT_EQ(menu->palette().color(QPalette::WindowText), bar->palette().color(QPalette::WindowText));
        }
        EXPECT_EQ(title->palette().color(QPalette::WindowText), theme->labelColor());
    }
    ZVThemeProvider::setCurrent(before);
}

// The menus that open over the window, not from its menu bar, turn dark and light with it too.
TEST_F(DocumentChromeTest, ThePagesMenuAndTheShareMenuFollowTheTheme)
{
    ZVTheme* before = ZVThemeProvider::current();
    QMenuBar* bar = window->window()->menuBar();
    QWidget* page = contents->primaryPDFView()->viewport();
    // Sends the event that a right click at this point would cause. The call returns with the menu
    // still open, which is what lets the loop below examine it.
    auto openPageMenu = [page] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100), page->mapToGlobal(QPoint(100, 100)));
        QApplication::sendEvent(page, &event);
        drainEvents();
    };
    // Calls the toolbar's action directly instead of clicking the button; the menu it opens also
    // stays open on return.
    auto openShareMenu = [this] {
        toolbar()->onShareWithButton(toolbar()->shareButton());
        drainEvents();
    };
    // Ends with night a second time, so a menu that was coloured once and then kept would be
    // noticed in both directions.
    for (ZVTheme* theme : {ZVThemeProvider::night(), ZVThemeProvider::red(), ZVThemeProvider::night()}) {
        ZVThemeProvider::setCurrent(theme);
        drainEvents();
        for (const auto& [name, open] :
             {std::pair<const char*, std::function<void()>>{"page", openPageMenu}, {"share", openShareMenu}}) {
            SCOPED_TRACE(std::string(name) + " in theme " + std::to_string(theme->id()));
            open();
            // The opened menu is found as the active popup, so the check does not depend on which
            // object owns it.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu && menu->isVisible());
            EXPECT_EQ(menu->palette().color(QPalette::Window), bar->palette().color(QPalette::Window));
            EXPECT_EQ(menu->palette().color(QPalette::WindowText), bar->palette().color(QPalette::WindowText));
            // The same background as the menu bar's menus.
            const QImage look = menu->grab().toImage();
            // Palettes can agree while the drawn background differs, so pixels are compared as
            // well, three from the right edge and halfway down, in both menus.
            const QImage barMenu = bar->findChild<QMenu*>()->grab().toImage();
            EXPECT_EQ(look.pixel(look.width() - 3, look.height() / 2),
                      barMenu.pixel(barMenu.width() - 3, barMenu.height() / 2));
            // Closed before the next opener runs, otherwise the active popup could still be this
            // menu.
            menu->close();
            drainEvents();
        }
    }
    ZVThemeProvider::setCurrent(before);
}

TEST_F(DocumentChromeTest, SelectingAnAnnotationShowsTheBarAndLightsItsKind)
{
    ZVPDFView* view = contents->primaryPDFView();
    const auto page = view->document()->pageAtIndex(0);
    // A tab that has not shown the bar has not built it; the selection below still shows it.
    EXPECT_FALSE(annBar()->isViewLoaded());
    struct Case {
        std::shared_ptr<PDFAnnotation> annotation;
        const char* lit; // null: no tool button
        bool font, colour, aspect;
    };
    // A square or a circle lights its own tool and allows a colour and a line style but no font. A
    // stamp has no tool and allows none of the three, yet selecting it shows the bar all the same.
    const Case cases[] = {
        {std::make_shared<PDFAnnotationSquare>(QRectF(100, 100, 50, 40)), "squareBtn", false, true, true},
        {std::make_shared<PDFAnnotationCircle>(QRectF(200, 100, 50, 40)), "circleBtn", false, true, true},
        {std::make_shared<PDFAnnotationStamp>(QRectF(300, 100, 50, 40)), nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.annotation->type().toStdString());
        // The annotation has to be on the page before the view can select it.
        page->addAnnotation(c.annotation);
        view->setSelectedAnn(c.annotation);
        drainEvents();
        // Selecting shows the bar without pinning it. The two states are separate, and that is why
        // deselecting can take the bar away again.
        EXPECT_FALSE(contents->isAnnBarHidden());
        EXPECT_FALSE(contents->isAnnBarPinned());
        EXPECT_EQ(stripHeight(), PDFSecondaryToolbar::kHeight);
        // Walks through the map by iterator to name the button in a failure. With no expected
        // button the comparison is false for each entry, so all of them must be unchecked.
        for (auto it = annBar()->annButtons().cbegin(); it != annBar()->annButtons().cend(); ++it)
            EXPECT_EQ(it.value()->isChecked(), c.lit && it.value()->objectName() == c.lit)
                << qPrintable(it.value()->objectName());
        EXPECT_EQ(annBar()->fontBtn()->isEnabled(), c.font);
        EXPECT_EQ(annBar()->colorBtn()->isEnabled(), c.colour);
        EXPECT_EQ(annBar()->aspectBtn()->isEnabled(), c.aspect);

        // Deselected while not pinned: the bar goes again.
        view->setSelectedAnn(nullptr);
        drainEvents();
        EXPECT_TRUE(contents->isAnnBarHidden());
        EXPECT_EQ(stripHeight(), 0);
    }

    // While pinned the bar stays, and shows the tab's tool again after the deselection.
    click(toolbar()->annBarButton());
    // Pinned with the ink tool chosen, so there is a tool for the bar to return to after the
    // deselection.
    click(toolButton("inkBtn"));
    // The square from the first case is still on the page. Its kind takes the light from the ink
    // button while it is selected.
    view->setSelectedAnn(cases[0].annotation);
    drainEvents();
    EXPECT_TRUE(toolButton("squareBtn")->isChecked());
    view->setSelectedAnn(nullptr);
    drainEvents();
    EXPECT_EQ(stripHeight(), PDFSecondaryToolbar::kHeight);
    EXPECT_TRUE(toolButton("inkBtn")->isChecked());
    EXPECT_FALSE(toolButton("squareBtn")->isChecked());
}

// Compares the buttons with the tab's state after each step, whether the change came from the
// button or from the tab itself.
TEST_F(DocumentChromeTest, TheTogglesMirrorTheTabsState)
{
    ZVButton* sidebar = toolbar()->sidebarButton();
    ZVButton* annotate = toolbar()->annBarButton();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool sidebarShown;
        bool pinned;
    };
    // The steps run in order and carry their state along. The sidebar is shown, hidden and shown
    // again by the tab, then stays through the annotation steps until the split hides it. The bar
    // is pinned at the fourth step, stays pinned when the circle tool is set, and is released at
    // the sixth.
    const Step steps[] = {
        {"the sidebar button", [&] { click(sidebar); }, true, false},
        {"the sidebar button again", [&] { click(sidebar); }, false, false},
        {"the tab shows its sidebar", [&] { contents->setSidebarMode(PDFSidebarMode::bookmarks); }, true, false},
        {"the annotation-bar button", [&] { click(annotate); }, true, true},
        {"a tool chosen elsewhere", [&] { contents->setToolMode(PDFToolModeCircle); }, true, true},
        {"the annotation-bar button again", [&] { click(annotate); }, true, false},
        {"a split hides the sidebar", [&] { contents->setSplitMode(PDFSplitViewMode::vertical); }, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(!contents->isSidebarHidden(), step.sidebarShown);
        // The button has to follow even where the tab changed by itself, as when it shows its
        // bookmarks or a split hides the sidebar.
        EXPECT_EQ(sidebar->isChecked(), step.sidebarShown);
        EXPECT_EQ(contents->isAnnBarPinned(), step.pinned);
        EXPECT_EQ(annotate->isChecked(), step.pinned);
        EXPECT_EQ(stripHeight(), step.pinned ? PDFSecondaryToolbar::kHeight : 0);
    }
    // Unpinning went back to the select tool.
    EXPECT_EQ(contents->toolMode(), PDFToolModeSelect);
}

TEST_F(DocumentChromeTest, TypingSearchesAndTheFindCommandFocusesTheField)
{
    ZVSearchField* field = toolbar()->searchField();
    window->window()->activateWindow();
    // A widget has keyboard focus only in the active window, so the focus checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));

    // The Find command is sent as a notification that names its window; the toolbar of a tab in
    // that window answers by focusing its field.
    VQNotificationCenter::post(Global_PerformFindPanelAction, window->window());
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));

    QTest::keyClicks(field, "needle");
    // The query follows the typing by itself, with no Return, so the test waits for it for up to
    // five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents->queryString() == "needle"; }, 5000));
    PDFViewSearcher* searcher = contents->primarySearcher();
    // Both conditions are needed: before the search has begun it is not searching either, and the
    // presence of results shows that it has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !searcher->isSearching() && searcher->matchedItems(); }, 10000));
    EXPECT_GE(searcher->realMatchedCount(), 2);

    // Only spaces: no query. The cancel button empties the field and the query.
    field->setText("   ");
    // Return hands the text over at once, so the query can be checked without waiting. A text of
    // spaces counts as none and gives a null string.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(contents->queryString().isNull());
    QTest::keyClicks(field, "needle");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(contents->queryString(), "needle");
    // Triggers the field's own cancel action, which must clear the stored query as well as the
    // visible text.
    field->cancelButton()->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(contents->queryString().isNull());

    // Another window's Find command leaves this field alone.
    field->clearFocus();
    // Any widget will do as the other window, since it is merely the sender named in the
    // notification.
    QWidget other;
    VQNotificationCenter::post(Global_PerformFindPanelAction, &other);
    drainEvents();
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(DocumentChromeTest, SplitModesLayOutThePanesWithTheirInfoBars)
{
    QWidget* tabView = contents->view();
    auto* topLeft = tabView->findChild<PDFViewTopLeftContainer*>();
    auto* right = tabView->findChild<PDFViewRightContainer*>();
    auto* bottom = tabView->findChild<PDFViewBottomContainer*>();
    ASSERT_TRUE(topLeft && right && bottom);
    // Each secondary pane has a splitter of its own: the right one sits in the side-by-side
    // splitter and the bottom one in the stacked splitter.
    EXPECT_EQ(right->parentWidget(), contents->horiPDFSplitView());
    EXPECT_EQ(bottom->parentWidget(), contents->vertPDFSplitView());
    // Loaded before any split is shown, so the secondary view already has its document when it
    // moves into a pane.
    contents->loadSecondaryDocument(pdfURL("b.pdf"));

    struct Case {
        PDFSplitViewMode mode;
        int topLeftInfoBar;
        bool rightShown, bottomShown;
        ZVDividerStyle sideBySide, stacked;
    };
    const auto thin = ZVDividerStyle::Thin;
    const auto pane = ZVDividerStyle::PaneSplitter;
    // The vertical mode comes twice, first straight from the horizontal one and then from no split
    // at all. Ending with it matters: the checks after the loop expect the secondary view in the
    // bottom pane. The wide divider belongs to the splitter in use, and the other one stays thin.
    const Case cases[] = {
        {PDFSplitViewMode::horizontal, PDFViewContainer::kInfoBarHeight, true, false, pane, thin},
        {PDFSplitViewMode::vertical, PDFViewContainer::kInfoBarHeight, false, true, thin, pane},
        {PDFSplitViewMode::none, 0, false, false, thin, thin},
        {PDFSplitViewMode::vertical, PDFViewContainer::kInfoBarHeight, false, true, thin, pane},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        contents->setSplitMode(c.mode);
        drainEvents();
        EXPECT_EQ(topLeft->infoBarContainer()->height(), c.topLeftInfoBar);
        EXPECT_EQ(right->isVisible(), c.rightShown);
        EXPECT_EQ(bottom->isVisible(), c.bottomShown);
        EXPECT_EQ(contents->horiPDFSplitView()->dividerStyle(), c.sideBySide);
        EXPECT_EQ(contents->vertPDFSplitView()->dividerStyle(), c.stacked);
        // The casts bring the two pane types to their common base, which the conditional
        // expression needs.
        PDFViewContainer* shown = c.rightShown    ? static_cast<PDFViewContainer*>(right)
                                  : c.bottomShown ? static_cast<PDFViewContainer*>(bottom)
                                                  : nullptr;
        if (!shown)
            continue;
        // The secondary view moved into the shown pane, which takes half of the PDF area.
        EXPECT_TRUE(shown->isAncestorOf(contents->secondaryPDFView()));
        const QSize area = contents->pdfAreaView()->size();
        // The tolerance leaves room for the divider and for rounding. In an area 1000 wide, a
        // divider of 6 leaves 497 for each pane, which is 3 away from half.
        if (c.rightShown)
            EXPECT_NEAR(right->width(), area.width() / 2, 12);
        else
            EXPECT_NEAR(bottom->height(), area.height() / 2, 12);
        EXPECT_EQ(shown->infoBarContainer()->height(), PDFViewContainer::kInfoBarHeight);
    }

    // The badges: the selected pane's is lit, its title in the stronger colour.
    PDFViewInfoBarContainer* a = topLeft->infoBarContainer();
    PDFViewInfoBarContainer* b = bottom->infoBarContainer();
    auto title = [](PDFViewInfoBarContainer* bar) { return bar->contentViewController()->titleTextField(); };
    EXPECT_TRUE(a->isPrimary());
    EXPECT_FALSE(b->isPrimary());
    EXPECT_EQ(title(a)->text(), "a");
    EXPECT_EQ(title(b)->text(), "b");
    // The lower level is the stronger colour, so 2 marks the selected pane and 3 the other.
    // Selecting the secondary view exchanges them.
    EXPECT_EQ(title(a)->labelLevel(), 2);
    EXPECT_EQ(title(b)->labelLevel(), 3);
    contents->setSelectedPDFView(contents->secondaryPDFView());
    EXPECT_EQ(title(a)->labelLevel(), 3);
    EXPECT_EQ(title(b)->labelLevel(), 2);

    // The pane's own button puts another document into that pane only.
    ScriptedPanels panels;
    // One answer for each of the two clicks below: a document, then an empty URL, which stands for
    // a cancelled panel and must leave the pane as it is.
    panels.answers = {pdfURL("c.pdf"), QUrl()};
    click(b->contentViewController()->changeButton());
    EXPECT_EQ(contents->paneURL(PDFContents::Pane::secondary), pdfURL("c.pdf"));
    EXPECT_EQ(contents->paneURL(PDFContents::Pane::primary), pdfURL("a.pdf"));
    EXPECT_EQ(title(b)->text(), "c");
    ASSERT_EQ(panels.openRequests.size(), 1u);
    EXPECT_EQ(panels.openRequests[0].allowedFileTypes, (QStringList{"pdf", "PDF"}));
    click(b->contentViewController()->changeButton()); // cancelled
    EXPECT_EQ(contents->paneURL(PDFContents::Pane::secondary), pdfURL("c.pdf"));

    // After a swap each bar labels the view now in its pane, and follows that view's document.
    contents->swapPDFViews();
    EXPECT_TRUE(a->isPrimary());
    // The bars stay in their panes while the views change places. The top left one therefore now
    // names c.pdf, and it is still the primary one.
    EXPECT_EQ(title(a)->text(), "c");
    EXPECT_EQ(title(b)->text(), "a");
    // Loaded through the view itself, to show that the bar listens to the view it has now and not
    // to the one it had before the swap.
    contents->primaryPDFView()->loadDocument(pdfURL("d.pdf"));
    EXPECT_EQ(title(a)->text(), "d");
}

TEST_F(DocumentChromeTest, ThePagesEditorTakesTheTabAndGivesTheSameViewsBack)
{
    PDFContentsConainer* container = contents->contentsContainer();
    // The main view and toolbar are remembered by pointer, so that the checks after the editor
    // closes prove that the same widgets came back and not new ones.
    QWidget* mainView = container->mainView();
    QWidget* mainToolbar = toolbar()->view();
    EXPECT_EQ(container->shownView(), mainView);
    EXPECT_EQ(container->shownToolbar(), mainToolbar);

    click(toolbar()->pagesEditorButton());
    EXPECT_TRUE(contents->isPagesEditingMode());
    PDFPagesEditor* editor = container->pagesEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(container->shownView(), editor->view());
    EXPECT_EQ(container->shownToolbar(), editor->editorToolbar()->view());
    EXPECT_FALSE(mainView->isVisible());
    // A second announcement of the same mode keeps the editor.
    contents->setIsPagesEditingMode(true);
    // Compared by pointer, as a rebuilt editor would lose its state. The container must also still
    // have a single child.
    EXPECT_EQ(container->pagesEditor(), editor);
    EXPECT_EQ(container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);

    auto* done = editor->editorToolbar()->view()->findChild<QAbstractButton*>("closePagesEditor");
    click(done);
    EXPECT_FALSE(contents->isPagesEditingMode());
    // The container has let go of its editor, so the pointer taken above must not be used from
    // here on.
    EXPECT_EQ(container->pagesEditor(), nullptr);
    EXPECT_EQ(container->shownView(), mainView);
    EXPECT_EQ(container->shownToolbar(), mainToolbar);
    EXPECT_TRUE(contents->primaryPDFView()->isVisible());

    // A change made while another tab is shown is caught up with when the tab comes back.
    window->openNewTab();
    drainEvents();
    // The tab is in the background here, behind the start tab just opened. Its container takes up
    // the mode when the tab is selected again.
    contents->setIsPagesEditingMode(true);
    // The index is looked up by the tab's contents, so the test does not rely on where the new tab
    // was put.
    window->tabStripModel()->selectTabContentsAt(window->tabStripModel()->getIndexOfTabContents(contents), true);
    drainEvents();
    ASSERT_TRUE(container->pagesEditor());
    EXPECT_EQ(container->shownView(), container->pagesEditor()->view());
    // The window's toolbar area must show this tab's toolbar again, not the start tab's.
    EXPECT_EQ(window->toolbarController()->currentToolbar(), container->toolbarContainer());
}

TEST_F(DocumentChromeTest, TheShareMenuOffersTheDesktopsServicesForTheFile)
{
    // A message bus for this test alone, so that the requests reach the portal set up below and no
    // mail or file dialog of the desktop. Without a bus daemon the test is skipped.
    zvtest::PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    zvtest::StandInPortal portal(bus.connect("portal"));
    ASSERT_TRUE(portal.ok);
    ZVSharingService& sharing = ZVSharingService::shared();
    // The service gets a connection separate from the portal's, so its requests really travel over
    // the bus.
    sharing.setBus(bus.connect("app"));
    // Puts the session bus back in its destructor, so it happens on an early return from a failed
    // assertion too. Being declared after the bus and the portal, it is destroyed first, and the
    // service has left them before they go.
    struct RestoreBus {
        ~RestoreBus() { ZVSharingService::shared().setBus(QDBusConnection::sessionBus()); }
    } restore;

    // A click while a menu is open would close that menu first: later menus come from the
    // button's action directly.
    auto openMenu = [&](bool byClick) -> QMenu* {
        // Gives the menu of the newest picker, or null if the share action made none.
        if (byClick)
            click(toolbar()->shareButton());
        else
            toolbar()->onShareWithButton(toolbar()->shareButton());
        return sharing.pickers().isEmpty() ? nullptr : sharing.pickers().last()->menu();
    };
    // Finds a menu entry by its exact title, and returns null if there is no such entry.
    auto action = [](QMenu* menu, const QString& title) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == title)
                return a;
        return nullptr;
    };

    QMenu* menu = openMenu(true);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    QStringList titles;
    for (QAction* a : menu->actions())
        titles.append(a->text());
    // Compares the whole list, so an extra entry or a different order fails too.
    EXPECT_EQ(titles, (QStringList{"Email…", "Copy", "Show in Files", "Open With…"}));
    EXPECT_TRUE(action(menu, "Email…")->isEnabled());
    EXPECT_TRUE(action(menu, "Open With…")->isEnabled());
    const QString path = pdfFile("a.pdf");

    QApplication::clipboard()->clear();
    action(menu, "Copy")->trigger();
    // Triggering an action from code does not close its menu, as a user's choice would, so the
    // menu is hidden by hand. The picker is gone after that.
    menu->hide();
    drainEvents();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    // The copy offers the file in two ways: as a URL for file managers and as its plain path for
    // text fields.
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(copied->hasFormat("text/uri-list"));
    EXPECT_EQ(copied->text(), path);
    EXPECT_TRUE(sharing.pickers().isEmpty());

    // Two menus may wait at once; each choice lets go of its own.
    QMenu* first = openMenu(false);
    QMenu* second = openMenu(false);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(sharing.pickers().size(), 2);
    // The second menu is used first, so a service that dropped its oldest picker, or both, would
    // fail the count below.
    action(second, "Email…")->trigger();
    second->hide();
    drainEvents();
    EXPECT_EQ(sharing.pickers().size(), 1);
    // The request crosses the bus, so it arrives some time after the click and has to be waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.requests.size() == 1; }, 10000));
    EXPECT_EQ(portal.requests[0].method, "ComposeEmail");
    EXPECT_EQ(portal.requests[0].files, QStringList{path});
    action(first, "Open With…")->trigger();
    first->hide();
    drainEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.requests.size() == 2; }, 10000));
    EXPECT_EQ(portal.requests[1].method, "OpenFile");
    EXPECT_EQ(portal.requests[1].files, QStringList{path});
    // The ask option requests that the user choose the application, where the portal might
    // otherwise open the file in a default one.
    EXPECT_EQ(portal.requests[1].options.value("ask"), QVariant(true));
    EXPECT_TRUE(sharing.pickers().isEmpty());

    // A new document has no file to share.
    PDFContents* untitled = window->newPDFDocument();
    ASSERT_TRUE(untitled);
    drainEvents();
    // Makes sure the tab is out of the pages editor, because the share button belongs to the main
    // toolbar.
    untitled->setIsPagesEditingMode(false);
    drainEvents();
    untitled->contentsContainer()->mainToolbar()->onShareWithButton(
        untitled->contentsContainer()->mainToolbar()->shareButton());
    // With no file behind the document the action has to return without making a picker.
    EXPECT_TRUE(sharing.pickers().isEmpty());
}

} // namespace
