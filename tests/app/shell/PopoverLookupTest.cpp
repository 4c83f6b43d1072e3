#include "ShellTestSupport.h"

#include "pdfview/ZVDocumentTab.h"
#include "popover/ZVPopoverController.h"
#include "shell/NewTabContents.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "tabwin/TabStripModel.h"
#include "tabwin/TabWindowController.h"

#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

using namespace shelltest;

namespace {

// A popover shown from a button of a document window finds the window's selected tab through
// the tabbed-window framework, with no knowledge of the shell's classes.
class PopoverLookupTest : public ShellTest {
protected:
    void TearDown() override
    {
        popover.close();
        ShellTest::TearDown();
    }
    ZVPopoverController popover;
};

TEST_F(PopoverLookupTest, FindsTheDocumentTabAndNothingInAStartTab)
{
    PDFWindowController* window = newWindow();
    auto* button = new QPushButton(QStringLiteral("Picker"));
    window->contentLayout()->insertWidget(0, button);
    PDFContents* document = window->openPDFDocumentWithURL(pdfURL("a.pdf"), true, true);
    ASSERT_TRUE(document);
    window->openNewTab();
    ASSERT_TRUE(qobject_cast<NewTabContents*>(window->tabStripModel()->getSelectedTabContents()));

    popover.showPopoverRelativeToRect(std::nullopt, button, PopoverEdge::bottom);
    EXPECT_EQ(popover.selectedContents(), nullptr);
    EXPECT_EQ(popover.selectedPDFView(), nullptr);

    window->tabStripModel()->selectTabContentsAt(0, true);
    EXPECT_EQ(popover.selectedContents(), static_cast<ZVDocumentTab*>(document));
    document->setSelectedPDFView(document->secondaryPDFView());
    EXPECT_EQ(popover.selectedPDFView(), document->secondaryPDFView());
    document->setSelectedPDFView(document->primaryPDFView());
    EXPECT_EQ(popover.selectedPDFView(), document->primaryPDFView());

    // Shown from the tab's own PDF view, it finds the same tab.
    popover.showPopoverRelativeToRect(std::nullopt, document->primaryPDFView(), PopoverEdge::bottom);
    EXPECT_EQ(popover.selectedContents(), static_cast<ZVDocumentTab*>(document));
}

} // namespace
