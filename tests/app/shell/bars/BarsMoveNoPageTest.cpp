// The annotation bar appears and goes above the PDF views, in a real document window: what the
// pointer is over stays under it, so the second click of a double click lands where the first
// did.

#include "../ShellTestSupport.h"

#include "TestSupport.h"
#include "annotations/ZVAnnotationClasses.h"
#include "annotations/ZVAnnotationKinds.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "pdfview/ZVScaleModeController.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/bars/PDFSecondaryToolbar.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>

using namespace shelltest;

namespace {

class BarsMoveNoPageTest : public ShellTest {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        const QString path = folder() + QStringLiteral("/notes.pdf");
        ASSERT_FALSE(zvtest::copyFixture(QStringLiteral("notes.pdf"), path).isEmpty());
        window = newWindow();
        window->window()->resize(1000, 700);
        contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
        ASSERT_TRUE(contents);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        window->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
        drainEvents();
        view = contents->primaryPDFView();
        ASSERT_TRUE(view->document());
        page = view->document()->pageAtIndex(0);
        for (const auto& annotation : page->annotations())
            if (std::dynamic_pointer_cast<ZVAnnotationFreeText>(annotation))
                freeText = annotation;
        ASSERT_TRUE(freeText);
    }

    // Where a point of the page is on the screen now.
    QPoint onScreen(QPointF pagePoint) const
    {
        return view->viewport()->mapToGlobal(view->convertPointFromPage(pagePoint, page.get()).toPoint());
    }
    int stripHeight() const { return contents->secondaryToolbar()->height(); }

    PDFWindowController* window = nullptr;
    PDFContents* contents = nullptr;
    ZVPDFView* view = nullptr;
    std::shared_ptr<PDFPage> page;
    std::shared_ptr<PDFAnnotation> freeText;
};

TEST_F(BarsMoveNoPageTest, ShowingOrHidingTheBarLeavesThePagesWhereTheyAreOnScreen)
{
    struct Case {
        const char* name;
        std::function<void(BarsMoveNoPageTest&)> prepare;
    };
    const Case cases[] = {
        {"at the top of the document", [](BarsMoveNoPageTest& t) { t.view->verticalScrollBar()->setValue(0); }},
        {"scrolled down", [](BarsMoveNoPageTest& t) { t.view->verticalScrollBar()->setValue(120); }},
        {"fitting the page", [](BarsMoveNoPageTest& t) { t.view->setScaleMode(PDFViewScaleMode::fitPage); }},
        {"fitting the width", [](BarsMoveNoPageTest& t) { t.view->setScaleMode(PDFViewScaleMode::fitWidth); }},
    };
    const QPointF mark = freeText->bounds().center();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(*this);
        drainEvents();
        ASSERT_EQ(stripHeight(), 0);
        const QPoint before = onScreen(mark);
        const double scale = view->scaleFactor();

        // Shown by the toolbar's toggle, by selecting an annotation; hidden by both again.
        contents->setIsAnnBarPinned(true);
        drainEvents();
        ASSERT_EQ(stripHeight(), PDFSecondaryToolbar::kHeight);
        EXPECT_EQ(onScreen(mark), before) << "the bar appeared";
        EXPECT_DOUBLE_EQ(view->scaleFactor(), scale);
        contents->setIsAnnBarPinned(false);
        drainEvents();
        ASSERT_EQ(stripHeight(), 0);
        EXPECT_EQ(onScreen(mark), before) << "the bar went";

        view->setSelectedAnn(freeText);
        drainEvents();
        ASSERT_EQ(stripHeight(), PDFSecondaryToolbar::kHeight);
        EXPECT_EQ(onScreen(mark), before) << "selected";
        view->setSelectedAnn(nullptr);
        drainEvents();
        ASSERT_EQ(stripHeight(), 0);
        EXPECT_EQ(onScreen(mark), before) << "deselected";
    }
}

// The program starts with the bar hidden: the first click selects the text box and brings the
// bar, and the second, at the same place on the screen, must still be on the box.
TEST_F(BarsMoveNoPageTest, DoubleClickingATextBoxWithTheBarHiddenEditsIt)
{
    ASSERT_EQ(stripHeight(), 0);
    const QRectF bounds = freeText->bounds();
    const QPoint target = onScreen(bounds.center());
    QWidget* viewport = view->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->mapFromGlobal(target));
    drainEvents();
    EXPECT_EQ(view->selectedAnn(), freeText);
    ASSERT_EQ(stripHeight(), PDFSecondaryToolbar::kHeight) << "selecting shows the bar";
    // Where the second click of the pair lands, now that the bar is there.
    const QPoint second = viewport->mapFromGlobal(target);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, second);
    drainEvents();
    EXPECT_EQ(view->selectedAnn(), freeText) << "the second click found the box";
    EXPECT_TRUE(YExtensions::isEditing(*freeText)) << "and opened its editor";
    EXPECT_EQ(freeText->bounds(), bounds) << "clicks in place move nothing";

    // Escape ends the editing; the keyboard stays with the page, for its keys to go on working.
    QWidget* field = QApplication::focusWidget();
    ASSERT_TRUE(field && view->isAncestorOf(field)) << "the box's editor has the keyboard";
    QTest::keyClick(field, Qt::Key_Escape);
    drainEvents();
    EXPECT_FALSE(YExtensions::isEditing(*freeText));
    EXPECT_EQ(QApplication::focusWidget(), view);
}

} // namespace
