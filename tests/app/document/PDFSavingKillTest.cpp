/*
 * Checks that SIGKILL in the middle of background saves leaves every PDF either with its starting
 * bytes or whole and readable. The parent test runs its own executable again as a child, filtered
 * to the one endless saving test and pointed at a folder through an environment variable. The
 * child prints a line for each finished save; the parent counts those lines, pauses for a random
 * moment, kills the child, then reopens and checks the files. Four rounds work on the same files,
 * so a later round starts from what the earlier kills left.
 */
#include "SavingTestSupport.h"

#include "TestSupport.h"
#include "foundation/WorkerPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace documenttest;
using namespace savetest;

namespace {

// Both tests read this variable: the child test skips while it is empty and the parent test skips
// while it is set, so neither runs in the other's process.
const char* kTortureFolder = "ZV_SAVE_TORTURE_DIR";

// Run as a child of the test below: edits and saves every PDF of the folder, over and over, and
// prints a line per completed save, until it is killed.
TEST(SavingUnderKillChild, SavesUntilKilled)
{
    const QString folder = qEnvironmentVariable(kTortureFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of EveryFileIsWholeAfterKills";
    PDFSavingService service;
    service.installAsSaveHandler();
    QObject::connect(&service, &PDFSavingService::taskDidFinish, [](const QUrl&, const ZVSaveFailure& failure) {
        std::printf(failure ? "failed\n" : "saved\n");
        // Standard output is a pipe here and would be buffered in blocks: without the flush the
        // parent would see its lines late, and the kill would lose those still in the buffer.
        std::fflush(stdout);
    });
    FlaggedView view;
    std::vector<std::shared_ptr<ZVDocument>> documents;
    for (const QString& name : QDir(folder).entryList({"*.pdf"}, QDir::Files))
        documents.push_back(ZVDocument::documentWithURL(QUrl::fromLocalFile(folder + "/" + name), &view));
    for (;;) {
        for (const auto& document : documents) {
            // A document the service still holds is passed over until its save has ended; a file
            // that could not be opened is a null entry and is passed over too.
            if (!document || service.getDocumentByURL(document->fileURL()))
                continue;
            const auto page = document->pageAtIndex(0);
            page->setRotation((page->rotation() + 90) % 360);
            if (auto bookmark = document->bookmarkFor(page))
                document->removeBookmark(bookmark);
            else
                document->addBookmarkWith(page, "first");
            document->save();
        }
        QTest::qWait(1);
    }
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SavingUnderKill, EveryFileIsWholeAfterKills)
{
    if (!qEnvironmentVariableIsEmpty(kTortureFolder))
        GTEST_SKIP();
    auto dir = makeTempDir();
    struct File {
        QString path;
        QByteArray original;
        int pages = 0;
    };
    std::vector<File> files;
    for (const char* fixture : {"outline.pdf", "text.pdf", "rotated.pdf", "labels.pdf"})
        files.push_back({copyFixture(fixture, dir->path(), fixture), {}, 0});
    files.push_back({dir->path() + "/long.pdf", {}, 0});
    ASSERT_TRUE(writePdfWithPages(files.back().path, 600));
    for (File& file : files) {
        file.original = contents(file.path);
        file.pages = PDFDocument::documentWithFile(file.path)->pageCount();
        ASSERT_GT(file.pages, 0) << file.path.toStdString();
    }

    for (int round = 0; round < 4; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kTortureFolder, dir->path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SavingUnderKillChild.SavesUntilKilled"});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it get well into its saves, then kill it at some moment of one.
        int saved = 0;
        // The four rounds wait for 5, 12, 19 and 26 saves.
        const int wanted = 5 + 7 * round;
        while (saved < wanted && child.state() == QProcess::Running) {
            child.waitForReadyRead(200);
            while (child.canReadLine())
                saved += child.readLine().trimmed() == "saved";
        }
        ASSERT_GE(saved, wanted) << child.readAllStandardError().toStdString();
        // Waits between 0 and 19,999 microseconds, so the kill lands at a different point of the
        // saving each time.
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        ::kill(pid_t(child.processId()), SIGKILL);
        // The child must be gone before the files are opened again, or it could still be writing
        // them.
        ASSERT_TRUE(child.waitForFinished(10000));

        // A save killed after it made its temporary file left that file behind: the next
        // opening of the document removes it, as nothing holds it any more.
        FlaggedView view;
        for (const File& file : files)
            EXPECT_TRUE(ZVDocument::documentWithURL(QUrl::fromLocalFile(file.path), &view));
        // Opening a document leaves the removal to a worker pool, so the folder can be listed only
        // after that pool has finished.
        WorkerPool::named(QString::fromLatin1(ZVDocument::kTemporaryFileSweeper), 1)->waitForDone();
        EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).filter(".zv-"), QStringList())
            << "after round " << round;

        for (const File& file : files) {
            SCOPED_TRACE(file.path.toStdString() + " after round " + std::to_string(round));
            ASSERT_TRUE(QFileInfo::exists(file.path));
            const QByteArray now = contents(file.path);
            // Starting bytes are a valid outcome as well, so there is nothing to read back.
            if (now == file.original)
                continue;
            QString check;
            EXPECT_TRUE(qpdfChecksClean(file.path, &check)) << check.toStdString();
            auto reread = PDFDocument::documentWithFile(file.path);
            ASSERT_TRUE(reread);
            EXPECT_EQ(reread->pageCount(), file.pages);
        }
    }
}

} // namespace
