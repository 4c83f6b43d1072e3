// A document window worked from the keyboard: Tab and F6 reach every bar and come back to the
// page in the order they are shown, a focused picker button opens its picker with Return or
// Space, and the page navigator gives the keyboard back to where it was.

#include "ShellTestSupport.h"

#include "controls/ZVButton.h"
#include "controls/ZVSearchField.h"
#include "engine/PDFToolMode.h"
#include "pickers/AnnColorPicker.h"
#include "popover/ZVPopover.h"
#include "popover/ZVPopoverController.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/bars/PDFAnnBar.h"
#include "shell/bars/PDFContentsConainer.h"
#include "shell/bars/PDFMainToolbar.h"
#include "shell/bars/PDFSecondaryToolbar.h"
#include "tabwin/TabStripView.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <functional>

using namespace shelltest;

namespace {

class KeyboardReachTest : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        window = newWindow();
        window->window()->resize(1300, 900);
        contents = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
        ASSERT_TRUE(contents);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        window->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
        drainEvents();
        view = contents->primaryPDFView();
        ASSERT_TRUE(view->document());
    }

    QWidget* toolbar() const { return contents->contentsContainer()->mainToolbar()->view(); }
    QWidget* annBar() const { return contents->secondaryToolbar()->annController()->view(); }
    QWidget* sidebar() const { return contents->sidebarSplitView()->widget(0); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Sends the key to whatever has the keyboard, as the window system does.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focused();
        ASSERT_TRUE(target);
        QTest::keyClick(target, key, modifiers);
        drainEvents();
    }
    // Which area of the window holds the keyboard now.
    QString area() const
    {
        const QWidget* now = focused();
        if (!now)
            return QStringLiteral("nothing");
        const std::pair<QWidget*, const char*> areas[] = {{window->tabStripView(), "tab strip"},
                                                          {toolbar(), "toolbar"},
                                                          {annBar(), "annotation bar"},
                                                          {sidebar(), "sidebar"},
                                                          {view, "page"}};
        for (const auto& [widget, name] : areas)
            if (widget == now || widget->isAncestorOf(now))
                return QString::fromLatin1(name);
        return QStringLiteral("elsewhere (%1)").arg(QString::fromLatin1(now->metaObject()->className()));
    }

    PDFWindowController* window = nullptr;
    PDFContents* contents = nullptr;
    ZVPDFView* view = nullptr;
};

// Tab from the page goes round the whole window, bars included, and back to the page; each area
// is passed once, in the order the areas are shown; Shift+Tab goes the same way back.
TEST_F(KeyboardReachTest, TabGoesThroughTheBarsInTheOrderTheyAreShown)
{
    // The bar and the sidebar are shown after the rest was built, as a user brings them.
    contents->setIsAnnBarPinned(true);
    contents->setIsSidebarHidden(false);
    drainEvents();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        view->setFocus(Qt::OtherFocusReason);
        QStringList visited;
        QList<QWidget*> controls;
        for (int i = 0; i < 200 && (i == 0 || focused() != view); ++i) {
            press(key);
            if (visited.isEmpty() || visited.last() != area())
                visited << area();
            controls << focused();
        }
        ASSERT_EQ(focused(), view) << "Tab never came back to the page: " << visited.join(", ").toStdString();
        // Anything outside the areas counts as one.
        QStringList areas;
        for (QString name : visited) {
            if (name.startsWith(u"elsewhere"))
                name = QStringLiteral("elsewhere");
            if (areas.isEmpty() || areas.last() != name)
                areas << name;
        }
        const QStringList expected = key == Qt::Key_Tab
                                         ? QStringList{"tab strip", "toolbar", "annotation bar", "sidebar", "page"}
                                         : QStringList{"sidebar", "annotation bar", "toolbar", "tab strip", "page"};
        EXPECT_EQ(areas, expected) << visited.join(", ").toStdString();
        // Every tool of the bar is on the way.
        for (ZVButton* button : annBar()->findChildren<ZVButton*>())
            if (button->isEnabled()) {
                EXPECT_TRUE(controls.contains(button)) << qPrintable(button->objectName());
            }
        EXPECT_TRUE(controls.contains(contents->contentsContainer()->mainToolbar()->searchField()));
    }
}

TEST_F(KeyboardReachTest, F6GoesRoundTheAreasAndShiftF6Back)
{
    for (const bool withBars : {false, true}) {
        SCOPED_TRACE(withBars);
        contents->setIsAnnBarPinned(withBars);
        contents->setIsSidebarHidden(!withBars);
        drainEvents();
        view->setFocus(Qt::OtherFocusReason);
        // As after a click: the style shows no focus until the keyboard moves it.
        window->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QStringList round = withBars ? QStringList{"tab strip", "toolbar", "annotation bar", "sidebar", "page"}
                                           : QStringList{"tab strip", "toolbar", "page"};
        QStringList forward;
        for (qsizetype i = 0; i < round.size(); ++i) {
            press(Qt::Key_F6);
            forward << area();
            EXPECT_TRUE(window->window()->testAttribute(Qt::WA_KeyboardFocusChange))
                << "the focus F6 brought to the " << qPrintable(area()) << " is not shown";
        }
        EXPECT_EQ(forward, round);
        QStringList back;
        for (qsizetype i = 0; i < round.size(); ++i) {
            press(Qt::Key_F6, Qt::ShiftModifier);
            back << area();
        }
        QStringList reversed(round.crbegin() + 1, round.crend());
        reversed << round.last();
        EXPECT_EQ(back, reversed);
    }
}

// A picker's button, reached with the keyboard, opens the picker with Return or Space, and the
// picker takes the keyboard at once.
TEST_F(KeyboardReachTest, AFocusedPickerButtonOpensItsPickerWithTheKeyboard)
{
    contents->setIsAnnBarPinned(true);
    contents->setToolMode(PDFToolModeSquare);
    drainEvents();
    auto& picker = ZVPopoverController::shared<AnnColorPicker>();
    ZVButton* colour = contents->secondaryToolbar()->annController()->colorBtn();
    ASSERT_TRUE(colour->isEnabled());
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
        colour->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), colour);
        press(key);
        ASSERT_TRUE(picker.isShown());
        EXPECT_TRUE(picker.popover()->isAncestorOf(focused())) << "the picker has the keyboard";
        const QWidget* before = focused();
        press(Qt::Key_Down);
        EXPECT_NE(focused(), before) << "the arrows move in the picker";
        EXPECT_TRUE(picker.popover()->isAncestorOf(focused()));
        press(Qt::Key_Escape);
        EXPECT_FALSE(picker.isShown());
        EXPECT_EQ(focused(), colour) << "closing gives the keyboard back to the button";
    }
}

// Closing the page navigator gives the keyboard back: to the page when it went to another page,
// for Page Down and the arrows to go on from there (not the tab strip, nor the list or field it was
// opened from); to where it was opened from when it went nowhere.
TEST_F(KeyboardReachTest, ThePageNavigatorGivesTheKeyboardBack)
{
    struct Case {
        const char* name;
        std::function<QWidget*(KeyboardReachTest&)> origin;
        std::function<void(QWidget* field)> close;
        bool endsOnThePage;
    };
    const auto searchField = [](KeyboardReachTest& t) -> QWidget* {
        return t.contents->contentsContainer()->mainToolbar()->searchField();
    };
    const auto goTo = [](const char* page) {
        return [page](QWidget* field) {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QString::fromLatin1(page));
            QTest::keyClick(field, Qt::Key_Return);
        };
    };
    const Case cases[] = {
        {"Return, from the page", [](KeyboardReachTest& t) -> QWidget* { return t.view; }, goTo("2"), true},
        {"Escape, from the page", [](KeyboardReachTest& t) -> QWidget* { return t.view; },
         [](QWidget* field) { QTest::keyClick(field, Qt::Key_Escape); }, true},
        {"Escape, from the search field", searchField, [](QWidget* field) { QTest::keyClick(field, Qt::Key_Escape); },
         false},
        {"Return on the page shown, from the search field", searchField,
         [](QWidget* field) { QTest::keyClick(field, Qt::Key_Return); }, false},
        {"Return to another page, from the search field", searchField, goTo("3"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* origin = c.origin(*this);
        origin->setFocus(Qt::OtherFocusReason);
        drainEvents();
        ASSERT_EQ(focused(), origin);
        // Ctrl+G, as the Go menu's key.
        press(Qt::Key_G, Qt::ControlModifier);
        ASSERT_FALSE(view->isPageNavigatorHidden());
        auto* field = qobject_cast<QLineEdit*>(focused());
        ASSERT_TRUE(field) << "the page number field has the keyboard";
        c.close(field);
        drainEvents();
        EXPECT_TRUE(view->isPageNavigatorHidden());
        EXPECT_EQ(focused(), c.endsOnThePage ? static_cast<QWidget*>(view) : origin) << area().toStdString();
    }
    EXPECT_EQ(view->currentPageIndex(), 2);
    // Page Down, on the page again, pages on.
    view->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_G, Qt::ControlModifier);
    press(Qt::Key_Escape);
    const int before = view->verticalScrollBar()->value();
    press(Qt::Key_PageDown);
    EXPECT_GT(view->verticalScrollBar()->value(), before);
}

} // namespace
