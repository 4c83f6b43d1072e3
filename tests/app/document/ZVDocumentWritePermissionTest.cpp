#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <functional>

using namespace documenttest;

namespace {

const QString kInformative =
    QStringLiteral("To view or change permissions, select the item in the file manager, choose Properties and open the "
                   "Permissions tab.");

QString expectedMessage(const QString& path)
{
    return QStringLiteral("You don\u2019t have permission to save the file \"") + path + QStringLiteral("\".");
}

constexpr QFile::Permissions kReadOnlyFile = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kWritableFile = kReadOnlyFile | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
constexpr QFile::Permissions kReadOnlyFolder = kReadOnlyFile | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
constexpr QFile::Permissions kWritableFolder =
    kReadOnlyFolder | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;

// How long to watch for an alert that must not come: well past the 0.6 s delay.
constexpr int kQuietMs = 900;

// A PDF in a folder of its own, with the permissions a case asks for, open in a document shown
// by a view. The folder is made writable again at the end so it can be removed.
class PermissionFixture : public ::testing::Test {
protected:
    void prepare(QFile::Permissions filePermissions, QFile::Permissions folderPermissions, bool fileExists)
    {
        ASSERT_TRUE(dir->isValid());
        // The alert shows the full path as it is, spaces and all.
        folder = dir->filePath(QStringLiteral("Mein Ordner \u2013 \u00fc"));
        ASSERT_TRUE(QDir().mkpath(folder));
        path = copyFixture("text.pdf", folder, "doc.pdf");
        ASSERT_FALSE(path.isEmpty());
        document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
        ASSERT_TRUE(document);
        if (fileExists)
            ASSERT_TRUE(QFile::setPermissions(path, filePermissions));
        else
            ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::setPermissions(folder, folderPermissions));
    }

    void TearDown() override
    {
        if (!folder.isEmpty())
            QFile::setPermissions(folder, kWritableFolder);
    }

    // Raises a counter as an ordinary user would and answers when the raise was made.
    void raise(const std::function<void(ZVDocument&)>& change)
    {
        AsOrdinaryUser user;
        change(*document);
    }

    std::unique_ptr<QTemporaryDir> dir = makeTempDir();
    FakeView view;
    QString folder;
    QString path;
    std::shared_ptr<ZVDocument> document;
    ScriptedAlerts alerts;
};

void expectPermissionAlert(const ZVAlert& alert, const QString& path)
{
    EXPECT_EQ(alert.style, ZVAlert::Style::critical);
    EXPECT_EQ(int(alert.style), 2);
    EXPECT_EQ(alert.messageText, expectedMessage(path));
    EXPECT_EQ(alert.informativeText, kInformative);
    EXPECT_TRUE(alert.buttons.isEmpty());
}

struct FileCase {
    const char* name;
    QFile::Permissions file;
    QFile::Permissions folder;
    bool fileExists;
    bool alert;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileSituationTest : public PermissionFixture, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileSituationTest, WarnsOnceAfterTheDelayWhenTheFileCannotBeSaved)
{
    const FileCase& c = GetParam();
    prepare(c.file, c.folder, c.fileExists);
    ASSERT_FALSE(document->hasCheckedWritePermission());

    QElapsedTimer clock;
    clock.start();
    raise([](ZVDocument& d) { d.setNumberOfAnnotationChanges(d.numberOfAnnotationChanges() + 1); });
    EXPECT_TRUE(document->hasCheckedWritePermission());
    // The check itself returns at once; the alert comes later, from the event loop.
    EXPECT_TRUE(alerts.shown.empty());

    if (c.alert) {
        ASSERT_TRUE(waitFor([&] { return !alerts.shown.empty(); }, 10000));
        EXPECT_GE(clock.elapsed(), 600);
        ASSERT_EQ(alerts.shown.size(), 1u);
        expectPermissionAlert(alerts.shown[0], path);
    } else {
        QTest::qWait(kQuietMs);
        EXPECT_TRUE(alerts.shown.empty());
    }
    // The document carries on as usual: its change is counted.
    EXPECT_EQ(document->numberOfChanges(), 1);
}

INSTANTIATE_TEST_SUITE_P(Document, FileSituationTest,
                         ::testing::Values(FileCase{"WritableFile", kWritableFile, kWritableFolder, true, false},
                                           FileCase{"ReadOnlyFile", kReadOnlyFile, kWritableFolder, true, true},
                                           // Saving writes beside the file and renames it over it.
                                           FileCase{"ReadOnlyFolder", kWritableFile, kReadOnlyFolder, true, true},
                                           // A file that went away is written anew where it was.
                                           FileCase{"MissingFile", kWritableFile, kWritableFolder, false, false},
                                           FileCase{"MissingFileInReadOnlyFolder", kWritableFile, kReadOnlyFolder,
                                                    false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TriggerCase {
    const char* name;
    std::function<void(ZVDocument&)> first;
};

void PrintTo(const TriggerCase& c, std::ostream* os)
{
    *os << c.name;
}

class TriggerTest : public PermissionFixture, public ::testing::WithParamInterface<TriggerCase> {};

// Whatever change comes first, the check runs once per document: later raises of either counter,
// and the resets of queued saves, show nothing more.
TEST_P(TriggerTest, FirstChangeChecksAndLaterOnesDoNot)
{
    prepare(kReadOnlyFile, kWritableFolder, true);
    raise(GetParam().first);
    ASSERT_TRUE(waitFor([&] { return !alerts.shown.empty(); }, 10000));
    expectPermissionAlert(alerts.shown[0], path);

    raise([](ZVDocument& d) {
        d.setNumberOfAnnotationChanges(d.numberOfAnnotationChanges() + 1);
        d.setNumberOfPageChanges(d.numberOfPageChanges() + 1);
        d.setNumberOfChanges(0);
    });
    QTest::qWait(kQuietMs);
    EXPECT_EQ(alerts.shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Document, TriggerTest,
    ::testing::Values(TriggerCase{"AnnotationChange", [](ZVDocument& d) { d.setNumberOfAnnotationChanges(1); }},
                      TriggerCase{"PageChange", [](ZVDocument& d) { d.setNumberOfPageChanges(1); }},
                      TriggerCase{"QueuedSaveReset", [](ZVDocument& d) { d.setNumberOfChanges(0); }},
                      TriggerCase{"PageOperation", [](ZVDocument& d) { ASSERT_TRUE(d.exchangePageAtIndex(0, 1)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PermissionFixture, ChangingTheFileDoesNotCheckAgain)
{
    prepare(kReadOnlyFile, kWritableFolder, true);
    RecordingSaver saver;
    raise([](ZVDocument& d) { d.setNumberOfAnnotationChanges(1); });
    ASSERT_TRUE(waitFor([&] { return !alerts.shown.empty(); }, 10000));

    // Saved as a file in another read-only place (the file the saver gives the document once it
    // is written), and changed again: the flag never goes back, so no new test.
    const QString lockedFolder = dir->filePath("locked");
    ASSERT_TRUE(QDir().mkpath(lockedFolder));
    ASSERT_TRUE(QFile::setPermissions(lockedFolder, kReadOnlyFolder));
    raise([&](ZVDocument& d) {
        d.setFileURL(QUrl::fromLocalFile(lockedFolder + "/copy.pdf"));
        d.setNumberOfAnnotationChanges(2);
    });
    QFile::setPermissions(lockedFolder, kWritableFolder);
    QTest::qWait(kQuietMs);
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(document->hasCheckedWritePermission());
}

// The alert names the file the test was made on, and comes even when the document has moved on
// or gone by then.
TEST_F(PermissionFixture, AlertNamesTheFileAsItWasAtTheTest)
{
    prepare(kReadOnlyFile, kWritableFolder, true);
    raise([](ZVDocument& d) { d.setNumberOfPageChanges(1); });
    document->setFileURL(QUrl::fromLocalFile(dir->filePath("elsewhere.pdf")));
    document.reset();
    ASSERT_TRUE(waitFor([&] { return !alerts.shown.empty(); }, 10000));
    expectPermissionAlert(alerts.shown[0], path);
}

// An untitled document has nothing to check until it gets a file, which Save As gives it only once
// the file is written there: a folder it cannot write into is told by the save's own failure.
TEST(UntitledDocument, SavedAsGetsNoFileAndNoCheckBeforeTheFileIsWritten)
{
    auto dir = makeTempDir();
    const QString locked = dir->filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, kReadOnlyFolder));

    FakeView view;
    ScriptedAlerts alerts;
    RecordingSaver saver;
    auto document = ZVDocument::documentWithURL(QUrl(), &view);
    ASSERT_TRUE(document);
    {
        AsOrdinaryUser user;
        document->setNumberOfAnnotationChanges(2);
        document->setNumberOfPageChanges(1);
    }
    EXPECT_FALSE(document->hasCheckedWritePermission());

    const QString target = locked + "/new.pdf";
    {
        AsOrdinaryUser user;
        EXPECT_TRUE(document->saveAs(QUrl::fromLocalFile(target)));
    }
    QTest::qWait(kQuietMs);
    QFile::setPermissions(locked, kWritableFolder);
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_FALSE(document->hasCheckedWritePermission());
    EXPECT_TRUE(alerts.shown.empty());
    ASSERT_EQ(saver.tasks.size(), 1u);
    EXPECT_EQ(saver.tasks[0].url, QUrl::fromLocalFile(target));
    EXPECT_EQ(saver.tasks[0].numberOfChanges, 3);
}

} // namespace
