// The saver and files that other programs change: nothing is replaced without the user's word, a
// file rewritten under the open document is never written from, and what is written is checked
// before it replaces anything.
#include "SavingTestSupport.h"

#include "document/ZVAtomicFileWrite.h"
#include "document/ZVFileChangePrompt.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace doctest;
using namespace savetest;

namespace {

// Answers alerts from a script (by button title) and records them.
class ScriptedAlerts : public ZVAlertPresenter {
public:
    explicit ScriptedAlerts(std::deque<QString> answers) : m_answers(std::move(answers))
    {
        m_previous = ZVAlertPresenter::setCurrent(this);
    }
    ~ScriptedAlerts() override { ZVAlertPresenter::setCurrent(m_previous); }
    int runModal(const ZVAlert& alert) override
    {
        shown.push_back(alert);
        if (m_answers.empty())
            return -1;
        const QString answer = m_answers.front();
        m_answers.pop_front();
        return int(alert.buttons.indexOf(answer));
    }
    std::vector<ZVAlert> shown;

private:
    std::deque<QString> m_answers;
    ZVAlertPresenter* m_previous = nullptr;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool replaceByRename(const QString& path, const QByteArray& bytes)
{
    const QString fresh = path + ".fresh";
    return writeInPlace(fresh, bytes) && ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
}

int pagesIn(const QString& path)
{
    auto document = PDFDocument::documentWithFile(path);
    return document ? document->pageCount() : -1;
}

class SavingFileChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service = std::make_unique<PDFSavingService>();
        previousHandler = ZVDocument::setSaveHandler({});
        service->installAsSaveHandler();
        QObject::connect(service.get(), &PDFSavingService::taskDidFinish,
                         [this](const QUrl&, const QString& error) { errors.push_back(error); });
        ZVFileChangeActions actions;
        actions.reload = [this](const std::shared_ptr<ZVDocument>& document) { reloaded.push_back(document); };
        actions.chooseSaveAsURL = [this](const std::shared_ptr<ZVDocument>&) { return saveAsURL; };
        ZVSetFileChangeActions(actions);
        ASSERT_TRUE(writePdfWithPages(path, 3));
        ASSERT_TRUE(writePdfWithPages(dir->path() + "/other.pdf", 1));
        otherBytes = readAll(dir->path() + "/other.pdf");
    }
    void TearDown() override
    {
        EXPECT_TRUE(waitUntilIdle(*service));
        service.reset();
        ZVDocument::setSaveHandler(std::move(previousHandler));
        ZVSetFileChangeActions({});
    }
    std::shared_ptr<ZVDocument> openChanged()
    {
        auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
        EXPECT_TRUE(document);
        document->setNumberOfAnnotationChanges(1);
        return document;
    }

    std::unique_ptr<QTemporaryDir> dir = makeTempDir();
    const QString path = dir->path() + "/doc.pdf";
    QByteArray otherBytes;
    FlaggedView view;
    std::unique_ptr<PDFSavingService> service;
    ZVDocument::SaveHandler previousHandler;
    std::vector<QString> errors;
    std::vector<std::shared_ptr<ZVDocument>> reloaded;
    QUrl saveAsURL;
};

struct ChangeCase {
    const char* name;
    bool (*change)(const QString& path, const QByteArray& bytes);
    QStringList buttons;
};

class ChangedFiles : public SavingFileChangeTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedFiles, NothingIsWrittenTheChangesStayAndTheUserIsAskedOnce)
{
    const ChangeCase& c = GetParam();
    auto document = openChanged();
    ASSERT_TRUE(c.change(path, otherBytes));
    const QByteArray onDisk = readAll(path);
    ScriptedAlerts alerts({QStringLiteral("Cancel")});

    ASSERT_TRUE(service->addTask(document));
    EXPECT_EQ(document->numberOfChanges(), 0);
    ASSERT_TRUE(waitUntilIdle(*service));

    EXPECT_EQ(readAll(path), onDisk);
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
                      ChangeCase{"RewrittenInPlace", &writeInPlace, {"Reload", "Cancel"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavingFileChangeTest, OverwriteWritesThisVersionAndReplacesTheOtherProgramsFile)
{
    auto document = openChanged();
    ASSERT_TRUE(replaceByRename(path, otherBytes));
    ScriptedAlerts alerts({QStringLiteral("Overwrite")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(pagesIn(path), 3);
    EXPECT_EQ(document->numberOfChanges(), 0);
    QString check;
    EXPECT_TRUE(qpdfChecksClean(path, &check)) << check.toStdString();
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
    EXPECT_EQ(readAll(path), otherBytes);
}

TEST_F(SavingFileChangeTest, SaveAsWritesTheChosenFileAndLeavesTheOtherProgramsOne)
{
    auto document = openChanged();
    ASSERT_TRUE(replaceByRename(path, otherBytes));
    saveAsURL = QUrl::fromLocalFile(dir->path() + "/mine.pdf");
    ScriptedAlerts alerts({QStringLiteral("Save As\u2026")});
    ASSERT_TRUE(service->addTask(document));
    ASSERT_TRUE(waitUntilIdle(*service));
    EXPECT_EQ(readAll(path), otherBytes);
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
    EXPECT_EQ(readAll(path), otherBytes);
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

TEST(AtomicFileWrite, ACheckThatFailsKeepsTheTargetAndLeavesNothingBehind)
{
    auto dir = makeTempDir();
    const QString target = dir->path() + "/target.pdf";
    ASSERT_TRUE(writeInPlace(target, "old"));
    ZVAtomicWriteChecks checks;
    QString seen;
    checks.verify = [&](const QString& temporary, QString* error) {
        seen = QString::fromLatin1(readAll(temporary));
        *error = QStringLiteral("not a PDF");
        return false;
    };
    QString error;
    EXPECT_EQ(ZVWriteFileAtomically(target, "new", &error, checks), ZVAtomicWriteResult::failed);
    EXPECT_EQ(seen, QString("new"));
    EXPECT_TRUE(error.contains("not a PDF")) << error.toStdString();
    EXPECT_EQ(readAll(target), QByteArray("old"));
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
    ASSERT_TRUE(writeInPlace(target, "old"));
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
    EXPECT_EQ(readAll(target), QByteArray("new"));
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
        objects.push_back(i + 1 < length + 4 ? "<< /Next " + QByteArray::number(i + 1) + " 0 R >>" : QByteArray("<< >>"));
    return zvtest::assemblePDF(objects);
}

TEST_F(SavingFileChangeTest, AFileWithALongChainOfObjectsIsSavedWithoutEndingTheProgram)
{
    ASSERT_TRUE(writeInPlace(path, longChainPDF()));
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
