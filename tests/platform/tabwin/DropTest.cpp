/*
 * Sends hand-made drag events to a tab window and checks which URLs arrive at userDropFileWithURL,
 * and in what order. The fixture folder holds regular files, a subfolder and a named pipe, so both
 * accepted and rejected kinds are at hand. Events are delivered synchronously, which lets a test
 * look at droppedURLs as soon as drop() returns.
 */
#include "Recording.h"

#include "TestSupport.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tabwintest;

namespace {

class DropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"one.pdf", "two.PDF", "notes.txt"}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QDir(dir.path()).mkdir("folder");
        // A named pipe blocks whoever reads it until something writes: never a document.
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        controller = TabWindowController::create<RecordingController>(log);
        controller->tabStripModel()->appendTabContents(new RecordingContents("A", log), true);
        controller->showWindow();
    }
    void TearDown() override
    {
        // The QPointer is null if the controller is already gone or SetUp stopped early, and
        // deleting null does nothing.
        delete controller.data();
        drainEvents();
    }

    QUrl file(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    // Delivers a drag that enters the window and is dropped on `target`; answers whether the
    // window took the drag.
    bool drop(const QList<QUrl>& urls, QWidget* target = nullptr)
    {
        // The events keep only a pointer to this data, which works because sendEvent returns after
        // delivery and before the data goes out of scope.
        QMimeData data;
        data.setUrls(urls);
        QWidget* receiver = target ? target : controller->window();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The enter event goes to the window even when target is a child widget; only the drop
        // goes to the target. The drop is sent whether or not the enter was accepted, so
        // droppedURLs shows what a refused drag would deliver.
        QCoreApplication::sendEvent(controller->window(), &enter);
        QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &dropEvent);
        return enter.isAccepted();
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/drops-XXXXXX"};
    Log log = std::make_shared<QStringList>();
    QPointer<RecordingController> controller;
};

// The order given is neither alphabetical nor the order of creation, so sorting the files would
// fail the test. It also covers an upper-case extension and a file that is not a PDF.
TEST_F(DropTest, EachDroppedFileReachesTheHookInOrder)
{
    EXPECT_TRUE(drop({file("two.PDF"), file("one.pdf"), file("notes.txt")}));
    EXPECT_EQ(controller->droppedURLs, (QList<QUrl>{file("two.PDF"), file("one.pdf"), file("notes.txt")}));
}

TEST_F(DropTest, FoldersPipesMissingFilesAndRemoteAddressesAreLeftOut)
{
    // One usable file among the five is enough for the window to take the drag.
    EXPECT_TRUE(
        drop({QUrl("https://example.org/a.pdf"), file("folder"), file("pipe"), file("missing.pdf"), file("one.pdf")}));
    EXPECT_EQ(controller->droppedURLs, (QList<QUrl>{file("one.pdf")}));

    // The hook appends, so one.pdf from the first drop would otherwise still be in the list for
    // the check below.
    controller->droppedURLs.clear();
    EXPECT_FALSE(drop({QUrl("https://example.org/a.pdf"), file("folder"), file("pipe")}));
    EXPECT_TRUE(controller->droppedURLs.isEmpty());
}

TEST_F(DropTest, AHookThatClosesTheWindowEndsTheDrop)
{
    // Records the URL before closing, so the file that triggers the close still counts.
    struct Closing : RecordingController {
        using RecordingController::RecordingController;
        void userDropFileWithURL(const QUrl& url) override
        {
            RecordingController::userDropFileWithURL(url);
            close();
        }
    };
    QPointer<Closing> closing = TabWindowController::create<Closing>(log);
    closing->showWindow();
    QMimeData data;
    data.setUrls({file("one.pdf"), file("two.PDF")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(closing->window(), &enter);
    QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(closing->window(), &dropEvent);
    // two.PDF was still waiting when the hook closed the window, so it must not be delivered.
    EXPECT_EQ(closing->droppedURLs, (QList<QUrl>{file("one.pdf")}));
    delete closing.data();
}

} // namespace
