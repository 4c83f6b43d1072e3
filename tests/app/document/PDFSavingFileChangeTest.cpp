// The saver and files that other programs change: nothing is replaced without the user's word, a
// file rewritten under the open document is never written from, and what is written is checked
// before it replaces anything.
#include "SavingTestSupport.h"

#include "document/ZVAtomicFileWrite.h"
#include "document/ZVDocumentNotifications.h"
#include "document/ZVFileChangePrompt.h"
#include "foundation/WorkerPool.h"
#include "support/ZVXAttr.h"
#include "pdfkit/core/PDFFileDigest.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace documenttest;
using namespace savetest;

namespace {

bool replaceByRename(const QString& path, const QByteArray& bytes)
{
    const QString fresh = path + ".fresh";
    return zvtest::rewriteInPlace(fresh, bytes)
           && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
}

int pagesIn(const QString& path)
{
    auto document = PDFDocument::documentWithFile(path);
    return document ? document->pageCount() : -1;
}

// The document's three pages written whole into `file`, as qpdf finds it, with the bookmark
// named `bookmark` where one is given.
void expectTheDocumentIn(const QString& file, const char* bookmark = nullptr)
{
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(pagesIn(file), 3);
    QString check;
    EXPECT_TRUE(qpdfChecksClean(file, &check)) << check.toStdString();
    if (bookmark) {
        EXPECT_TRUE(QJsonDocument(qpdfOutlines(file)).toJson().contains(bookmark));
    }
}

class SavingFileChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service = std::make_unique<PDFSavingService>();
        service->installAsSaveHandler();
        QObject::connect(service.get(), &PDFSavingService::taskDidFinish,
                         [this](const QUrl&, const ZVSaveFailure& failure) { errors.push_back(failure.text()); });
        ZVFileChangeActions actions;
        actions.reload = [this](const std::shared_ptr<ZVDocument>& document) { reloaded.push_back(document); };
        actions.chooseSaveAsURL = [this](const std::shared_ptr<ZVDocument>&) { return saveAsURL; };
        ZVSetFileChangeActions(actions);
        ASSERT_TRUE(writePdfWithPages(path, 3));
        ASSERT_TRUE(writePdfWithPages(dir->path() + "/other.pdf", 1));
        otherBytes = zvtest::fileBytes(dir->path() + "/other.pdf");
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitUntilIdle(*service));
        service.reset();
        ZVSetFileChangeActions({});
    }
    // Changed, and reading a copy of the bytes it was opened from once that is taken.
    std::shared_ptr<ZVDocument> openChanged()
    {
        auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
        EXPECT_TRUE(document);
        document->setNumberOfAnnotationChanges(1);
        EXPECT_TRUE(PDFFileDigest::readsKeptFileBytes(*document));
        return document;
    }
    // Opened with the digest of its bytes, its file changed by `change` before its first change:
    // then its copy of the opened bytes cannot be vouched for, and it reads the file.
    std::shared_ptr<ZVDocument> openAndChangeAfter(const std::function<bool(const QString&)>& change)
    {
        auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
        EXPECT_TRUE(document);
        EXPECT_FALSE(PDFFileDigest::openedFileDigestSource(*document)().isEmpty());
        EXPECT_TRUE(change(path));
        document->setNumberOfAnnotationChanges(1);
        EXPECT_FALSE(PDFFileDigest::readsKeptFileBytes(*document));
        return document;
    }

    std::unique_ptr<QTemporaryDir> dir = makeTempDir();
    const QString path = dir->path() + "/doc.pdf";
    QByteArray otherBytes;
    FlaggedView view;
    // No other saver while the test's service is at work; the one before is back after it.
    zvtest::ScopedSaveHandler noOtherSaver{nullptr};
    std::unique_ptr<PDFSavingService> service;
    std::vector<QString> errors;
    std::vector<std::shared_ptr<ZVDocument>> reloaded;
    QUrl saveAsURL;
};

struct ChangeCase {
    const char* name;
    bool (*change)(const QString& path, const QByteArray& bytes);
    QStringList buttons;
    // The file changes before the document's first change, so the document cannot keep the
    // bytes it was opened from.
    bool beforeTheFirstChange = false;
};

class ChangedFiles : public SavingFileChangeTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedFiles, NothingIsWrittenTheChangesStayAndTheUserIsAskedOnce)
{
    const ChangeCase& c = GetParam();
    const auto change = [&](const QString& at) { return c.change(at, otherBytes); };
    std::shared_ptr<ZVDocument> document;
    if (c.beforeTheFirstChange) {
        document = openAndChangeAfter(change);
    } else {
        document = openChanged();
        ASSERT_TRUE(change(path));
    }
    const QByteArray onDisk = zvtest::fileBytes(path);
    ScriptedAlerts alerts({QStringLiteral("Cancel")});

    ASSERT_TRUE(service->addTask(document));
    EXPECT_EQ(document->numberOfChanges(), 0);
    ASSERT_TRUE(waitUntilIdle(*service));

    EXPECT_EQ(zvtest::fileBytes(path), onDisk);
    EXPECT_EQ(document->numberOfChanges(), 1);
    ASSERT_EQ(errors.size(), 1u); // one attempt: not retried
    EXPECT_FALSE(errors[0].isEmpty());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, c.buttons);
    EXPECT_TRUE(alerts.shown[0].messageText.contains("doc.pdf"));
    EXPECT_TRUE(reloaded.empty());
    EXPECT_EQ(service->getDocumentByURL(QUrl::fromLocalFile(path)), nullptr);
}

const QStringList kReplacedButtons = {"Reload", "Save As\u2026", "Overwrite", "Cancel"};

INSTANTIATE_TEST_SUITE_P(
    PDFSavingService, ChangedFiles,
    ::testing::Values(ChangeCase{"ReplacedByRename", &replaceByRename, kReplacedButtons},
                      // The document reads the bytes it kept: every answer works.
                      ChangeCase{"RewrittenInPlace", &zvtest::rewriteInPlace, kReplacedButtons},
                      // Nothing can be written out of the document any more.
                      ChangeCase{"RewrittenInPlaceBeforeTheFirstChange", &zvtest::rewriteInPlace, {"Reload", "Cancel"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavingFileChangeTest, OverwriteWritesThisVersionAndReplacesTheOtherProgramsFile)
{
    auto document = openChanged();
    ASSERT_TRUE(replaceByRename(path, otherBytes));
    ScriptedAlerts alerts({QStringLiteral("Overwrite")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(document->numberOfChanges(), 0);
    expectTheDocumentIn(path);
    // The document knows the file it wrote: the next save asks nothing.
    document->setNumberOfPageChanges(1);
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(document->fileChange(), ZVFileChange::none);
}

TEST_F(SavingFileChangeTest, ReloadAsksToDropTheChangesFirst)
{
    auto document = openChanged();
    ASSERT_TRUE(replaceByRename(path, otherBytes));
    {
        ScriptedAlerts alerts({QStringLiteral("Reload"), QStringLiteral("Cancel")});
        ASSERT_TRUE(service->addTask(document));
        ASSERT_TRUE(waitUntilIdle(*service));
        ASSERT_EQ(alerts.shown.size(), 2u);
        EXPECT_EQ(alerts.shown[1].buttons, (QStringList{"Reload", "Cancel"}));
        EXPECT_TRUE(reloaded.empty());
        EXPECT_EQ(document->numberOfChanges(), 1);
    }
    ScriptedAlerts alerts({QStringLiteral("Reload"), QStringLiteral("Reload")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_EQ(reloaded[0], document);
    EXPECT_EQ(document->numberOfChanges(), 0);
    EXPECT_EQ(zvtest::fileBytes(path), otherBytes);
}

TEST_F(SavingFileChangeTest, SaveAsWritesTheChosenFileAndLeavesTheOtherProgramsOne)
{
    auto document = openChanged();
    ASSERT_TRUE(replaceByRename(path, otherBytes));
    saveAsURL = QUrl::fromLocalFile(dir->path() + "/mine.pdf");
    ScriptedAlerts alerts({QStringLiteral("Save As\u2026")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(zvtest::fileBytes(path), otherBytes);
    EXPECT_EQ(pagesIn(saveAsURL.toLocalFile()), 3);
    EXPECT_EQ(document->fileURL(), saveAsURL);
    EXPECT_EQ(document->numberOfChanges(), 0);
}

TEST_F(SavingFileChangeTest, AFileReplacedWhileTheSaveRunsIsNotReplaced)
{
    auto document = openChanged();
    ScriptedAlerts alerts({QStringLiteral("Cancel")});
    // Another program saves its version after the data was made, before the rename.
    service->setWriteHookForTesting([this](const QString& target) {
        if (target == path)
            replaceByRename(path, otherBytes);
    });
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(zvtest::fileBytes(path), otherBytes);
    EXPECT_EQ(document->numberOfChanges(), 1);
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(errors.size(), 1u);
    // Nothing of the write is left beside the file.
    EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).filter(".zv-").size(), 0);
}

TEST_F(SavingFileChangeTest, QuittingWaitsForTheAnswer)
{
    auto document = openChanged();
    ASSERT_TRUE(replaceByRename(path, otherBytes));
    qint64 tasksWhileAsked = -1;
    class Probe : public ZVAlertPresenter {
    public:
        std::function<void()> onAsk;
        int runModal(const ZVAlert&) override
        {
            onAsk();
            return -1;
        }
    } probe;
    probe.onAsk = [&] { tasksWhileAsked = service->numberOfTasks(); };
    ZVAlertPresenter* previous = ZVAlertPresenter::setCurrent(&probe);
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    ZVAlertPresenter::setCurrent(previous);
    EXPECT_EQ(tasksWhileAsked, 1);
    EXPECT_EQ(service->numberOfTasks(), 0);
}

// ---- What another program did to the file, told by its bytes --------------------------------

// Sets the modification time one second on: the bytes stay.
bool touch(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0)
        return false;
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 1;
    return ::utimensat(AT_FDCWD, native.constData(), times, 0) == 0;
}

bool sameBytesWrittenInPlace(const QString& path)
{
    return zvtest::rewriteInPlace(path, zvtest::fileBytes(path));
}

bool sameBytesRenamedOver(const QString& path)
{
    return replaceByRename(path, zvtest::fileBytes(path));
}

// One byte in the middle of the file changes; the size stays, and the modification time is set
// back to what it was: only the status-change time and the bytes tell.
bool bytesChangedWithSizeAndTimeKept(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0)
        return false;
    QByteArray bytes = zvtest::fileBytes(path);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, native.constData(), times, 0) == 0;
}

const QByteArray kAppended = "\n% added by another program\n";

bool appendedTo(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(kAppended) == kAppended.size();
}

struct ContentCase {
    const char* name;
    bool (*change)(const QString& path);
    ZVFileChange expected;
};

class OtherProgramsChanges : public SavingFileChangeTest, public ::testing::WithParamInterface<ContentCase> {
protected:
    std::shared_ptr<ZVDocument> openChangedWithItsBytesKnown()
    {
        auto document = openChanged();
        // The digest of the opened bytes is taken in the background; a file that moves before it
        // was taken cannot be vouched for.
        EXPECT_FALSE(PDFFileDigest::openedFileDigestSource(*document)().isEmpty());
        return document;
    }
};

TEST_P(OtherProgramsChanges, AFileIsChangedWhenItsBytesAreAndThenOnly)
{
    const ContentCase& c = GetParam();
    auto document = openChangedWithItsBytesKnown();
    ASSERT_TRUE(c.change(path));
    EXPECT_EQ(document->fileChange(), c.expected);
    if (c.expected != ZVFileChange::none)
        return;
    // Saved without a question, as if nothing had happened.
    const auto page = document->pageAtIndex(1);
    ASSERT_TRUE(document->addBookmarkWith(page, "kept"));
    ScriptedAlerts alerts;
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_TRUE(alerts.shown.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_EQ(document->numberOfChanges(), 0);
    QString check;
    EXPECT_TRUE(qpdfChecksClean(path, &check)) << check.toStdString();
    EXPECT_TRUE(QJsonDocument(qpdfOutlines(path)).toJson().contains("kept"));
    // And once more after the save: the file it wrote, touched, is still that file.
    ASSERT_TRUE(touch(path));
    EXPECT_EQ(document->fileChange(), ZVFileChange::none);
}

INSTANTIATE_TEST_SUITE_P(
    PDFSavingService, OtherProgramsChanges,
    ::testing::Values(ContentCase{"Touched", &touch, ZVFileChange::none},
                      ContentCase{"SameBytesWrittenInPlace", &sameBytesWrittenInPlace, ZVFileChange::none},
                      ContentCase{"SameBytesRenamedOver", &sameBytesRenamedOver, ZVFileChange::none},
                      // The document reads the bytes it kept; the file holds other content.
                      ContentCase{"BytesChangedWithSizeAndTimeKept", &bytesChangedWithSizeAndTimeKept,
                                  ZVFileChange::replaced},
                      // The opened bytes are all still there: the document reads on, but what
                      // the other program added is other content at the path.
                      ContentCase{"AppendedTo", &appendedTo, ZVFileChange::replaced}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes read by the calling thread so far, as the kernel counts them (read and pread alike).
qint64 bytesReadByThisThread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A one-page file of a megabyte, nearly all of it a stream nothing uses: reading it whole shows.
constexpr qint64 kPaddedFileBytes = 1 << 20;
QByteArray paddedPDF()
{
    const QByteArray padding(kPaddedFileBytes, 'x');
    return zvtest::assemblePDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
         "<< /Length " + QByteArray::number(padding.size()) + " >>\nstream\n" + padding + "\nendstream"});
}

// The window's part of a save looks at the file's status only, whatever the file's size: a
// rewrite that only the bytes tell is found by the save's worker before anything is written, and
// the user is asked as when the status tells.
TEST_F(SavingFileChangeTest, ARewriteOnlyTheBytesTellIsFoundByTheWorkerNotTheWindow)
{
    ASSERT_TRUE(zvtest::rewriteInPlace(path, paddedPDF()));
    auto document = openAndChangeAfter(&bytesChangedWithSizeAndTimeKept);
    const QByteArray theirs = zvtest::fileBytes(path);
    EXPECT_EQ(document->fileChangeByStatus(), ZVFileChange::none);
    ScriptedAlerts alerts({QStringLiteral("Cancel")});

    const qint64 before = bytesReadByThisThread();
    ASSERT_GE(before, 0);
    ASSERT_TRUE(service->addTask(document));
    EXPECT_LT(bytesReadByThisThread() - before, kPaddedFileBytes / 4) << "the window read the file to hand it over";
    ASSERT_TRUE(waitUntilIdle(*service));

    EXPECT_EQ(zvtest::fileBytes(path), theirs);
    EXPECT_EQ(document->numberOfChanges(), 1);
    ASSERT_EQ(errors.size(), 1u); // one attempt: not retried
    EXPECT_FALSE(errors[0].isEmpty());
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{"Reload", "Cancel"}));
}

// A save writes its attributes onto the file also when its write failed, which moves the file's
// status while the window may be reading its bytes to tell a change: the file is judged on its
// next state, not taken for another program's. A change of its bytes is still found.
TEST(FileChangedSince, AStatusThatMovesWhileTheBytesAreReadIsJudgedOnItsNextState)
{
    auto dir = makeTempDir();
    const QString path = copyFixture("text.pdf", dir->path(), "doc.pdf");
    const QUrl url = QUrl::fromLocalFile(path);
    const auto known = ZVFileIdentity::ofPath(path);
    ASSERT_TRUE(known);
    const QByteArray digest = PDFFileDigest::ofPath(path);
    // Touched before the question: only the bytes can tell.
    ASSERT_TRUE(ZVSetXAttr(url, "zv.test", "before").ok());
    int reads = 0;
    const ZVFileDigestSource movingOnce = [&] {
        if (reads++ == 0)
            ZVSetXAttr(url, "zv.test", "while the bytes are read");
        return digest;
    };
    EXPECT_FALSE(ZVFileChangedSince(path, *known, movingOnce));
    EXPECT_GE(reads, 2);

    QByteArray other = zvtest::fileBytes(path);
    other[other.size() / 2] = other[other.size() / 2] == 'x' ? 'y' : 'x';
    ASSERT_TRUE(zvtest::rewriteInPlace(path, other));
    EXPECT_TRUE(ZVFileChangedSince(path, *known, movingOnce));
}

// A file rewritten in place by a longer one, before the document could keep its bytes, keeps every
// byte the document read at its place as far as its status can tell; its bytes say it was
// rewritten, and the question offers only what can be done with such a file (nothing can be
// written out of the document any more).
TEST_F(SavingFileChangeTest, AFileRewrittenInPlaceByALongerOneIsAskedAboutAsRewritten)
{
    const QByteArray theirs = paddedPDF();
    ASSERT_GT(theirs.size(), zvtest::fileBytes(path).size());
    auto document = openAndChangeAfter([&](const QString& at) { return zvtest::rewriteInPlace(at, theirs); });
    ASSERT_EQ(document->fileChangeByStatus(), ZVFileChange::replaced);
    ScriptedAlerts alerts({QStringLiteral("Cancel")});

    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, (QStringList{"Reload", "Cancel"}));
    EXPECT_EQ(zvtest::fileBytes(path), theirs);
    EXPECT_EQ(document->numberOfChanges(), 1);
}

// A document with changes reads a copy of the bytes it was opened from: a file another program
// rewrites in place afterwards is asked about as one replaced, and each answer does what it says.
TEST_F(SavingFileChangeTest, OverwriteAfterARewriteInPlaceWritesThisVersionOverTheOtherProgramsFile)
{
    auto document = openChanged();
    ASSERT_TRUE(document->addBookmarkWith(document->pageAtIndex(1), "mine"));
    ASSERT_TRUE(zvtest::rewriteInPlace(path, paddedPDF()));
    EXPECT_FALSE(document->isFileRewrittenSinceOpening());
    ScriptedAlerts alerts({QStringLiteral("Overwrite")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, kReplacedButtons);
    EXPECT_EQ(document->numberOfChanges(), 0);
    expectTheDocumentIn(path, "mine");
    EXPECT_FALSE(zvtest::fileBytes(path).contains(QByteArray(64, 'x')));
}

TEST_F(SavingFileChangeTest, SaveAsAfterARewriteInPlaceWritesTheChosenFileAndLeavesTheOtherProgramsOne)
{
    auto document = openChanged();
    ASSERT_TRUE(document->addBookmarkWith(document->pageAtIndex(1), "mine"));
    const QByteArray theirs = paddedPDF();
    ASSERT_TRUE(zvtest::rewriteInPlace(path, theirs));
    const QString mine = dir->path() + "/mine.pdf";
    saveAsURL = QUrl::fromLocalFile(mine);
    ScriptedAlerts alerts({QStringLiteral("Save As\u2026")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(document->fileURL(), saveAsURL);
    EXPECT_EQ(document->numberOfChanges(), 0);
    expectTheDocumentIn(mine, "mine");
    EXPECT_EQ(zvtest::fileBytes(path), theirs);
}

// "Save As…" in the question writes the chosen file, and only then is it the document's: a save
// that fails leaves the document with its own file (and its name), and a later one into a file
// that can be written makes that the document's, with nothing more asked.
TEST_F(SavingFileChangeTest, SaveAsWritesTheChosenFileBeforeItBecomesTheDocuments)
{
    auto document = openChanged();
    ASSERT_TRUE(replaceByRename(path, otherBytes));
    const QUrl own = document->fileURL();
    // Not even root can make a file below a regular file.
    saveAsURL = QUrl::fromLocalFile(copyFixture("text.pdf", dir->path(), "blocker") + "/mine.pdf");
    std::vector<QUrl> urlsAtFailures;
    QObject::connect(service.get(), &PDFSavingService::taskDidFinish, [&](const QUrl&, const ZVSaveFailure& failure) {
        if (failure)
            urlsAtFailures.push_back(document->fileURL());
    });
    {
        ScriptedAlerts alerts({QStringLiteral("Save As\u2026")});
        ASSERT_TRUE(service->addTask(document));
        ASSERT_TRUE(waitUntilIdle(*service));
        // The question, then the save into the chosen file failing three times and said once.
        ASSERT_EQ(alerts.shown.size(), 2u);
        EXPECT_TRUE(alerts.shown[1].messageText.contains("mine.pdf")) << alerts.shown[1].messageText.toStdString();
    }
    EXPECT_EQ(urlsAtFailures, (std::vector<QUrl>(4, own)));
    EXPECT_EQ(document->fileURL(), own);
    EXPECT_EQ(document->numberOfChanges(), 1);
    EXPECT_EQ(zvtest::fileBytes(path), otherBytes);

    const QString mine = dir->path() + "/mine.pdf";
    saveAsURL = QUrl::fromLocalFile(mine);
    NotificationLog log(kDocumentNotifications);
    ScriptedAlerts alerts({QStringLiteral("Save As\u2026")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(mine));
    EXPECT_EQ(document->numberOfChanges(), 0);
    EXPECT_TRUE(log.names().contains(PDFView_URLDidChange));
    expectTheDocumentIn(mine);
    EXPECT_EQ(zvtest::fileBytes(path), otherBytes);
    // The document knows the file it wrote: the next save writes it without a question.
    document->setNumberOfPageChanges(1);
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(document->numberOfChanges(), 0);
}

// A save renames its file over the one the document reads from, which moves that one's status:
// the save's worker compares its bytes then, so the window's next question about the file (when
// it comes forward, when a tab closes, at the next save) reads none of them.
TEST_F(SavingFileChangeTest, AfterASaveTheWindowAsksAboutTheFileWithoutReadingIt)
{
    ASSERT_TRUE(zvtest::rewriteInPlace(path, paddedPDF()));
    auto document = openChanged();
    ASSERT_FALSE(PDFFileDigest::openedFileDigestSource(*document)().isEmpty());
    ASSERT_TRUE(document->addBookmarkWith(document->pageAtIndex(0), "mine"));
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();

    const qint64 before = bytesReadByThisThread();
    ASSERT_GE(before, 0);
    EXPECT_EQ(document->fileChange(), ZVFileChange::none);
    EXPECT_LT(bytesReadByThisThread() - before, kPaddedFileBytes / 4) << "the window read the file";
    // The bytes the document reads from are still the ones it opened.
    EXPECT_FALSE(document->isFileRewrittenSinceOpening());
}

class SaveAsAfterAChange : public OtherProgramsChanges {};

TEST_P(SaveAsAfterAChange, ANewFileIsWrittenWithoutAQuestion)
{
    const ContentCase& c = GetParam();
    auto document = openChangedWithItsBytesKnown();
    ASSERT_TRUE(c.change(path));
    const QByteArray theirs = zvtest::fileBytes(path);
    const QString mine = dir->path() + "/mine.pdf";
    ScriptedAlerts alerts;
    ASSERT_TRUE(document->saveAs(QUrl::fromLocalFile(mine)));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_TRUE(alerts.shown.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    expectTheDocumentIn(mine);
    EXPECT_EQ(zvtest::fileBytes(path), theirs);
}

INSTANTIATE_TEST_SUITE_P(PDFSavingService, SaveAsAfterAChange,
                         ::testing::Values(ContentCase{"Touched", &touch, ZVFileChange::none},
                                           ContentCase{"AppendedTo", &appendedTo, ZVFileChange::replaced},
                                           ContentCase{
                                               "OtherFileRenamedOver",
                                               [](const QString& p) { return replaceByRename(p, "%PDF-1.4\n"); },
                                               ZVFileChange::replaced}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavingFileChangeTest, OverwritingAFileAnotherProgramAppendedToLeavesItWhole)
{
    auto document = openChanged();
    ASSERT_FALSE(PDFFileDigest::openedFileDigestSource(*document)().isEmpty());
    ASSERT_TRUE(document->addBookmarkWith(document->pageAtIndex(2), "mine"));
    ASSERT_TRUE(appendedTo(path));
    ScriptedAlerts alerts({QStringLiteral("Overwrite")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, kReplacedButtons);
    EXPECT_EQ(document->numberOfChanges(), 0);
    // This document's version, whole: the other program's bytes are not left in the middle.
    const QByteArray now = zvtest::fileBytes(path);
    EXPECT_FALSE(now.contains(kAppended));
    expectTheDocumentIn(path, "mine");
}

TEST(AtomicFileWrite, ACheckThatFailsKeepsTheTargetAndLeavesNothingBehind)
{
    auto dir = makeTempDir();
    const QString target = dir->path() + "/target.pdf";
    ASSERT_TRUE(zvtest::rewriteInPlace(target, "old"));
    ZVAtomicWriteChecks checks;
    QString seen;
    checks.verify = [&](const QString& temporary, QString* error) {
        seen = QString::fromLatin1(zvtest::fileBytes(temporary));
        *error = QStringLiteral("not a PDF");
        return false;
    };
    QString error;
    EXPECT_EQ(ZVWriteFileAtomically(target, "new", &error, checks), ZVAtomicWriteResult::failed);
    EXPECT_EQ(seen, QString("new"));
    EXPECT_TRUE(error.contains("not a PDF")) << error.toStdString();
    EXPECT_EQ(zvtest::fileBytes(target), QByteArray("old"));
    EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.pdf"});
}

// ---- Temporary files of writes that never finished -------------------------------------------

// A temporary file as a write in a live process holds it: locked through its own descriptor.
class HeldFile {
public:
    explicit HeldFile(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

struct SweepCase {
    const char* name;
    // Opens or saves doc.pdf, so that what earlier saves left beside it is swept.
    void (*trigger)(const QString& path);
};

class AbandonedTemporaryFiles : public ::testing::TestWithParam<SweepCase> {};

TEST_P(AbandonedTemporaryFiles, GoAtTheNextOpeningOrSaveButNotThoseOfALiveWriterNorOthers)
{
    auto dir = makeTempDir();
    const QString path = dir->path() + "/doc.pdf";
    ASSERT_TRUE(writePdfWithPages(path, 2));
    const QStringList abandoned = {".doc.pdf.zv-Ab3xY9", ".doc.pdf.zv-000000"};
    // Not temporary files of writes into doc.pdf, or not ours.
    const QStringList others = {
        ".doc.pdf.zv-Ab3xY", ".doc.pdf.zv-Ab3xY9.bak", ".doc.pdf.zv-Ab3x-9",     ".other.pdf.zv-Ab3xY9",
        "doc.pdf.zv-Ab3xY9", ".doc.pdf.Ab3xY9",        ".doc.pdf.zv-Ab3xY9.pdf", "doc.pdf.bak"};
    for (const QString& name : abandoned + others)
        ASSERT_TRUE(zvtest::rewriteInPlace(dir->path() + "/" + name, QByteArray(4096, 'x')));
    const QString live = ".doc.pdf.zv-L1veW1";
    HeldFile held(dir->path() + "/" + live);
    ASSERT_TRUE(held.isHeld());

    GetParam().trigger(path);

    QStringList expected = others;
    expected << live << "doc.pdf";
    expected.sort();
    QStringList left = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(
    AtomicFileWrite, AbandonedTemporaryFiles,
    ::testing::Values(
        SweepCase{"Save",
                  [](const QString& path) {
                      QString error;
                      EXPECT_TRUE(ZVWriteFileAtomically(path, zvtest::fileBytes(path), &error)) << error.toStdString();
                  }},
        SweepCase{"Opening",
                  [](const QString& path) {
                      FlaggedView view;
                      EXPECT_TRUE(ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view));
                      WorkerPool::named(QString::fromLatin1(ZVDocument::kTemporaryFileSweeper), 1)->waitForDone();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicFileWrite, AWriteInProgressKeepsItsTemporaryFileFromASweep)
{
    auto dir = makeTempDir();
    const QString target = dir->path() + "/target.pdf";
    ASSERT_TRUE(zvtest::rewriteInPlace(target, "old"));
    ZVAtomicWriteChecks checks;
    int swept = -1;
    QString temporary;
    checks.verify = [&](const QString& path, QString*) {
        temporary = path;
        swept = ZVRemoveAbandonedTemporaryFiles(target);
        return QFileInfo::exists(path);
    };
    QString error;
    EXPECT_EQ(ZVWriteFileAtomically(target, "new", &error, checks), ZVAtomicWriteResult::written)
        << error.toStdString();
    EXPECT_EQ(swept, 0);
    EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith(".target.pdf.zv-")) << temporary.toStdString();
    EXPECT_EQ(zvtest::fileBytes(target), QByteArray("new"));
    EXPECT_EQ(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.pdf"});
}

TEST(AtomicFileWrite, AFullDiskIsReportedInTheSystemsWords)
{
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(ZVWriteAllBytes(full, QByteArray(70000, 'x')), ENOSPC);
    ::close(full);
    const QString text = ZVWriteErrorText("/some/file.pdf", ENOSPC);
    EXPECT_EQ(text, QString("Cannot write \"/some/file.pdf\": No space left on device"));
}

TEST(AtomicFileWrite, RootKeepsTheOwnerAndEveryModeBitOfTheFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file away";
    auto dir = makeTempDir();
    const QString target = dir->path() + "/owned.pdf";
    ASSERT_TRUE(zvtest::rewriteInPlace(target, "old"));
    const QByteArray native = QFile::encodeName(target);
    ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(native.constData(), 06754), 0);
    QString error;
    ASSERT_TRUE(ZVWriteFileAtomically(target, "new", &error)) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 06754u);
    EXPECT_EQ(zvtest::fileBytes(target), QByteArray("new"));
}

} // namespace

namespace {

// A page whose key points at a list of 200,000 dictionaries: MuPDF's garbage collection follows
// it link by link.
QByteArray longChainPDF()
{
    constexpr int length = 200000;
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /PieceInfo 4 0 R >>"};
    objects.reserve(size_t(length) + 3);
    for (int i = 4; i < length + 4; ++i)
        objects.push_back(i + 1 < length + 4 ? "<< /Next " + QByteArray::number(i + 1) + " 0 R >>"
                                             : QByteArray("<< >>"));
    return zvtest::assemblePDF(objects);
}

TEST_F(SavingFileChangeTest, AFileWithALongChainOfObjectsIsSavedWithoutEndingTheProgram)
{
    ASSERT_TRUE(zvtest::rewriteInPlace(path, longChainPDF()));
    auto document = openChanged();
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service, 120000));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_EQ(document->numberOfChanges(), 0);
    // (The saver has parsed every object of the written file before it replaced the old one.)
    EXPECT_EQ(pagesIn(path), 1);
}

} // namespace
