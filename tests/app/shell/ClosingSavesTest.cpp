// A tab, or the program, closes only once its changes are in their files: a save that fails
// keeps them, and the user decides what happens to the changes.

#include "ShellTestSupport.h"

#include "TestSupport.h"
#include "document/PDFSavingService.h"
#include "document/ZVDocument.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfview/ZVPDFView.h"
#include "shell/PDFContents.h"
#include "shell/PDFWindowController.h"
#include "shell/ZVSavingWindow.h"
#include "tabwin/TabStripModel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

using namespace shelltest;

namespace {

class ClosingSavesTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PDFSavingService::shared().installAsSaveHandler();
    }

    // A tab showing a copy of a fixture with a square drawn on its second page, whose file is
    // then put where nothing can be written (not even by root: below a regular file).
    PDFContents* tabWithAnUnwritableFile(PDFWindowController* window)
    {
        const QString source = folder() + QStringLiteral("/annotated-%1.pdf").arg(++m_files);
        EXPECT_FALSE(zvtest::copyFixture("outline.pdf", source).isEmpty());
        QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
        PDFContents* contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(source), true, true);
        ZVPDFView* view = contents->primaryPDFView();
        const auto page = view->document()->pageAtIndex(1);
        page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(72, 72, 144, 90)));
        view->annotationsChangedOnPage(page);
        blocker = folder() + "/blocker";
        EXPECT_FALSE(zvtest::copyFixture("text.pdf", blocker).isEmpty());
        view->zvDocument()->setFileURL(QUrl::fromLocalFile(blocker + "/doc.pdf"));
        EXPECT_GT(view->zvDocument()->numberOfChanges(), 0);
        return contents;
    }

    static int squaresOnSecondPage(const QString& path)
    {
        const auto document = PDFDocument::documentWithFile(path);
        if (!document || document->pageCount() < 2)
            return -1;
        int squares = 0;
        for (const auto& annotation : document->pageAtIndex(1)->annotations())
            squares += annotation->type() == QStringLiteral("Square");
        return squares;
    }

    QString blocker;

private:
    int m_files = 0;
};

TEST_F(ClosingSavesTest, AFailedSaveKeepsTheTabAndTheAnswerDecides)
{
    enum class Close { tab, quit };
    struct Case {
        const char* what;
        Close close;
        int answer; // 0 Save As…, 1 Cancel, 2 Don't Save
        bool closes;
    };
    const std::vector<Case> cases = {
        {"closing the tab, Cancel", Close::tab, 1, false},
        {"closing the tab, Don't Save", Close::tab, 2, true},
        {"closing the tab, Save As", Close::tab, 0, true},
        {"quitting, Cancel", Close::quit, 1, false},
        {"quitting, Save As", Close::quit, 0, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PDFWindowController* window = newWindow();
        QPointer<PDFContents> contents = tabWithAnUnwritableFile(window);
        const auto document = contents->primaryPDFView()->zvDocument();
        const qint64 changes = document->numberOfChanges();
        const QString elsewhere = folder() + QStringLiteral("/elsewhere-%1.pdf").arg(++round);
        ScriptedAlerts alerts;
        alerts.answers = {c.answer};
        ScriptedPanels panels;
        panels.answers = {QUrl::fromLocalFile(elsewhere)};
        quitCount = 0;

        bool closed = false;
        if (c.close == Close::tab) {
            closed = window->tabStripModel()->closeTabContentsAtIndex(0);
        } else {
            // The quit writes the document first and asks once the save has given up.
            service->terminate();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.shown.empty(); }, 20000));
            EXPECT_FALSE(contents.isNull());
            if (c.closes) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return quitCount == 1; }, 20000));
            }
            closed = quitCount == 1;
        }
        drainEvents();

        // The save was tried (three times) before anything closed, and the user was asked once.
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_TRUE(alerts.shown[0].messageText.contains("doc.pdf")) << alerts.shown[0].messageText.toStdString();
        EXPECT_TRUE(alerts.shown[0].informativeText.contains(QStringLiteral("Not a directory")))
            << alerts.shown[0].informativeText.toStdString();
        EXPECT_EQ(alerts.shown[0].buttons,
                  (QStringList{QStringLiteral("Save As\u2026"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")}));
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(contents.isNull(), c.closes);
        EXPECT_EQ(PDFSavingService::shared().numberOfTasks(), 0);
        if (!c.closes) {
            EXPECT_EQ(contents->title(), QStringLiteral("* doc"));
            EXPECT_EQ(document->numberOfChanges(), changes);
            EXPECT_FALSE(service->isTerminating());
        }
        if (c.answer == 0) {
            ASSERT_EQ(panels.saveRequests.size(), 1u);
            EXPECT_EQ(squaresOnSecondPage(elsewhere), 1);
            QString output;
            EXPECT_EQ(zvtest::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), elsewhere}, &output), 0)
                << qPrintable(output);
        } else {
            EXPECT_FALSE(QFileInfo::exists(elsewhere));
        }
        EXPECT_TRUE(QFileInfo(blocker).isFile());
        closeAllWindows();
        QFile::remove(blocker);
    }
}

// A damaged file that cannot be written with the change, even whole (its page tree leads round
// in a circle): the alert says so plainly and offers no Save As…, which would be refused the same
// way (it used to bring back the same alert about a file it never wrote). Cancel keeps the tab and
// its changes; Don't Save closes it. The file is left as it was.
TEST_F(ClosingSavesTest, ADocumentThatCannotBeWrittenIsSaidToBeDamagedWithNoSaveAs)
{
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "Cancel" : "Don't Save");
        PDFWindowController* window = newWindow();
        const QString path = folder() + QStringLiteral("/damaged-%1.pdf").arg(answer);
        ASSERT_FALSE(
            zvtest::copyFixture("../fuzz/regressions/annots-dict.155555737.qpdf-pages-loop.pdf", path).isEmpty());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = zvtest::fileBytes(path);
        QPointer<PDFContents> contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
        ZVPDFView* view = contents->primaryPDFView();
        const auto document = view->zvDocument();
        const auto page = view->document()->pageAtIndex(0);
        ASSERT_TRUE(page);
        page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 60, 40)));
        view->annotationsChangedOnPage(page);
        const qint64 changes = document->numberOfChanges();
        ASSERT_GT(changes, 0);
        ScriptedAlerts alerts;
        alerts.answers = {answer};
        ScriptedPanels panels;

        const bool closed = window->tabStripModel()->closeTabContentsAtIndex(0);
        drainEvents();

        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_TRUE(alerts.shown[0].messageText.contains(QStringLiteral("is damaged and can\u2019t be saved")))
            << alerts.shown[0].messageText.toStdString();
        EXPECT_EQ(alerts.shown[0].buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Don't Save")}));
        EXPECT_FALSE(alerts.shown[0].informativeText.contains(QStringLiteral("Save As")));
        EXPECT_TRUE(panels.saveRequests.empty());
        EXPECT_EQ(closed, answer == 1);
        EXPECT_EQ(contents.isNull(), answer == 1);
        if (answer == 0) {
            EXPECT_EQ(document->numberOfChanges(), changes);
            EXPECT_TRUE(contents->title().startsWith(QStringLiteral("* ")));
        }
        EXPECT_EQ(zvtest::fileBytes(path), before);
        EXPECT_EQ(PDFSavingService::shared().numberOfTasks(), 0);
        closeAllWindows();
    }
}

// A save queued before the tab closes (File › Save) is waited for too: the tab goes only once
// it is written.
TEST_F(ClosingSavesTest, ASaveAlreadyRunningIsWaitedForBeforeTheTabCloses)
{
    PDFWindowController* window = newWindow();
    const QString path = folder() + "/annotated.pdf";
    ASSERT_FALSE(zvtest::copyFixture("outline.pdf", path).isEmpty());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    PDFContents* contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
    ZVPDFView* view = contents->primaryPDFView();
    const auto page = view->document()->pageAtIndex(1);
    page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(72, 72, 144, 90)));
    view->annotationsChangedOnPage(page);
    ASSERT_TRUE(view->zvDocument()->save());
    ASSERT_EQ(view->zvDocument()->numberOfChanges(), 0);
    ScriptedAlerts alerts;

    ASSERT_TRUE(window->tabStripModel()->closeTabContentsAtIndex(0));
    EXPECT_EQ(PDFSavingService::shared().numberOfTasks(), 0);
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(squaresOnSecondPage(path), 1);
}

// A save that takes long (a slow disk, a hung network file system) shows what the closing tab
// waits for, and Keep Open leaves the tab there with its save going on.
TEST_F(ClosingSavesTest, ALongSaveShowsWhatItWritesAndKeepOpenLeavesTheTab)
{
    PDFWindowController* window = newWindow();
    const QString path = folder() + "/slow.pdf";
    ASSERT_FALSE(zvtest::copyFixture("outline.pdf", path).isEmpty());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QPointer<PDFContents> contents = window->openPDFDocumentWithURL(QUrl::fromLocalFile(path), true, true);
    ZVPDFView* view = contents->primaryPDFView();
    const auto page = view->document()->pageAtIndex(1);
    page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(72, 72, 144, 90)));
    view->annotationsChangedOnPage(page);
    QSemaphore gate(0);
    PDFSavingService::shared().setWriteHookForTesting([&gate](const QString&) {
        gate.acquire();
        gate.release();
    });
    ScriptedAlerts alerts;

    bool shown = false;
    ZVSavingWindow::Purpose purpose = ZVSavingWindow::Purpose::quit;
    QString button;
    QStringList names;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* saving = qobject_cast<ZVSavingWindow*>(widget); saving && saving->isVisible()) {
                shown = true;
                purpose = saving->purpose();
                button = saving->quitAnywayButton()->text();
                names = saving->fileNames();
                poll.stop();
                QTest::mouseClick(saving->quitAnywayButton(), Qt::LeftButton);
                return;
            }
    });
    poll.start();
    EXPECT_FALSE(window->tabStripModel()->closeTabContentsAtIndex(0));
    PDFSavingService::shared().setWriteHookForTesting(nullptr);
    gate.release();

    ASSERT_TRUE(shown);
    EXPECT_EQ(purpose, ZVSavingWindow::Purpose::closeTab);
    EXPECT_EQ(button, QStringLiteral("Keep Open"));
    EXPECT_EQ(names, QStringList{QStringLiteral("slow.pdf")});
    ASSERT_FALSE(contents.isNull());
    EXPECT_TRUE(QTest::qWaitFor([] { return PDFSavingService::shared().numberOfTasks() == 0; }, 20000));
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_EQ(contents->title(), QStringLiteral("slow"));
    EXPECT_EQ(squaresOnSecondPage(path), 1);
}

} // namespace
