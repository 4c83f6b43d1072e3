// Documents that change under the view: locked files, pages added or removed behind its back,
// and the selection of a document that goes away.

#include "ViewFixture.h"

#include "pdfkit/view/PDFPasswordPanel.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace pdfviewtest {
namespace {

class PDFViewDocumentState : public ViewFixture {};

TEST_F(PDFViewDocumentState, ALockedDocumentShowsNothingUntilUnlocked)
{
    const QString plain = writePDFFile(letterPages(3), tempPath(), "plain.pdf");
    const QString locked = tempPath() + "/locked.pdf";
    QString output;
    ASSERT_EQ(
        zvtest::runTool("qpdf", {"--encrypt", "view", "master", "256", "--print=none", "--", plain, locked}, &output),
        0)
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

// Types into the panel's field as a user would and ends with Return.
void typePassword(PDFView& view, const QString& password)
{
    QLineEdit* field = view.passwordPanel()->passwordField();
    QTest::keyClicks(field, password);
    QTest::keyClick(field, Qt::Key_Return);
}

TEST_F(PDFViewDocumentState, ALockedFileAsksForItsPasswordOverTheView)
{
    const struct {
        const char* file;
        const char* password;
        bool byButton;
    } cases[] = {
        {"qpdf-enc-R2_V1_U=view_O=master.pdf", "view", false},
        {"qpdf-enc-R3_V2_U=view_O=master.pdf", "master", false},
        {"qpdf-c-r3.pdf", "user2", true},
        {"qpdf-c-r4.pdf", "owner2", false},
        {"qpdf-enc-XI-R6_V5_U=view_O=master.pdf", "view", false},
        {"qpdf-enc-XI-R6_V5_U=view_O=master.pdf", "master", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with " + c.password);
        const QString path = zvtest::corpusPath(c.file);
        document = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(document);
        ASSERT_TRUE(document->isLocked());

        NotificationCounter documentChanges(PDFViewDocumentChangedNotification, view.get());
        view->setDocument(document);
        documentChanges.take();
        PDFPasswordPanel* panel = view->passwordPanel();
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisibleTo(view.get()));
        EXPECT_TRUE(view->viewport()->rect().contains(panel->geometry())) << "the whole panel is over the view";
        QLineEdit* field = panel->passwordField();
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field->accessibleName(), QStringLiteral("Password"));
        EXPECT_FALSE(panel->unlockButton()->accessibleName().isEmpty());
        EXPECT_FALSE(panel->showsWrongPassword());
        EXPECT_EQ(view->currentPage(), nullptr);
        // Focus given to the view goes on to the field: typing needs no click first.
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->clearFocus();
        view->setFocus(Qt::ActiveWindowFocusReason);
        EXPECT_TRUE(field->hasFocus());

        // A wrong password: said so, the field emptied for the next try, nothing shown.
        typePassword(*view, "not the password");
        EXPECT_TRUE(document->isLocked());
        EXPECT_TRUE(panel->showsWrongPassword());
        const auto wrong = panel->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(wrong.begin(), wrong.end(), [](QLabel* label) {
            return label->isVisibleTo(label->window()) && label->text() == QStringLiteral("Wrong password");
        }));
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_TRUE(panel->isVisibleTo(view.get()));
        EXPECT_EQ(documentChanges.count(), 0);

        // Return with nothing typed tries nothing.
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(document->isLocked());

        // The user or the owner password opens it; the pages show and the field is gone.
        if (c.byButton) {
            QTest::keyClicks(field, c.password);
            QTest::mouseClick(panel->unlockButton(), Qt::LeftButton);
        } else {
            typePassword(*view, c.password);
        }
        EXPECT_FALSE(document->isLocked());
        EXPECT_FALSE(panel->isVisibleTo(view.get()));
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_EQ(documentChanges.count(), 1) << "told again, now that there is something to show";
        ASSERT_EQ(document->pageCount(), 30);
        EXPECT_EQ(view->currentPage(), document->pageAtIndex(0));
        view->waitForRendering();
        EXPECT_TRUE(view->isSharp());

        // The next locked document starts afresh.
        auto next = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(next);
        view->setDocument(next);
        EXPECT_TRUE(panel->isVisibleTo(view.get()));
        EXPECT_FALSE(panel->showsWrongPassword());
        view->setDocument(nullptr);
        EXPECT_FALSE(panel->isVisibleTo(view.get()));
    }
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

// A paste puts in thousands of pages in steps: each step's change is laid out from the first page
// it changed, not by reading every page of the document again.
TEST_F(PDFViewDocumentState, APageChangeIsLaidOutFromTheFirstPageItChanged)
{
    show(letterPages(40));
    view->goToPage(document->pageAtIndex(5));
    const auto shown = view->currentPage();
    const double shownTop = view->pageRectInView(shown.get()).top();
    Page wide;
    wide.mediaBox = QRectF(0, 0, 792, 612);
    auto other = open({wide, wide, wide});
    const double row = 792 + 2 * PDFLayout::kPageBreakMargin;
    const double wideRow = 612 + 2 * PDFLayout::kPageBreakMargin;

    qint64 read = view->pagesReadForLayout();
    document->holdPageChanges();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(document->insertPage(other->pageAtIndex(0), 40 + i));
    document->releasePageChanges();
    EXPECT_EQ(view->pagesReadForLayout() - read, 3) << "pages added at the end";
    EXPECT_EQ(view->documentSize().height(), 40 * row + 3 * wideRow);
    const auto last = document->pageAtIndex(42);
    EXPECT_EQ(view->pageRectInView(last.get()).size(), QSizeF(792, 612));
    EXPECT_EQ(view->currentPage(), shown);
    EXPECT_EQ(view->pageRectInView(shown.get()).top(), shownTop);

    read = view->pagesReadForLayout();
    const auto wideInside = document->pageAtIndex(41);
    ASSERT_TRUE(document->insertPage(wideInside, 2));
    EXPECT_EQ(view->pagesReadForLayout() - read, 41) << "a page moved to the third place, and those after it";
    EXPECT_EQ(view->currentPage(), shown) << "the page shown stays shown";
    EXPECT_EQ(view->pageRectInView(shown.get()).top(), shownTop);

    read = view->pagesReadForLayout();
    ASSERT_TRUE(document->removePageAtIndex(42));
    ASSERT_TRUE(document->removePageAtIndex(41));
    EXPECT_EQ(view->pagesReadForLayout() - read, 0) << "the last two pages out: nothing after them to read";
    EXPECT_EQ(view->documentSize().height(), 40 * row + wideRow);
    // Laid out as a view given the document afresh lays it out.
    PDFView fresh;
    fresh.resize(view->size());
    fresh.setDocument(document);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh.isLayoutProvisional(); }, 10000));
    EXPECT_EQ(fresh.documentSize(), view->documentSize());
    for (int i = 0; i < document->pageCount(); ++i) {
        const auto page = document->pageAtIndex(i);
        EXPECT_EQ(fresh.pageRectInView(page.get()).size(), view->pageRectInView(page.get()).size()) << i;
    }
}

// The page shown taken away: the page after it takes its place (the one before it when it was the
// last), at the top of the view where it was, whatever went with it.
TEST_F(PDFViewDocumentState, ThePageShownTakenAwayLeavesItsPlaceToThePageAfterIt)
{
    struct Case {
        const char* what;
        int shown;
        std::vector<int> removed; // descending
        int expectedBefore;       // where the page expected to show was before
    };
    const Case cases[] = {
        {"the page shown", 2, {2}, 3},
        {"the last page, shown", 5, {5}, 4},
        {"the page shown and the page before it", 3, {3, 2}, 4},
        {"the page shown and the two after it", 1, {3, 2, 1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(letterPages(6));
        view->goToPage(document->pageAtIndex(c.shown));
        const auto expected = document->pageAtIndex(c.expectedBefore);
        // Taken away in one step, as the pages editor does, the pages kept for its undo.
        std::vector<std::shared_ptr<PDFPage>> kept;
        document->holdPageChanges();
        for (int index : c.removed) {
            kept.push_back(document->pageAtIndex(index));
            ASSERT_TRUE(document->removePageAtIndex(index));
        }
        document->releasePageChanges();
        EXPECT_EQ(view->currentPage(), expected);
        EXPECT_EQ(view->pageRectInView(expected.get()).top(), PDFLayout::kPageBreakMargin);
    }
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

TEST_F(PDFViewDocumentState, ALongDocumentShowsItsFirstPagesBeforeItsOtherPagesAreRead)
{
    // Letter pages first, then landscape ones: until they are read, the later pages stand in at
    // the size of the last page read.
    std::vector<Page> pages = letterPages(150);
    for (size_t i = 40; i < pages.size(); ++i)
        pages[i].mediaBox = QRectF(0, 0, 792, 612);
    const double margins = 2 * PDFLayout::kPageBreakMargin;
    const double wholeHeight = 40 * (792 + margins) + 110 * (612 + margins);

    struct Case {
        const char* name;
        std::function<void(PDFView&, PDFDocument&)> act;
        int expectedPage; // the page shown afterwards
    };
    const std::vector<Case> cases = {
        {"the pages on screen turn sharp", [](PDFView& v, PDFDocument&) { v.waitForRendering(); }, 0},
        {"a page further on is asked for", [](PDFView& v, PDFDocument& d) { v.goToPage(d.pageAtIndex(120)); }, 120},
        {"the whole layout is asked for", [](PDFView& v, PDFDocument&) { v.completeLayout(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document = open(pages);
        ASSERT_TRUE(document);
        NotificationCounter laidOut(PDFViewPagesLaidOutNotification, view.get());
        view->setDocument(document);
        ASSERT_TRUE(view->isLayoutProvisional());
        EXPECT_EQ(view->documentSize().height(), 150 * (792 + margins)) << "read: the first pages only";
        EXPECT_EQ(view->currentPageIndex(), 0);

        c.act(*view, *document);
        const auto shown = document->pageAtIndex(c.expectedPage);
        const QSizeF shownSize = c.expectedPage >= 40 ? QSizeF(792, 612) : QSizeF(612, 792);
        if (c.expectedPage > 0) {
            // Gone to before the rest is read: that page and its neighbours are read at once.
            EXPECT_TRUE(view->isLayoutProvisional());
            EXPECT_EQ(view->currentPageIndex(), c.expectedPage);
            EXPECT_EQ(view->pageRectInView(shown.get()).size(), shownSize);
            EXPECT_EQ(view->pageRectInView(shown.get()).top(), PDFLayout::kPageBreakMargin);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isLayoutProvisional(); }, 10000));
        EXPECT_EQ(laidOut.count(), 1);
        EXPECT_EQ(view->documentSize().height(), wholeHeight);
        EXPECT_EQ(view->currentPageIndex(), c.expectedPage);
        EXPECT_EQ(view->pageRectInView(shown.get()).size(), shownSize);
        if (c.expectedPage > 0) {
            EXPECT_EQ(view->pageRectInView(shown.get()).top(), PDFLayout::kPageBreakMargin)
                << "the reader's place is kept";
        }
    }

    // A short document is laid out whole at once.
    show(letterPages(12));
    EXPECT_FALSE(view->isLayoutProvisional());
}

TEST_F(PDFViewDocumentState, ALongDocumentIsLaidOutInStepsThatReadEachPageOnce)
{
    // Enough pages for several steps; a step that read again every page read before it would
    // read thousands of pages more than the document has.
    constexpr int kPages = 2500;
    std::vector<Page> pages = letterPages(kPages);
    for (size_t i = 1000; i < pages.size(); ++i)
        pages[i].mediaBox = QRectF(0, 0, 792, 612);
    const double margins = 2 * PDFLayout::kPageBreakMargin;
    const double wholeHeight = 1000 * (792 + margins) + (kPages - 1000) * (612 + margins);

    struct Case {
        const char* name;
        std::function<void(PDFView&, PDFDocument&)> act;
        int expectedPage;
    };
    const std::vector<Case> cases = {
        {"the pages on screen turn sharp", [](PDFView& v, PDFDocument&) { v.waitForRendering(); }, 0},
        {"a page far on is gone to first", [](PDFView& v, PDFDocument& d) { v.goToPage(d.pageAtIndex(2200)); }, 2200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document = open(pages);
        ASSERT_TRUE(document);
        const qint64 readBefore = view->pagesReadForLayout();
        const qint64 rowsBefore = view->rowsLaidOut();
        const qint64 stepsBefore = view->layoutStepsTaken();
        view->setDocument(document);
        ASSERT_TRUE(view->isLayoutProvisional());
        c.act(*view, *document);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLayoutProvisional(); }, 30000));
        EXPECT_EQ(view->pagesReadForLayout() - readBefore, kPages);
        // Each step places the rows of its own pages; the pages not read yet stand in without
        // rows of their own. Placing every row again on each step came to several times the
        // document's rows. After a far go-to, the pages around it are given first and those
        // before them stand in at the size of the last page read: a step whose pages turn out
        // larger also moves the rows after it, up to the page gone to and its neighbours. Steps
        // end on a time budget, so how many there are depends on the machine.
        const qint64 steps = view->layoutStepsTaken() - stepsBefore;
        const qint64 rowsMovedPerStep = c.expectedPage == 0 ? 0 : c.expectedPage + 16;
        EXPECT_LE(view->rowsLaidOut() - rowsBefore, kPages + kPages / 10 + steps * rowsMovedPerStep);
        EXPECT_EQ(view->documentSize().height(), wholeHeight);
        EXPECT_EQ(view->currentPageIndex(), c.expectedPage);
        const auto last = document->pageAtIndex(kPages - 1);
        EXPECT_EQ(view->pageRectInView(last.get()).size(), QSizeF(792, 612));
    }
}

// Counts paints of the whole of a widget.
class WholePaintCounter : public QObject {
public:
    explicit WholePaintCounter(QWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint
            && static_cast<QPaintEvent*>(event)->rect() == m_widget->rect())
            ++count;
        return false;
    }

private:
    QWidget* m_widget;
};

TEST_F(PDFViewDocumentState, LayoutStepsOffTheScreenDrawNothingAgain)
{
    // Each step of a long layout drew the whole view again though nothing on screen moved: the
    // window system then copied the window on every step, and the next paint waited for it.
    // The steps run whenever events are handled, so a busy machine can lay a document out whole
    // while its first page is still being drawn: then a longer one is watched instead.
    WholePaintCounter paints(view->viewport());
    qint64 rowsBefore = -1;
    for (const int pages : {2500, 10000, 40000}) {
        document = open(letterPages(pages));
        ASSERT_TRUE(document);
        view->setDocument(document);
        ASSERT_TRUE(view->isLayoutProvisional());
        view->waitForRendering();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
        if (view->isLayoutProvisional()) {
            paints.count = 0;
            rowsBefore = view->rowsLaidOut();
            break;
        }
    }
    if (rowsBefore < 0)
        GTEST_SKIP() << "the machine laid out 40,000 pages before their first page was drawn";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLayoutProvisional(); }, 60000));
    QCoreApplication::processEvents();
    ASSERT_GT(view->rowsLaidOut() - rowsBefore, 0) << "the steps came after the counting began";
    EXPECT_EQ(paints.count, 0);

    // A step that reads the pages on screen draws them.
    document = open(letterPages(2500));
    view->setDocument(document);
    ASSERT_TRUE(view->isLayoutProvisional());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    paints.count = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isLayoutProvisional(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_GE(paints.count, 1);
}

} // namespace
} // namespace pdfviewtest
