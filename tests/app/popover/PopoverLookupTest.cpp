/*
 * Checks which document tab and PDF view a popover reports for the view it was last shown from.
 * The fixture opens a tab window with a plain tab at index 0, a document tab at index 1 and a
 * button outside both. Tests show the popover from one of these views or from a separate window,
 * then change the selection, the focused PDF view or the window and ask again. The answers have to
 * follow each change without the popover being shown anew.
 */
#include "PopoverTestSupport.h"

#include "pdfview/ZVDocumentTab.h"
#include "pdfview/ZVPDFView.h"
#include "tabwin/TabContents.h"
#include "tabwin/TabStripModel.h"
#include "tabwin/TabWindowController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace popovertest;

namespace {

// A document tab as the shell makes one, reduced to what the lookup sees.
class DocumentTab : public TabContents, public ZVDocumentTab {
public:
    // Null until a test sets it or selectPDFView() runs, so the tab can be selected while no PDF
    // view is.
    ZVPDFView* selectedPDFView() const override { return selected; }
    ZVPDFView* primaryPDFView() const override { return pdfView; }
    ZVPDFView* secondaryPDFView() const override { return nullptr; }
    PDFToolMode toolMode() const override { return PDFToolModeSelect; }
    PDFSplitViewMode splitMode() const override { return PDFSplitViewMode::none; }
    void setSplitMode(PDFSplitViewMode) override {}
    void swapPDFViews() override {}
    QUrl chooseDocumentFile() override { return {}; }
    QObject* tabObject() override { return this; }
    void selectPDFView(ZVPDFView* view) override { selected = view; }
    void leavePagesEditingMode() override {}
    QPointer<ZVPDFView> selected;

protected:
    // The returned widget is the parent of the PDF view, so pdfView is valid only while that
    // widget lives.
    QWidget* loadView() override
    {
        auto* view = new QWidget();
        auto* layout = new QVBoxLayout(view);
        pdfView = new ZVPDFView(view);
        layout->addWidget(pdfView);
        return view;
    }

public:
    ZVPDFView* pdfView = nullptr;
};

class PopoverLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = TabWindowController::create<TabWindowController>();
        startTab = new TabContents();
        documentTab = new DocumentTab();
        // Sets pdfView before a test reads it, even though the tab is appended unselected.
        documentTab->loadViewIfNeeded();
        // The order fixes the indexes that selectTab() takes: 0 is the start tab, selected at
        // first, and 1 the document tab.
        controller->tabStripModel()->appendTabContents(startTab, true);
        controller->tabStripModel()->appendTabContents(documentTab, false);
        // A button of the window's own, outside every tab, as a toolbar button is.
        button = new QPushButton(QStringLiteral("Picker"));
        controller->contentLayout()->insertWidget(0, button);
        controller->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    }
    void TearDown() override
    {
        popover.close();
        // AClosedWindowFindsNothing closes the window itself, so the guarded pointer may already
        // be null here.
        if (controller)
            controller->close();
        // Carries out pending deleteLater() calls now; otherwise what this test closed could live
        // on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void selectTab(int index) { controller->tabStripModel()->selectTabContentsAt(index, true); }

    RecordingPopover popover;
    QPointer<TabWindowController> controller;
    TabContents* startTab = nullptr;
    DocumentTab* documentTab = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(PopoverLookupTest, NeverShownFindsNothing)
{
    EXPECT_EQ(popover.selectedContents(), nullptr);
    EXPECT_EQ(popover.selectedPDFView(), nullptr);
}

TEST_F(PopoverLookupTest, AStartTabGivesNoContents)
{
    popover.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
    EXPECT_EQ(popover.selectedContents(), nullptr);
    EXPECT_EQ(popover.selectedPDFView(), nullptr);
}

TEST_F(PopoverLookupTest, FindsTheSelectedDocumentTabAfreshEachTime)
{
    popover.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
    selectTab(1);
    // DocumentTab has two bases, so the cast compares the address of its ZVDocumentTab part.
    EXPECT_EQ(popover.selectedContents(), static_cast<ZVDocumentTab*>(documentTab));
    // No view of the tab has had the focus yet.
    EXPECT_EQ(popover.selectedPDFView(), nullptr);
    // Set behind the popover's back: the next query passes only if it reads the tab again.
    documentTab->selected = documentTab->pdfView;
    EXPECT_EQ(popover.selectedPDFView(), documentTab->pdfView);

    // Closing keeps the positioning view, so the lookup still works; it follows the selection.
    popover.close();
    EXPECT_EQ(popover.selectedPDFView(), documentTab->pdfView);
    selectTab(0);
    EXPECT_EQ(popover.selectedContents(), nullptr);
    EXPECT_EQ(popover.selectedPDFView(), nullptr);
}

TEST_F(PopoverLookupTest, ShownFromInsideTheTabFindsItsWindow)
{
    selectTab(1);
    // The anchor lies within the tab's content here, so the lookup has to climb from a nested view
    // to the window.
    popover.showPopoverRelativeToRect(std::nullopt, documentTab->pdfView, PopoverEdge::bottom);
    EXPECT_EQ(popover.selectedContents(), static_cast<ZVDocumentTab*>(documentTab));
}

TEST_F(PopoverLookupTest, AViewOutsideATabbedWindowOrGoneFindsNothing)
{
    // The tabbed window is open as well, yet a popover shown from this plain window must not fall
    // back to it.
    ButtonWindow plain(QRect(50, 50, 200, 100), {QRect(10, 10, 80, 20)});
    popover.showPopoverRelativeToRect(std::nullopt, plain.buttons[0], PopoverEdge::bottom);
    EXPECT_EQ(popover.selectedContents(), nullptr);

    selectTab(1);
    popover.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
    // Shows that the lookup works first, so the null further down can only come from deleting the
    // button.
    ASSERT_NE(popover.selectedContents(), nullptr);
    delete button;
    button = nullptr;
    EXPECT_EQ(popover.positioningView(), nullptr);
    EXPECT_EQ(popover.selectedContents(), nullptr);
}

TEST_F(PopoverLookupTest, AClosedWindowFindsNothing)
{
    selectTab(1);
    popover.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
    popover.close();
    ASSERT_TRUE(controller->close());
    EXPECT_EQ(popover.selectedContents(), nullptr);
}

} // namespace
