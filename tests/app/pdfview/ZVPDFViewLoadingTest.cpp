/*
 * Drives ZVPDFView through requesting, replacing and releasing a document, and checks the state it
 * leaves on the view, the document and the undo stack. A request made on a view without a parent
 * waits, and then runs inside the call that gives the view a parent or shows it. Failure alerts,
 * and the end of some loads, come only when events are processed, so tests look at the state both
 * before and after drainEvents. The recent documents list and the held-document finder are shared
 * beyond a single test, so tests that touch them clear them or put them back.
 */
#include "pdfview/ZVPDFView.h"

#include "ZVPDFViewTestSupport.h"

#include "document/PDFSavingService.h"
#include "document/ZVDefaults.h"
#include "document/ZVPage.h"
#include "desktop/RecentDocuments.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/view/PDFPasswordPanel.h"

#include "LoggedWarnings.h"
#include "TestSupport.h"
#include "app/RecordingSaver.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace zvpdfviewtest;

namespace {

// Members are destroyed in reverse order: the window goes first and deletes the views parented to
// it, then the temporary folder goes. All of this happens after the locals of a test body are
// gone, so a view left in the window outlives the alerts, defaults and save handlers that the test
// set up.
class ZVPDFViewLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service installs itself as the receiver of saves when first used; make it now so
        // that a test's own receiver is not replaced halfway.
        PDFSavingService::shared();
        // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can rely on the
        // file being there.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Sample Report.pdf");
        ASSERT_FALSE(zvtest::copyFixture("text.pdf", path).isEmpty());
        url = QUrl::fromLocalFile(path);
        window.resize(800, 900);
    }

    // A view in a window.
    ZVPDFView* placedView()
    {
        // The window owns the view as its Qt parent, so a test deletes it only when it needs the
        // view gone early. Having this parent is enough for loadDocument to load at once, although
        // the window is not shown.
        auto* view = new ZVPDFView(&window);
        view->resize(600, 800);
        return view;
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/load-XXXXXX"};
    QString path;
    QUrl url;
    QWidget window;
};

TEST_F(ZVPDFViewLoadingTest, AViewOutsideAWindowWaitsAndLoadsWhenPlaced)
{
    // The notification is expected from the request itself: one entry exists while document() is
    // still null.
    NotificationLog urlChanges({PDFView_URLDidChange});
    ZVPDFView view;
    view.loadDocument(url);
    EXPECT_EQ(view.document(), nullptr);
    EXPECT_EQ(view.title(), "Sample Report");
    EXPECT_EQ(view.fileURL(), url);
    ASSERT_EQ(urlChanges.entries.size(), 1u);
    EXPECT_EQ(urlChanges.entries[0].object, &view);

    // Gaining a parent runs the waiting request before setParent returns, which is why no events
    // are drained before the checks below.
    view.setParent(&window);
    const auto document = view.zvDocument();
    ASSERT_TRUE(document);
    EXPECT_FALSE(view.isLoading());
    EXPECT_TRUE(view.pendingURL().isEmpty());
    EXPECT_EQ(document->fileURL(), url);
    EXPECT_EQ(document->pdfView(), &view);
    EXPECT_EQ(document->delegate(), static_cast<PDFDocumentDelegate*>(&view));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVPage>(document->pageAtIndex(0)));
    EXPECT_EQ(view.title(), "Sample Report");
    view.setParent(nullptr);
}

TEST_F(ZVPDFViewLoadingTest, ANewUntitledDocumentIsNotARecentDocument)
{
    // The list is shared, so it is emptied first; otherwise an entry from elsewhere would fail the
    // check at the end.
    RecentDocuments::shared().clearRecentDocuments();
    ZVPDFView* view = placedView();
    // An empty URL asks for a new document instead of a file.
    view->loadDocument(QUrl());
    ASSERT_TRUE(view->zvDocument());
    EXPECT_TRUE(view->zvDocument()->fileURL().isEmpty());
    EXPECT_EQ(view->title(), "Untitled");
    EXPECT_FALSE(view->pendingNewDocument());
    // Notes are made in the background. Without this wait the list could look empty only because a
    // note had not arrived yet.
    RecentDocuments::shared().waitForBackgroundNotes();
    EXPECT_TRUE(RecentDocuments::shared().recentDocumentURLs().isEmpty());
}

TEST_F(ZVPDFViewLoadingTest, TitleOfAViewWithNothing)
{
    ZVPDFView view;
    EXPECT_EQ(view.title(), "(empty)");
    EXPECT_TRUE(view.fileURL().isEmpty());
}

TEST_F(ZVPDFViewLoadingTest, AnUnreadableFileIsReportedOnceAndEndsTheLoad)
{
    ScriptedAlerts presenter;
    const zvtest::LoggedWarnings warnings;
    // The space and the percent sign tell a plain path from an encoded one: in URL form they
    // become %20 and %25, while the alert and the title must show them as typed.
    const QString broken = dir.filePath("broken 100%.pdf");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is no PDF at all");
    file.close();
    const QUrl brokenURL = QUrl::fromLocalFile(broken);
    // Reading the same file directly gives the reason that the log is later searched for, so the
    // wording of the message is not fixed here.
    PDFError expected;
    ASSERT_FALSE(PDFDocument::documentWithFile(broken, &expected));
    ASSERT_EQ(expected.kind, PDFErrorKind::NotPDF);

    // A view in a pane that is not yet in the tab's window, as a new tab builds it.
    QWidget pane;
    auto* view = new ZVPDFView(&pane);
    view->resize(600, 800);
    view->loadDocument(brokenURL);
    EXPECT_TRUE(presenter.shown.empty()) << "shown on a later turn";
    drainEvents();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].messageText, QStringLiteral("Can't read file: \"file://%1\"").arg(broken));
    EXPECT_TRUE(warnings.text().contains(expected.message)) << "the PDF layer's reason is logged";
    EXPECT_FALSE(view->isLoading());
    EXPECT_TRUE(view->pendingURL().isEmpty());
    EXPECT_EQ(view->document(), nullptr);
    EXPECT_TRUE(view->fileURL().isEmpty());
    EXPECT_EQ(view->title(), "broken 100%") << "the tab still says which file it was";

    // The pane joins the window and is shown: the answered request is not tried again.
    pane.setParent(&window);
    window.show();
    drainEvents();
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_FALSE(view->isLoading());

    // Asking again is a new attempt, reported again.
    view->loadDocument(brokenURL);
    drainEvents();
    EXPECT_EQ(presenter.shown.size(), 2u);
    EXPECT_FALSE(view->isLoading());

    // A file that reads names the view from then on.
    view->loadDocument(url);
    ASSERT_TRUE(view->document());
    view->setDocument(nullptr);
    // Without the successful load in between, the title would still be "broken 100%"; after it, an
    // emptied view has no name left to show.
    EXPECT_EQ(view->title(), "(empty)");
    window.hide();
}

TEST_F(ZVPDFViewLoadingTest, AFailedLoadKeepsThePreviousDocument)
{
    ScriptedAlerts presenter;
    ZVPDFView* view = placedView();
    view->loadDocument(url);
    const auto shown = view->document();
    ASSERT_TRUE(shown);
    // No file of this name was ever put in the folder, so the load fails and the view must still
    // hold the very same document object.
    view->loadDocument(QUrl::fromLocalFile(dir.filePath("missing.pdf")));
    drainEvents();
    EXPECT_EQ(view->document(), shown);
    EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST(ZVPDFViewFragments, OnlyAWholeDecimalNumberNamesAPage)
{
    struct Case {
        const char* fragment;
        // Empty means that the fragment is not a number, which keeps it apart from real results
        // such as 0 and -1.
        std::optional<qint64> index;
    };
    // A sign and leading zeros are accepted, so "+2" gives 2 and "007" gives 7, but spaces,
    // trailing letters and hex are not. The twenty nines exceed the largest qint64,
    // 9223372036854775807, and give no value instead of a wrapped one. Range is not checked at
    // this stage: -1 comes back as -1.
    const Case cases[] = {{"0", 0},
                          {"+2", 2},
                          {"-1", -1},
                          {"2a", std::nullopt},
                          {" 1", std::nullopt},
                          {"1 ", std::nullopt},
                          {"", std::nullopt},
                          {"0x10", std::nullopt},
                          {"99999999999999999999", std::nullopt},
                          {"007", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        QUrl url = QUrl::fromLocalFile("/tmp/a.pdf");
        url.setFragment(QString::fromLatin1(c.fragment));
        EXPECT_EQ(ZVPDFView::pageIndexFromFragment(url), c.index);
    }
    // A URL with no fragment at all gives the same answer as one with an empty fragment.
    EXPECT_EQ(ZVPDFView::pageIndexFromFragment(QUrl::fromLocalFile("/tmp/a.pdf")), std::nullopt);
}

TEST_F(ZVPDFViewLoadingTest, AFragmentShowsItsPageOnTheNextTurn)
{
    struct Case {
        QString fragment;
        int expectedPage;
    };
    // The file has 4 pages, so valid indexes run from 0 to 3. "1" and "+1" reach page 1, while
    // "-1", "9" and "x" name no page and leave the view on page 0. An expected page of 0 therefore
    // also marks the cases where no page was requested, which the isLoading check below uses.
    const Case cases[] = {{"1", 1}, {"+1", 1}, {"-1", 0}, {"9", 0}, {"x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment.toStdString());
        ScopedDefault remember(ZVDefaults::RememberLastPositionKey, 1);
        ZVPDFView* view = placedView();
        QUrl withPage = url;
        withPage.setFragment(c.fragment);
        view->loadDocument(withPage);
        ASSERT_TRUE(view->document());
        ASSERT_EQ(view->document()->pageCount(), 4);
        EXPECT_EQ(view->zvDocument()->fileURL(), url) << "the fragment is no part of the file";
        EXPECT_EQ(view->isLoading(), c.expectedPage == 0) << "a requested page ends loading at once";
        // The cases without a usable page finish loading here, and the requested page becomes the
        // current one by this point.
        drainEvents();
        EXPECT_FALSE(view->isLoading());
        EXPECT_EQ(view->currentPageIndex(), c.expectedPage);
        delete view;
    }
}

TEST_F(ZVPDFViewLoadingTest, RecentDocumentsUnlessHistoryIsDisabled)
{
    struct Case {
        QVariant disableHistory;
        bool noted;
    };
    // Only the value 1 turns the notes off. An unset default, 0 and 2 all leave them on, so the
    // setting is not read as "anything but zero".
    const Case cases[] = {{QVariant(), true}, {0, true}, {2, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disableHistory.toString().toStdString());
        RecentDocuments::shared().clearRecentDocuments();
        // Stays empty for the invalid QVariant, so that case runs with the default untouched
        // rather than set to some value.
        std::optional<ScopedDefault> setting;
        if (c.disableHistory.isValid())
            setting.emplace(ZVDefaults::DisableHistoryKey, c.disableHistory);
        ZVPDFView* view = placedView();
        QUrl withPage = url;
        withPage.setFragment("1");
        view->loadDocument(withPage);
        ASSERT_TRUE(view->document());
        RecentDocuments::shared().waitForBackgroundNotes();
        const QList<QUrl> recent = RecentDocuments::shared().recentDocumentURLs();
        // The request carried the fragment "1", yet the entry looked for is the plain file URL.
        EXPECT_EQ(recent.contains(url), c.noted);
        delete view;
    }
    RecentDocuments::shared().clearRecentDocuments();
}

TEST_F(ZVPDFViewLoadingTest, TheDefaultScaleModeIsApplied)
{
    ScopedDefault fit(ZVDefaults::DefaultScaleModeKey, 1);
    ZVPDFView* view = placedView();
    view->loadDocument(url);
    EXPECT_EQ(view->scaleMode(), PDFViewScaleMode::fitWidth);
    EXPECT_FALSE(view->isLoading());
    ASSERT_TRUE(view->currentPage());
    const double pageWidth = view->currentPage()->boundsForBox(view->displayBox()).width();
    // Fit to width leaves out the scroller. The view is 600 wide, so with a scroller of 15 and a
    // page 612 wide the factor would be 585 / 612, about 0.956.
    EXPECT_NEAR(view->scaleFactor(), (view->width() - view->scrollerWidth()) / pageWidth, 1e-6);

    // 7 is not a known mode and must leave the scale mode at none. It covers the earlier setting
    // of the same key, and being declared later it is also undone first.
    ScopedDefault junk(ZVDefaults::DefaultScaleModeKey, 7);
    ZVPDFView* other = placedView();
    other->loadDocument(url);
    EXPECT_EQ(other->scaleMode(), PDFViewScaleMode::none);
}

TEST_F(ZVPDFViewLoadingTest, ALockedFileOpensWhenItsPasswordIsTypedOverTheView)
{
    const QString source = zvtest::corpusPath("qpdf-c-r4.pdf");
    const QString lockedPath = dir.filePath("Locked.pdf");
    ASSERT_FALSE(zvtest::copyFixture(source, lockedPath).isEmpty());
    // Asks for a fit to width that cannot be worked out while the file is locked, so the check
    // after unlocking shows that it was applied later.
    ScopedDefault fit(ZVDefaults::DefaultScaleModeKey, 1);
    ScopedDefault noPosition(ZVDefaults::RememberLastPositionKey, 0);

    ZVPDFView* view = placedView();
    view->loadDocument(QUrl::fromLocalFile(lockedPath));
    drainEvents();
    const auto document = view->zvDocument();
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->isLocked());
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->title(), "Locked");
    ASSERT_TRUE(view->passwordPanel());
    // The window is never shown, so isVisible would be false whatever the panel does. isVisibleTo
    // asks whether the panel would show if the view did.
    EXPECT_TRUE(view->passwordPanel()->isVisibleTo(view));

    QLineEdit* field = view->passwordPanel()->passwordField();
    // This password does not open the file, so the document stays locked and the panel reports it.
    QTest::keyClicks(field, "owner");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(document->isLocked());
    EXPECT_TRUE(view->passwordPanel()->showsWrongPassword());

    // The test does not clear the field, so this works only if the rejected text is gone or
    // replaced by typing; otherwise the panel would try "owneruser2".
    QTest::keyClicks(field, "user2");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_FALSE(document->isLocked());
    EXPECT_FALSE(view->passwordPanel()->isVisibleTo(view));
    ASSERT_EQ(document->pageCount(), 30);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVPage>(document->pageAtIndex(0)));
    EXPECT_EQ(view->currentPage(), document->pageAtIndex(0));
    // The load step's fit, now that there is a page to fit.
    const double pageWidth = view->currentPage()->boundsForBox(view->displayBox()).width();
    EXPECT_NEAR(view->scaleFactor(), (view->width() - view->scrollerWidth()) / pageWidth, 1e-6);
    ASSERT_TRUE(document->bookmarks());
    EXPECT_TRUE(document->bookmarks()->empty());
    EXPECT_TRUE(document->outlineRoot()) << "the file's outline is readable now";
    // Unlocking and fitting must not count as edits.
    EXPECT_EQ(document->numberOfChanges(), 0);
    view->setDocument(nullptr);
}

TEST_F(ZVPDFViewLoadingTest, ADocumentStillBeingSavedIsTakenOver)
{
    auto held = ZVDocument::documentWithURL(url, nullptr);
    ASSERT_TRUE(held);
    // Gives the held document a count that a fresh read of the file would not have, so finding 3
    // at the end shows that the document was taken over as it was.
    held->setNumberOfAnnotationChanges(3);
    const auto bookmarks = held->bookmarks();
    QUrl asked;
    // The finder refers to locals of this test, so the previous one has to be put back before the
    // test returns.
    const auto previous = ZVPDFView::setHeldDocumentFinder([&](const QUrl& file) {
        asked = file;
        return file == url ? held : nullptr;
    });
    ZVPDFView* view = placedView();
    QUrl withPage = url;
    withPage.setFragment("1");
    view->loadDocument(withPage);
    ZVPDFView::setHeldDocumentFinder(previous);

    // The finder is asked with the plain file URL. Had the fragment "1" been left on, the
    // comparison with url would fail and the file would be read a second time.
    EXPECT_EQ(asked, url);
    EXPECT_EQ(view->zvDocument(), held);
    EXPECT_EQ(held->delegate(), static_cast<PDFDocumentDelegate*>(view));
    EXPECT_EQ(held->pdfView(), view);
    EXPECT_EQ(held->numberOfAnnotationChanges(), 3);
    EXPECT_EQ(held->bookmarks().has_value(), bookmarks.has_value());
}

TEST_F(ZVPDFViewLoadingTest, LettingGoOfAChangedDocumentQueuesItForSaving)
{
    std::vector<std::shared_ptr<ZVDocument>> queued;
    // Records the document instead of writing it, so the tests can count what was queued.
    const zvtest::ScopedSaveHandler queue([&](const std::shared_ptr<ZVDocument>& document) {
        queued.push_back(document);
        return true;
    });

    ZVPDFView* view = placedView();
    view->loadDocument(url);
    const auto first = view->zvDocument();
    ASSERT_TRUE(first);

    // Unchanged: not queued, no longer linked to the view.
    view->setDocument(nullptr);
    EXPECT_TRUE(queued.empty());
    EXPECT_EQ(first->pdfView(), nullptr);

    view->loadDocument(url);
    const auto second = view->zvDocument();
    ASSERT_TRUE(second);
    second->setNumberOfAnnotationChanges(1);
    // Setting the shown document again lets nothing go.
    view->setDocument(second);
    EXPECT_TRUE(queued.empty());

    view->setDocument(nullptr);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], second);
    EXPECT_EQ(second->pdfView(), nullptr);
}

TEST_F(ZVPDFViewLoadingTest, UndoDoesNotReachBackToTheDocumentShownBefore)
{
    std::vector<std::shared_ptr<ZVDocument>> queued;
    const zvtest::ScopedSaveHandler queue([&](const std::shared_ptr<ZVDocument>& document) {
        queued.push_back(document);
        return true;
    });
    // A second copy under another name gives a different URL, so the view has to replace its
    // document.
    const QString otherPath = dir.filePath("Other.pdf");
    ASSERT_FALSE(zvtest::copyFixture("text.pdf", otherPath).isEmpty());

    ZVPDFView* view = placedView();
    view->loadDocument(url);
    const auto first = view->zvDocument();
    ASSERT_TRUE(first && view->undoManager());
    view->rotatePageAtIndex(1, 90);
    drainEvents();
    ASSERT_TRUE(view->undoManager()->canUndo());

    view->loadDocument(QUrl::fromLocalFile(otherPath));
    const auto second = view->zvDocument();
    ASSERT_TRUE(second);
    ASSERT_NE(second, first);
    EXPECT_FALSE(view->undoManager()->canUndo());
    EXPECT_FALSE(view->undoManager()->canRedo());
    // With nothing to undo this must do nothing. A step left over from the first document would
    // turn its page 1 back from 90 to 0.
    view->undoManager()->undo();
    EXPECT_EQ(first->pageAtIndex(1)->rotation(), 90) << "the letting-go document keeps its change";
    EXPECT_EQ(first->numberOfPageChanges(), 1);
    EXPECT_EQ(second->numberOfChanges(), 0);

    // Undo still works on the new document.
    view->rotatePageAtIndex(0, 180);
    drainEvents();
    view->undoManager()->undo();
    EXPECT_EQ(second->pageAtIndex(0)->rotation(), 0);

    // Lets the document go while the recording handler still exists, since the window deletes the
    // view only after the locals of this test are gone.
    view->setDocument(nullptr);
}

TEST_F(ZVPDFViewLoadingTest, ADestroyedViewLeavesItsDocumentWithoutDelegateAndItsChangesQueued)
{
    std::vector<std::shared_ptr<ZVDocument>> queued;
    const zvtest::ScopedSaveHandler queue([&](const std::shared_ptr<ZVDocument>& document) {
        queued.push_back(document);
        return true;
    });
    ZVPDFView* view = placedView();
    view->loadDocument(url);
    const auto document = view->zvDocument();
    ASSERT_TRUE(document);
    document->setNumberOfAnnotationChanges(2);
    // The test still shares ownership of the document, which therefore outlives the view. Its
    // delegate and view pointers must be cleared here, or they would dangle.
    delete view;
    EXPECT_EQ(document->delegate(), nullptr);
    EXPECT_EQ(document->pdfView(), nullptr);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], document);
}

TEST_F(ZVPDFViewLoadingTest, AStandaloneViewLoadsWhenShown)
{
    // Made without a parent, so the unique_ptr is the owner, and the request waits for show() as
    // it would otherwise wait for setParent.
    std::unique_ptr<ZVPDFView> view(ZVPDFView::createStandalone(url));
    EXPECT_EQ(view->document(), nullptr);
    view->resize(500, 600);
    view->show();
    ASSERT_TRUE(view->zvDocument());
    EXPECT_EQ(view->title(), "Sample Report");
}

} // namespace
