#include "ShellTestSupport.h"
#include "TestSupport.h"

#include "document/PDFSavingService.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/ZVSavingWindow.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>

using namespace shelltest;

namespace {

// Quitting with the program's own saving service: the tests hold its writer at the moment it
// would write, as a slow disk or a hung network file system would.
class QuitWaitingTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        GlobalService::LaunchServices::standard().createSavingService();
        PDFSavingService::shared().setWriteHookForTesting([this](const QString&) {
            ++m_writesStarted;
            m_gate.acquire();
            m_gate.release();
        });
    }
    void TearDown() override
    {
        openGate();
        QTRY_COMPARE_WITH_TIMEOUT(PDFSavingService::shared().numberOfTasks(), qint64(0), 30000);
        PDFSavingService::shared().setWriteHookForTesting(nullptr);
        ShellTest::TearDown();
    }

    void closeGate() { m_gate.acquire(m_gate.available()); }
    void openGate()
    {
        if (m_gate.available() == 0)
            m_gate.release();
    }
    int writesStarted() const { return m_writesStarted.loadAcquire(); }

    // A window showing `name` with unsaved changes.
    PDFContents* changedDocument(const QString& name)
    {
        PDFWindowController* window = PDFWindowController::main();
        PDFContents* contents = window->openPDFDocumentWithURL(pdfURL(name), true, true);
        drainEvents();
        contents->setNumberOfChanges(PDFContents::Pane::primary, 1);
        return contents;
    }

    static QByteArray contentsOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QSemaphore m_gate{1};
    QAtomicInt m_writesStarted{0};
};

} // namespace

TEST_F(QuitWaitingTest, WithNoDocumentWindowTheOtherWindowsCloseAndTheProgramQuitsAtOnce)
{
    service->applicationDidFinishLaunching();
    closeAllWindows();
    quitCount = 0;
    QWidget about;
    about.setWindowTitle("About");
    about.show();
    QWidget preferences;
    preferences.show();

    EXPECT_EQ(service->applicationShouldTerminate(), GlobalService::TerminateReply::terminateNow);
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(preferences.isVisible());
    EXPECT_FALSE(service->savingWindow());
}

TEST_F(QuitWaitingTest, QuittingWaitsForTheSavesAndEndsOnceTheFileIsWhole)
{
    service->applicationDidFinishLaunching();
    const QString path = pdfFile("a.pdf");
    changedDocument("a.pdf");
    closeGate();

    service->terminate();
    // The document is handed to the saver, which is held; its window stays until the document
    // is written, so that a save that fails could still keep it.
    QTRY_COMPARE(writesStarted(), 1);
    EXPECT_EQ(PDFWindowController::all().size(), 1);
    EXPECT_TRUE(service->isTerminating());
    EXPECT_EQ(quitCount, 0);
    QTest::qWait(3 * GlobalService::kTerminateRetryDelay);
    EXPECT_EQ(quitCount, 0);

    openGate();
    QTRY_COMPARE_WITH_TIMEOUT(quitCount, 1, 10000);
    EXPECT_TRUE(PDFWindowController::all().isEmpty());
    EXPECT_EQ(PDFSavingService::shared().numberOfTasks(), 0);
    // The saving window never came: the wait was short.
    EXPECT_FALSE(service->savingWindow());
    QString output;
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", path}, &output), 0) << output.toStdString();
}

TEST_F(QuitWaitingTest, AStuckSaveShowsWhatItWaitsForAndQuitAnywayLeavesTheFileAsItWas)
{
    service->applicationDidFinishLaunching();
    const QString path = pdfFile("stuck.pdf");
    const QByteArray before = contentsOf(path);
    changedDocument("stuck.pdf");
    closeGate();

    service->terminate();
    QTRY_COMPARE(writesStarted(), 1);
    EXPECT_FALSE(service->savingWindow());
    QTRY_VERIFY_WITH_TIMEOUT(service->savingWindow() && service->savingWindow()->isVisible(),
                             5 * GlobalService::kSavingWindowDelay);
    ZVSavingWindow* window = service->savingWindow();
    EXPECT_EQ(window->windowTitle(), "Saving…");
    EXPECT_EQ(window->fileNames(), QStringList{"stuck.pdf"});
    EXPECT_EQ(window->quitAnywayButton()->text(), "Quit Anyway");
    EXPECT_FALSE(window->quitAnywayButton()->toolTip().isEmpty());
    EXPECT_EQ(quitCount, 0);

    QTest::mouseClick(window->quitAnywayButton(), Qt::LeftButton);
    EXPECT_EQ(quitCount, 1);
    // What was being written is lost; the file keeps its last saved contents.
    EXPECT_EQ(contentsOf(path), before);
    // No retry comes after the program has been told to end.
    QTest::qWait(3 * GlobalService::kTerminateRetryDelay);
    EXPECT_EQ(quitCount, 1);
    drainEvents();
    EXPECT_FALSE(service->savingWindow());
}

TEST_F(QuitWaitingTest, TheSavingWindowComesBackAfterTheUserClosesItAndGoesWhenTheSaveEnds)
{
    service->applicationDidFinishLaunching();
    const QString path = pdfFile("slow.pdf");
    changedDocument("slow.pdf");
    closeGate();

    service->terminate();
    QTRY_VERIFY_WITH_TIMEOUT(service->savingWindow() && service->savingWindow()->isVisible(),
                             5 * GlobalService::kSavingWindowDelay);
    // Closed by the user, it does not come straight back, but it does come back.
    service->savingWindow()->close();
    drainEvents();
    EXPECT_FALSE(service->savingWindow());
    QTest::qWait(3 * GlobalService::kTerminateRetryDelay);
    EXPECT_FALSE(service->savingWindow());
    QTRY_VERIFY_WITH_TIMEOUT(service->savingWindow() && service->savingWindow()->isVisible(),
                             5 * GlobalService::kSavingWindowDelay);
    openGate();
    QTRY_COMPARE_WITH_TIMEOUT(quitCount, 1, 10000);
    drainEvents();
    EXPECT_FALSE(service->savingWindow());
    QString output;
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", path}, &output), 0) << output.toStdString();
}
