// Documents that change under the view: locked files, pages added or removed behind its back,
// and the selection of a document that goes away.

#include "ViewFixture.h"

#include <QPrinter>

namespace pdfviewtest {
namespace {

class PDFViewDocumentState : public ViewFixture {};

TEST_F(PDFViewDocumentState, ALockedDocumentShowsNothingUntilUnlocked)
{
    const QString plain = writePDFFile(letterPages(3), tempPath(), "plain.pdf");
    const QString locked = tempPath() + "/locked.pdf";
    QString output;
    ASSERT_EQ(zvtest::runTool("qpdf", {"--encrypt", "view", "master", "256", "--print=none", "--", plain, locked}, &output), 0)
        << output.toStdString();
    document = PDFDocument::documentWithFile(locked);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->isLocked());

    view->setDocument(document);
    EXPECT_EQ(view->currentPage(), nullptr);
    EXPECT_EQ(view->pageForPoint(QPointF(100, 100), true), nullptr);
    view->goToLastPage();
    view->waitForRendering();

    NotificationCounter pageChanges(PDFViewPageChangedNotification, view.get());
    ASSERT_TRUE(document->unlockWithPassword("view"));
    EXPECT_EQ(pageChanges.count(), 1);
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(0));
    EXPECT_EQ(view->documentSize().height(), 3 * (792 + 2 * PDFLayout::kPageBreakMargin));
    view->waitForRendering();
    EXPECT_TRUE(view->isSharp());

    // Unlocked with the user password, the file still forbids printing.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tempPath() + "/forbidden.pdf");
    EXPECT_FALSE(view->printWithPrinter(&printer));
    EXPECT_FALSE(QFile::exists(tempPath() + "/forbidden.pdf"));
}

TEST_F(PDFViewDocumentState, PageEditsAreLaidOutAtOnceAndKeepTheReadersPlace)
{
    show(letterPages(4));
    view->goToPage(document->pageAtIndex(2));
    const auto current = view->currentPage();
    ASSERT_TRUE(document->removePageAtIndex(0));
    EXPECT_EQ(view->documentSize().height(), 3 * (792 + 2 * PDFLayout::kPageBreakMargin));
    EXPECT_EQ(view->currentPage(), current) << "the page shown stays shown";
    EXPECT_EQ(view->currentPageIndex(), 1);
    EXPECT_EQ(view->pageRectInView(current.get()).top(), PDFLayout::kPageBreakMargin);

    Page wide;
    wide.mediaBox = QRectF(0, 0, 792, 612);
    auto other = open({wide});
    const auto moved = other->pageAtIndex(0);
    ASSERT_TRUE(document->insertPage(moved, 3));
    view->goToPage(moved);
    EXPECT_EQ(view->currentPage(), moved) << "a page is reachable right after it is inserted";
    EXPECT_EQ(view->pageRectInView(moved.get()).size(), QSizeF(792, 612));

    current->setRotation(90);
    EXPECT_EQ(view->pageRectInView(current.get()).size(), QSizeF(792, 612)) << "a turned page is laid out turned";
}

TEST_F(PDFViewDocumentState, ReplacingTheDocumentDropsItsSelectionAndHistory)
{
    show(letterPages(3));
    view->selectAll();
    view->goToPage(document->pageAtIndex(2));
    ASSERT_TRUE(view->canGoBack());
    NotificationCounter selectionChanges(PDFViewSelectionChangedNotification, view.get());
    view->setDocument(open(letterPages(2)));
    EXPECT_FALSE(view->currentSelection());
    EXPECT_EQ(selectionChanges.count(), 1);
    EXPECT_FALSE(view->canGoBack());
}

TEST_F(PDFViewDocumentState, TheWheelTurnsPagesInPagedModes)
{
    show(letterPages(3));
    view->setDisplayMode(kPDFDisplaySinglePage);
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(200, 200), viewport()->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    };
    for (int i = 0; i < 10 && view->verticalScrollBar()->value() < view->verticalScrollBar()->maximum(); ++i)
        wheel(-120);
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(0));
    wheel(-60);
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(0)) << "half a notch at the edge turns nothing";
    wheel(-60);
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(1));
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    wheel(120);
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(0));
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
}

} // namespace
} // namespace pdfviewtest
