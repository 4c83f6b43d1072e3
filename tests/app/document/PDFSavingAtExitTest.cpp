// The end of the process while a save is still being written: no worker is left running in the
// PDF libraries while the process tears down their static state, and no file is left half made.

#include "SavingTestSupport.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace documenttest;
using namespace savetest;

namespace {

const char* kExitFolder = "ZV_SAVE_AT_EXIT_DIR";
constexpr int kBusyWorkerAtExit = 3;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList leftBeside(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".zv-");
}

std::shared_ptr<ZVDocument> turnedDocument(const QString& path, FlaggedView& view)
{
    auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
    if (document)
        document->pageAtIndex(0)->setRotation(90);
    return document;
}

// Runs as a child of the test below: starts a save whose worker is still busy when the test
// returns, so that the process ends (returning from main, as every test binary does) with it.
// An exit handler reports a worker that is still running while the process's static state is
// being destroyed.
TEST(SavingAtExitChild, ReturnsWhileAWorkerIsBusy)
{
    const QString folder = qEnvironmentVariable(kExitFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of NoWorkerOutlivesTheProcessStaticState";
    static std::atomic<bool> working{false};
    PDFSavingService& service = PDFSavingService::shared();
    service.setWriteHookForTesting([](const QString&) {
        working = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    });
    std::atexit([] {
        if (PDFSavingService::shared().fastExcutor().queue().activeThreadCount() > 0) {
            std::fprintf(stderr, "a saving worker was still running as the process ended\n");
            std::fflush(stderr);
            std::_Exit(kBusyWorkerAtExit);
        }
    });
    // Kept to the end of the process, as the program's own documents are.
    static auto* view = new FlaggedView;
    static auto* document = new std::shared_ptr<ZVDocument>(turnedDocument(folder + "/text.pdf", *view));
    ASSERT_TRUE(*document);
    ASSERT_TRUE((*document)->save());
    ASSERT_TRUE(QTest::qWaitFor([] { return working.load(); }, 20000));
}

TEST(SavingAtExit, NoWorkerOutlivesTheProcessStaticState)
{
    if (!qEnvironmentVariableIsEmpty(kExitFolder))
        GTEST_SKIP();
    auto dir = makeTempDir();
    const QString path = copyFixture("text.pdf", dir->path(), "text.pdf");
    const QByteArray original = contents(path);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kExitFolder, dir->path());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SavingAtExitChild.ReturnsWhileAWorkerIsBusy"});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    // The save was called off before it made a file: the file is as it was, nothing beside it.
    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(leftBeside(dir->path()), QStringList());
}

// What the program does as it ends after "Quit Anyway": a worker still turning a document into
// bytes is reported (the program then ends without waiting for it) and afterwards writes nothing;
// no task is finished any more.
TEST(SavingAtExit, StoppingReportsABusyWorkerWhichThenWritesNothing)
{
    auto dir = makeTempDir();
    const QString path = copyFixture("text.pdf", dir->path(), "text.pdf");
    const QByteArray original = contents(path);
    PDFSavingService service;
    service.installAsSaveHandler();
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    service.setWriteHookForTesting([&](const QString&) {
        entered = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    int finished = 0;
    QObject::connect(&service, &PDFSavingService::taskDidFinish, [&] { ++finished; });
    FlaggedView view;
    const auto document = turnedDocument(path, view);
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->save());
    ASSERT_TRUE(QTest::qWaitFor([&] { return entered.load(); }, 20000));

    EXPECT_FALSE(service.isStoppedForExit());
    EXPECT_TRUE(service.stopWritingForExit());
    EXPECT_TRUE(service.isStoppedForExit());
    released = true;
    service.fastExcutor().queue().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(contents(path), original);
    EXPECT_EQ(leftBeside(dir->path()), QStringList());
    // Nothing is begun any more either.
    document->pageAtIndex(0)->setRotation(180);
    ASSERT_TRUE(document->save());
    service.fastExcutor().queue().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(contents(path), original);
    EXPECT_FALSE(service.stopWritingForExit());
}

} // namespace
