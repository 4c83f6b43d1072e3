// Zoom, layout and theme pickers shown from a button of a real document window.

#include "PickerWindowSupport.h"

#include "controls/ZVButton.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfview/ZVPDFView.h"
#include "pickers/PDFLayoutPicker.h"
#include "pickers/PDFZoomPicker.h"
#include "popover/ZVPopover.h"
#include "pickers/ZVThemePicker.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabStripModel.h"
#include "theme/ZVThemeProvider.h"

#include <QApplication>
#include <QSet>
#include <QTest>

using namespace pickertest;

namespace {

// The pickers are shared controllers that outlive a single test, so the fixture closes them itself
// and show() hands back the same object on later calls. A test can therefore keep one picker
// reference across several openings.
class PickerControlsTest : public PickerWindowTest {
protected:
    void TearDown() override
    {
        // The popovers hang from `button` in the window that the base TearDown closes, so they are
        // closed while that window still exists.
        ZVPopoverController::shared<PDFZoomPicker>().close();
        ZVPopoverController::shared<PDFLayoutPicker>().close();
        ZVPopoverController::shared<ZVThemePicker>().close();
        PickerWindowTest::TearDown();
    }

    // Opens the shared picker of type T under the toolbar button, with no rectangle given, and
    // runs pending events so that a test reads the picker after it has settled.
    template <class T>
    T& show()
    {
        T& picker = ZVPopoverController::shared<T>();
        picker.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
        drainEvents();
        return picker;
    }

    static QList<int> markedSteps(const PDFZoomPicker& picker)
    {
        // The steps are asked in the order of zoomSteps(), and the two fit buttons are left out.
        // Comparing the result with a list of one step thus proves that this step is marked and no
        // other one is.
        QList<int> marked;
        for (int percent : PDFZoomPicker::zoomSteps())
            if (picker.zoomStepButton(percent)->isChecked())
                marked << percent;
        return marked;
    }
};

TEST_F(PickerControlsTest, ZoomPickerMarksTheStepOrFitInForceAndFollowsTheView)
{
    // No fit may be in force when the picker opens, or a fit button would be the one marked
    // instead of the 75 step.
    view->setScaleMode(PDFViewScaleMode::none);
    view->setScaleFactor(0.75);
    PDFZoomPicker& picker = show<PDFZoomPicker>();
    EXPECT_EQ(picker.zoomTextField()->text(), QStringLiteral("75%"));
    EXPECT_EQ(markedSteps(picker), QList<int>{75});

    // A scale between the steps shows truncated and marks nothing.
    view->setScaleFactor(0.749);
    // 0.749 is 74.9 percent. Rounded it would read 75% and look like the 75 step, so this value
    // tells truncating from rounding.
    drainEvents();
    EXPECT_EQ(picker.zoomTextField()->text(), QStringLiteral("74%"));
    EXPECT_TRUE(markedSteps(picker).isEmpty());

    // The scale a fit leads to depends on the window's size, so the checks look at the mode and
    // the marks and not at a percentage. A fit must also clear the steps.
    picker.zoomFitWidthButton()->click();
    drainEvents();
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::fitWidth);
    EXPECT_TRUE(picker.zoomFitWidthButton()->isChecked());
    EXPECT_FALSE(picker.zoomFitPageButton()->isChecked());
    EXPECT_TRUE(markedSteps(picker).isEmpty());
    EXPECT_TRUE(picker.isShown());

    picker.zoomFitPageButton()->click();
    drainEvents();
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::fitPage);
    EXPECT_TRUE(picker.zoomFitPageButton()->isChecked());
    EXPECT_FALSE(picker.zoomFitWidthButton()->isChecked());

    // A step leaves the fit to the view, which drops it once the scale moves away.
    picker.zoomStepButton(200)->click();
    // The step is a percentage and the view takes a factor, so 200 has to arrive as 2.0.
    drainEvents();
    EXPECT_DOUBLE_EQ(view->scaleFactor(), 2.0);
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::none);
    EXPECT_EQ(markedSteps(picker), QList<int>{200});
    EXPECT_EQ(picker.zoomTextField()->text(), QStringLiteral("200%"));

    // The step above ended the fit, so fit width is put back first. Only then does the click on
    // zoom in show that it ends a fit too.
    picker.zoomFitWidthButton()->click();
    drainEvents();
    picker.zoomInButton()->click();
    drainEvents();
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::none);
    EXPECT_FALSE(picker.zoomFitWidthButton()->isChecked());

    // Closed, it no longer follows the view.
    picker.close();
    // 100% is what the field would read if the picker still listened to the view.
    view->setScaleFactor(1.0);
    drainEvents();
    EXPECT_NE(picker.zoomTextField()->text(), QStringLiteral("100%"));
}

TEST_F(PickerControlsTest, PickersShownFromAStartTabChangeNothing)
{
    window->openNewTab();
    // Everything below rests on the selected tab having no document, so the test stops here if the
    // start tab did not come to the front.
    ASSERT_TRUE(qobject_cast<NewTabContents*>(window->tabStripModel()->getSelectedTabContents()));
    // `view` belongs to the document tab, now in the background. A known scale of 1.0 makes a
    // stray change visible: the 50 step would turn it into 0.5.
    view->setScaleFactor(1.0);

    PDFZoomPicker& zoom = show<PDFZoomPicker>();
    zoom.zoomStepButton(50)->click();
    zoom.zoomFitPageButton()->click();
    drainEvents();
    EXPECT_DOUBLE_EQ(view->scaleFactor(), 1.0);
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::none);

    PDFLayoutPicker& layout = show<PDFLayoutPicker>();
    layout.splitButton(PDFSplitViewMode::vertical)->click();
    layout.twoPagesButton()->click();
    // These are the values the document tab had before the clicks, so either button reaching the
    // background tab would show here.
    EXPECT_EQ(contents->splitMode(), PDFSplitViewMode::none);
    EXPECT_EQ(view->displayMode(), kPDFDisplaySinglePageContinuous);
}

// Every control Tab reaches in the popover, going once round (and a little more).
QSet<QWidget*> reachedByTab()
{
    // The widget that has the focus at the start enters the set only when Tab comes back round to
    // it. Sixteen presses bound the loop, since Tab in a ring never ends by itself. If a press
    // leaves no widget focused, a null pointer goes into the set and the loop stops.
    QSet<QWidget*> reached;
    for (int i = 0; i < 16 && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    return reached;
}

TEST_F(PickerControlsTest, LayoutPickerKeepsTheKeyboardOffTheDocumentPartItLeavesOut)
{
    PDFLayoutPicker& picker = show<PDFLayoutPicker>();
    ASSERT_EQ(contents->splitMode(), PDFSplitViewMode::none);
    // The same three widgets are checked twice: hidden and out of Tab's reach without a split,
    // then visible and reachable with one.
    QWidget* const documentControls[] = {picker.swapButton(), picker.docChangeButton(0), picker.docChangeButton(1)};
    // Without a focused widget reachedByTab() would return an empty set, and the checks that a
    // control is not reached would pass without testing anything.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QSet<QWidget*> reached = reachedByTab();
    EXPECT_TRUE(reached.contains(picker.twoPagesButton())) << "Tab goes round the controls shown";
    for (QWidget* control : documentControls) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        EXPECT_FALSE(control->isVisibleTo(picker.popover()));
        EXPECT_FALSE(reached.contains(control)) << "Tab reaches a control under the popover's edge";
    }

    picker.splitButton(PDFSplitViewMode::horizontal)->click();
    ASSERT_EQ(contents->splitMode(), PDFSplitViewMode::horizontal);
    show<PDFLayoutPicker>();
    reached = reachedByTab();
    for (QWidget* control : documentControls) {
        SCOPED_TRACE(control->accessibleName().toStdString());
        EXPECT_TRUE(control->isVisibleTo(picker.popover()));
        EXPECT_TRUE(reached.contains(control)) << "split, the document part takes the keyboard";
        // A child's position is relative to its own parent, so its corner is mapped into the
        // popover's coordinates before the two rectangles are compared.
        const QRect onPopover(control->mapTo(picker.popover(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(picker.popover()->rect().contains(onPopover)) << "inside the popover";
    }
    picker.splitButton(PDFSplitViewMode::none)->click();
}

TEST_F(PickerControlsTest, LayoutPickerSplitsSwapsAndOpensAFileInTheRightView)
{
    PDFLayoutPicker& picker = show<PDFLayoutPicker>();
    // The full height, document part included, is read once and serves as the measure for the
    // whole test: unsplit the view is shorter by kDocumentPartHeight, split it has all of it.
    const int total = picker.totalHeight();
    EXPECT_EQ(picker.view()->height(), total - PDFLayoutPicker::kDocumentPartHeight);
    EXPECT_TRUE(picker.singlePageButton()->isChecked());
    EXPECT_TRUE(picker.splitButton(PDFSplitViewMode::none)->isChecked());
    // Only the left view has a document so far, so only its thumbnail has a picture.
    EXPECT_FALSE(picker.leftThumbImageView()->pixmap().isNull());
    EXPECT_TRUE(picker.rightThumbImageView()->pixmap().isNull());

    picker.splitButton(PDFSplitViewMode::horizontal)->click();
    EXPECT_EQ(contents->splitMode(), PDFSplitViewMode::horizontal);
    EXPECT_EQ(picker.view()->height(), total);
    EXPECT_TRUE(picker.splitButton(PDFSplitViewMode::horizontal)->isChecked());
    EXPECT_FALSE(picker.splitButton(PDFSplitViewMode::none)->isChecked());

    // Both views change layout, the one not selected too.
    picker.twoPagesButton()->click();
    EXPECT_EQ(contents->primaryPDFView()->displayMode(), kPDFDisplayTwoUpContinuous);
    EXPECT_EQ(contents->secondaryPDFView()->displayMode(), kPDFDisplayTwoUpContinuous);
    EXPECT_TRUE(picker.twoPagesButton()->isChecked());
    EXPECT_FALSE(picker.singlePageButton()->isChecked());

    // Open another file in the right view; a cancelled panel only refreshes.
    const QString other = copyFixture(QStringLiteral("boxes.pdf"), QStringLiteral("b.pdf"));
    // Takes over the open panels until the test ends. With no answer queued, the first click below
    // gets an empty URL, which counts as a request but leaves the picker open.
    ScriptedOpenPanels panels;
    picker.docChangeButton(1)->click();
    EXPECT_EQ(panels.requests, 1);
    EXPECT_TRUE(picker.isShown());
    panels.answers.push_back(QUrl::fromLocalFile(other));
    picker.docChangeButton(1)->click();
    drainEvents();
    EXPECT_FALSE(picker.isShown());
    // The file loads after the picker has closed, hence the wait. The pointer is kept because the
    // swap further down is checked by which view object stands on which side.
    ZVPDFView* secondary = contents->secondaryPDFView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondary->document() != nullptr; }, 10000));
    EXPECT_EQ(secondary->fileURL().toLocalFile(), other);
    EXPECT_EQ(contents->primaryPDFView()->fileURL().toLocalFile(), path);

    // Choosing a file closed the picker, so it is opened again to see the thumbnail of the new
    // document and to reach the swap button.
    show<PDFLayoutPicker>();
    EXPECT_FALSE(picker.rightThumbImageView()->pixmap().isNull());
    ZVPDFView* primary = contents->primaryPDFView();
    picker.swapButton()->click();
    EXPECT_EQ(contents->primaryPDFView(), secondary);
    EXPECT_EQ(contents->secondaryPDFView(), primary);

    // A file opened in the left view names the tab.
    const QString third = copyFixture(QStringLiteral("labels.pdf"), QStringLiteral("c.pdf"));
    // The earlier answer was taken off the queue when it was used, so this one is next.
    panels.answers.push_back(QUrl::fromLocalFile(third));
    picker.docChangeButton(0)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return contents->primaryPDFView()->document() != nullptr; }, 10000));
    EXPECT_EQ(contents->primaryPDFView()->fileURL().toLocalFile(), third);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contents->title().contains(QStringLiteral("c")); }, 5000))
        << contents->title().toStdString();

    show<PDFLayoutPicker>();
    picker.splitButton(PDFSplitViewMode::none)->click();
    EXPECT_EQ(contents->splitMode(), PDFSplitViewMode::none);
    EXPECT_EQ(picker.view()->height(), total - PDFLayoutPicker::kDocumentPartHeight);
}

TEST_F(PickerControlsTest, ThemePickerMakesTheChosenThemeCurrentAndChecksIt)
{
    ZVThemePicker& picker = show<ZVThemePicker>();
    const QList<ZVTheme*> themes = ZVThemePicker::themes();
    // Collects the positions of all checked buttons, so a second theme left checked by mistake
    // fails the comparison as well.
    auto checked = [&] {
        QList<int> on;
        for (int i = 0; i < picker.themeButtons().size(); ++i)
            if (picker.themeButtons()[i]->isChecked())
                on << i;
        return on;
    };
    // SetUp made the blue theme current. Using its index in themes() as a button position relies
    // on the buttons standing in the same order as that list.
    EXPECT_EQ(checked(), QList<int>{int(themes.indexOf(ZVThemeProvider::blue()))});

    picker.themeButtons()[4]->click();
    EXPECT_EQ(ZVThemeProvider::current(), ZVThemeProvider::night());
    EXPECT_TRUE(picker.isShown());
    // The open window takes the theme at once.
    EXPECT_EQ(view->backgroundColor(), ZVThemeProvider::night()->contentViewBackgroundColor());
    EXPECT_EQ(picker.popover()->appearance(), ZVPopover::Appearance::vibrantDark);
    EXPECT_EQ(checked(), QList<int>{4});

    // Choosing the current theme again keeps it checked.
    picker.themeButtons()[4]->click();
    // A plain checkable button turns itself off on a second click, which would leave no theme
    // checked here.
    EXPECT_EQ(checked(), QList<int>{4});

    // Goes from a dark theme back to a light one, so the appearance of the open popover has to
    // change in both directions. The theme left current does not reach the next test, as SetUp
    // sets blue again.
    picker.themeButtons()[0]->click();
    EXPECT_EQ(ZVThemeProvider::current(), ZVThemeProvider::red());
    EXPECT_EQ(picker.popover()->appearance(), ZVPopover::Appearance::vibrantLight);
    EXPECT_EQ(checked(), QList<int>{0});
}

} // namespace
