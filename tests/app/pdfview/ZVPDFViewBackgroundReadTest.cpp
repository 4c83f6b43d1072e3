// Files read on a worker: the view waits with the file's name, the window's thread goes on
// answering however long the read takes, and a read nobody waits for any more is given up.

#include "pdfview/ZVPDFView.h"

#include "ZVPDFViewTestSupport.h"

#include "document/PDFSavingService.h"
#include "document/ZVDocumentReadAhead.h"
#include "document/ZVDocumentReader.h"
#include "document/ZVPage.h"
#include "pdfkit/core/PDFPage.h"

#include "LoggedWarnings.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace zvpdfviewtest;

namespace {

class ZVPDFViewBackgroundReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PDFSavingService::shared();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("Sample Report.pdf");
        ASSERT_FALSE(zvtest::copyFixture("text.pdf", path).isEmpty());
        url = QUrl::fromLocalFile(path);
        ZVPDFView::setReadsFilesInBackground(true);
        window.resize(800, 900);
    }
    void TearDown() override
    {
        ZVPDFView::setReadsFilesInBackground(false);
        ZVDocumentReadAhead::dropAll();
        // No read of one test may answer in the next.
        QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);
        drainEvents();
    }

    ZVPDFView* placedView()
    {
        auto* view = new ZVPDFView(&window);
        view->resize(600, 800);
        return view;
    }

    // A file in the folder that is no PDF at all; empty where it cannot be written.
    QString noPdfFile()
    {
        const QString broken = dir.filePath("broken.pdf");
        QFile file(broken);
        if (!file.open(QIODevice::WriteOnly) || file.write("this is no PDF at all") < 0)
            return {};
        return broken;
    }

    // A file that starts as a PDF and then holds `size` bytes of nothing: no cross-reference
    // table is found, and repairing it scans every byte (tens of seconds at 2 GB). Sparse, so it
    // takes no room on the disk.
    QString hugeDamagedFile(off_t size)
    {
        const QString name = dir.filePath("huge.pdf");
        const QByteArray native = QFile::encodeName(name);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        const char header[] = "%PDF-1.7\n";
        EXPECT_EQ(::write(fd, header, sizeof header - 1), ssize_t(sizeof header - 1));
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return name;
    }

    // The file's document, read on a worker, taken in by `view` as the load step takes one in.
    void expectTakenInByTheView(const std::shared_ptr<ZVDocument>& document, ZVPDFView* view)
    {
        EXPECT_EQ(document->fileURL(), url);
        EXPECT_EQ(document->thread(), QThread::currentThread());
        EXPECT_EQ(document->pdfView(), view);
        EXPECT_EQ(document->delegate(), static_cast<PDFDocumentDelegate*>(view));
        EXPECT_TRUE(document->bookmarks().has_value());
        EXPECT_TRUE(std::dynamic_pointer_cast<ZVPage>(document->pageAtIndex(0)));
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/read-XXXXXX"};
    QString path;
    QUrl url;
    QWidget window;
};

TEST_F(ZVPDFViewBackgroundReadTest, TheViewWaitsWithTheFilesNameThenShowsItAsTheLoadStepWould)
{
    NotificationLog urlChanges({PDFView_URLDidChange});
    ZVPDFView* view = placedView();
    QUrl withPage = url;
    withPage.setFragment(QStringLiteral("1"));
    view->loadDocument(withPage);

    // Nothing was read in the load step: the view waits with the file's name.
    EXPECT_EQ(view->document(), nullptr);
    EXPECT_TRUE(view->isReadingFile());
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(view->title(), "Sample Report");
    EXPECT_EQ(view->fileURL(), withPage);

    QTRY_VERIFY_WITH_TIMEOUT(view->document() != nullptr, 10000);
    const auto document = view->zvDocument();
    ASSERT_TRUE(document);
    EXPECT_FALSE(view->isReadingFile());
    EXPECT_TRUE(view->pendingURL().isEmpty());
    expectTakenInByTheView(document, view);
    // The page the fragment names is shown, as after a load in the load step.
    QTRY_COMPARE_WITH_TIMEOUT(view->currentPage(), document->pageAtIndex(1), 5000);
    QTRY_VERIFY(!view->isLoading());
    // Asked for, and then shown.
    EXPECT_EQ(urlChanges.entries.size(), 2u);
}

TEST_F(ZVPDFViewBackgroundReadTest, AFileTheViewNoLongerWantsIsNeverShown)
{
    ZVPDFView* view = placedView();
    const QString other = dir.filePath("Other.pdf");
    ASSERT_FALSE(zvtest::copyFixture("text.pdf", other).isEmpty());
    view->loadDocument(url);
    view->loadDocument(QUrl::fromLocalFile(other));
    QTRY_VERIFY_WITH_TIMEOUT(view->document() != nullptr, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);
    drainEvents();
    EXPECT_EQ(view->zvDocument()->fileURL(), QUrl::fromLocalFile(other));
    EXPECT_EQ(view->title(), "Other");
}

TEST_F(ZVPDFViewBackgroundReadTest, TwoViewsAskingForOneFileShowOneDocument)
{
    ZVPDFView* first = placedView();
    ZVPDFView* second = placedView();
    first->loadDocument(url);
    second->loadDocument(url);
    QTRY_VERIFY_WITH_TIMEOUT(first->document() && second->document(), 10000);
    EXPECT_EQ(first->document(), second->document());
    EXPECT_TRUE(first->zvDocument()->pdfViews().contains(second));
}

TEST_F(ZVPDFViewBackgroundReadTest, AnUnreadableFileIsReportedWhenItsReadEnds)
{
    ScriptedAlerts presenter;
    const zvtest::LoggedWarnings warnings;
    const QString broken = noPdfFile();
    ASSERT_FALSE(broken.isEmpty());
    PDFError expected;
    ASSERT_FALSE(PDFDocument::documentWithFile(broken, &expected));
    ZVPDFView* view = placedView();
    view->loadDocument(QUrl::fromLocalFile(broken));
    QTRY_COMPARE_WITH_TIMEOUT(presenter.shown.size(), size_t(1), 10000);
    EXPECT_EQ(presenter.shown[0].messageText, QStringLiteral("Can't read file: \"file://%1\"").arg(broken));
    EXPECT_TRUE(warnings.text().contains(expected.message)) << "the reader's reason is logged";
    EXPECT_FALSE(view->isLoading());
    EXPECT_FALSE(view->isReadingFile());
    EXPECT_EQ(view->document(), nullptr);
    EXPECT_EQ(view->title(), "broken");
}

// A 2 GB file of nothing after a PDF header took tens of seconds to be refused, all of them in
// one step of the window's thread.
TEST_F(ZVPDFViewBackgroundReadTest, AHugeDamagedFileLeavesTheWindowAnsweringAndStopsWhenNotWanted)
{
    ScriptedAlerts presenter;
    const QString huge = hugeDamagedFile(off_t(2) << 30);
    ZVPDFView* view = placedView();
    view->loadDocument(QUrl::fromLocalFile(huge));
    EXPECT_EQ(view->title(), "huge");

    // The thread goes on handling its events while the file is read.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, 10000);
    EXPECT_TRUE(view->isReadingFile()) << "the read of 2 GB was expected to still run";
    EXPECT_EQ(ZVDocumentReader::running(), 1);

    // The tab closing gives the read up: the worker ends long before the file could be read.
    view->stopReadingFile();
    EXPECT_FALSE(view->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);
    drainEvents();
    EXPECT_TRUE(presenter.shown.empty()) << "a read given up is no failure to report";
    EXPECT_EQ(view->document(), nullptr);

    // And the window opens the next file as usual.
    view->loadDocument(url);
    QTRY_VERIFY_WITH_TIMEOUT(view->document() != nullptr, 10000);
    EXPECT_EQ(view->zvDocument()->fileURL(), url);
    EXPECT_GT(view->document()->pageCount(), 0);
}

// The window shows before the event loop has heard that the read ended: the document comes with
// the view's first frame, not a step later.
TEST_F(ZVPDFViewBackgroundReadTest, AViewShownAfterItsReadEndedShowsTheDocumentAtOnce)
{
    ZVPDFView* view = placedView();
    view->loadDocument(url);
    ASSERT_TRUE(view->isReadingFile());
    // Waited for without turning the event loop, which would hand the document over itself.
    for (int waited = 0; ZVDocumentReader::running() > 0 && waited < 10000; waited += 5)
        QThread::msleep(5);
    ASSERT_EQ(ZVDocumentReader::running(), 0);
    EXPECT_EQ(view->document(), nullptr);

    window.show();

    const auto document = view->zvDocument();
    ASSERT_TRUE(document) << "the document read meanwhile is shown as the view shows";
    EXPECT_FALSE(view->isReadingFile());
    EXPECT_EQ(document->fileURL(), url);
    EXPECT_EQ(document->pdfView(), view);
    // The read's own answer, still queued, changes nothing.
    drainEvents();
    EXPECT_EQ(view->zvDocument(), document);
}

// The program's first window, about to show, waits a moment for its file rather than being drawn
// empty and then again.
TEST_F(ZVPDFViewBackgroundReadTest, AReadIsWaitedForWithoutTurningTheEventLoop)
{
    ZVDocumentReader reader(url);
    const auto document = reader.takeDocument(std::chrono::seconds(10));
    ASSERT_TRUE(document) << "the read did not end within the wait";
    EXPECT_EQ(document->fileURL(), url);
    EXPECT_GT(document->pageCount(), 0);
    // Taken once.
    EXPECT_EQ(reader.takeDocument(std::chrono::milliseconds(1)), nullptr);

    // A file that cannot be read leaves nothing to take.
    const QString broken = noPdfFile();
    ASSERT_FALSE(broken.isEmpty());
    ZVDocumentReader unreadable(QUrl::fromLocalFile(broken));
    EXPECT_EQ(unreadable.takeDocument(std::chrono::seconds(10)), nullptr);
}

// A file read before the view asked for it (the launch's files, read while the window is made).
TEST_F(ZVPDFViewBackgroundReadTest, AFileReadAheadIsShownInTheLoadStepOnceItsReadEnded)
{
    ZVDocumentReadAhead::start(url);
    // The read ends on the worker; the view asks before the event loop has heard of it.
    QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);
    ZVPDFView* view = placedView();
    QUrl withPage = url;
    withPage.setFragment(QStringLiteral("1"));
    view->loadDocument(withPage);

    const auto document = view->zvDocument();
    ASSERT_TRUE(document) << "a document read ahead is shown in the load step";
    EXPECT_FALSE(view->isReadingFile());
    EXPECT_EQ(ZVDocumentReadAhead::count(), 0);
    expectTakenInByTheView(document, view);
    QTRY_COMPARE_WITH_TIMEOUT(view->currentPage(), document->pageAtIndex(1), 5000);
    // The read's own answer, still queued, changes nothing.
    drainEvents();
    EXPECT_EQ(view->zvDocument(), document);
}

TEST_F(ZVPDFViewBackgroundReadTest, AReadAheadStillRunningIsTheViewsReadAndStopsWithIt)
{
    const QUrl huge = QUrl::fromLocalFile(hugeDamagedFile(off_t(2) << 30));
    ZVDocumentReadAhead::start(huge);
    ZVDocumentReadAhead::start(huge);
    EXPECT_EQ(ZVDocumentReader::running(), 1);
    ZVPDFView* view = placedView();
    view->loadDocument(huge);
    EXPECT_TRUE(view->isReadingFile());
    // The view waits for the read already running rather than starting its own.
    EXPECT_EQ(ZVDocumentReader::running(), 1);
    EXPECT_EQ(ZVDocumentReadAhead::count(), 0);
    view->stopReadingFile();
    QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);
}

TEST_F(ZVPDFViewBackgroundReadTest, AFileReadAheadThatCannotBeReadIsReportedOnceWhenTheViewAsks)
{
    ScriptedAlerts presenter;
    const QString broken = noPdfFile();
    ASSERT_FALSE(broken.isEmpty());
    ZVDocumentReadAhead::start(QUrl::fromLocalFile(broken));
    QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);
    drainEvents();
    // Nobody asked for it yet: nothing is told.
    EXPECT_TRUE(presenter.shown.empty());

    ZVPDFView* view = placedView();
    view->loadDocument(QUrl::fromLocalFile(broken));
    QTRY_COMPARE_WITH_TIMEOUT(presenter.shown.size(), size_t(1), 10000);
    drainEvents();
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].messageText, QStringLiteral("Can't read file: \"file://%1\"").arg(broken));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->document(), nullptr);
}

TEST_F(ZVPDFViewBackgroundReadTest, ReadsAheadNobodyTookAreGivenUp)
{
    ZVDocumentReadAhead::start(QUrl::fromLocalFile(hugeDamagedFile(off_t(2) << 30)));
    ZVDocumentReadAhead::start(url);
    EXPECT_EQ(ZVDocumentReadAhead::count(), 2);
    ZVDocumentReadAhead::dropAll();
    EXPECT_EQ(ZVDocumentReadAhead::count(), 0);
    // The 2 GB read ends long before it could have read the file.
    QTRY_COMPARE_WITH_TIMEOUT(ZVDocumentReader::running(), 0, 10000);
    drainEvents();
    // And a view asking for the file reads it as usual.
    ZVPDFView* view = placedView();
    view->loadDocument(url);
    EXPECT_TRUE(view->isReadingFile());
    QTRY_VERIFY_WITH_TIMEOUT(view->document() != nullptr, 10000);
}

} // namespace
