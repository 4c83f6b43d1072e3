/*
 * Tests how a folder closed to other users is chosen, and what a launch does without one.
 * PrivateRuntimeFolder::folder() answers the value of XDG_RUNTIME_DIR if that folder is
 * acceptable, and otherwise a per-user folder inside the shared place it is given. That second
 * folder is created when missing, but whatever unsuitable thing already has its name is left alone
 * and the answer is empty. Each table entry sets up one situation on disk in a temporary folder,
 * and the loop below it compares the answer.
 */
#include "desktop/OpenFileEvents.h"
#include "desktop/PrivateRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

// lstat() reports on a link itself and not on its target. The result includes the file type bits,
// so callers mask with 0777 when they want only the permissions.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << qPrintable(path);
    return st.st_mode;
}

// Needed after mkdir() because the umask may strip bits from a new folder; chmod() sets exactly
// the mode asked for. It follows links, so the cases apply it to the target before linking.
void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << qPrintable(path);
}

// The effective user id keeps users apart in the shared place: for id 1000 the name is
// zelvado-1000.
QString ownName()
{
    return QStringLiteral("zelvado-%1").arg(::geteuid());
}

} // namespace

TEST(PrivateRuntimeFolder, RuntimeFolderIsUsedOnlyWhenItIsOursAndClosedToWriters)
{
    QTemporaryDir root(zvtest::xattrCapableTempRoot() + "/runtime-XXXXXX");
    ASSERT_TRUE(root.isValid());
    const QString shared = root.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    // The expected answer whenever the variable is turned down. Nothing creates it here, so the
    // first rejected case finds it missing and later ones find it in place.
    const QString fallback = QDir(shared).filePath(ownName());

    struct Case {
        const char* name;
        std::function<QString()> make; // answers the value for XDG_RUNTIME_DIR, or null for unset
        bool used;
    };
    const std::vector<Case> cases = {
        {"a private folder",
         [&] {
             const QString p = root.filePath("private");
             QDir().mkdir(p);
             setMode(p, 0700);
             return p;
         },
         true},
        {"readable but not writable by others",
         [&] {
             const QString p = root.filePath("readable");
             QDir().mkdir(p);
             setMode(p, 0755);
             return p;
         },
         true},
        {"unset", [] { return QString(); }, false},
        {"missing", [&] { return root.filePath("missing"); }, false},
        {"relative", [] { return QStringLiteral("runtime"); }, false},
        {"group-writable",
         [&] {
             const QString p = root.filePath("group");
             QDir().mkdir(p);
             setMode(p, 0770);
             return p;
         },
         false},
        {"world-writable",
         [&] {
             const QString p = root.filePath("world");
             QDir().mkdir(p);
             setMode(p, 0777);
             return p;
         },
         false},
        {"a regular file",
         [&] {
             const QString p = root.filePath("file");
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             // The mode is as private as in the first case, so only the file type can rule it out.
             setMode(p, 0700);
             return p;
         },
         false},
        {"a link to a private folder",
         [&] {
             // The target would be accepted if it were named directly; being reached through a
             // link is the one difference.
             const QString target = root.filePath("target");
             QDir().mkdir(target);
             setMode(target, 0700);
             const QString p = root.filePath("link");
             QFile::link(target, p);
             return p;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zvtest::ScopedEnvironmentVariable restore("XDG_RUNTIME_DIR");
        const QString value = c.make();
        // A null string means the variable is removed altogether, which is not the same as setting
        // it to an empty value.
        if (value.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));
        EXPECT_EQ(PrivateRuntimeFolder::folder(shared), c.used ? value : fallback);
    }
}

TEST(PrivateRuntimeFolder, OwnFolderInTheSharedPlaceIsMadePrivateAndNeverTakenOverWhenUnsafe)
{
    const zvtest::ScopedEnvironmentVariable restore("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");

    struct Case {
        const char* name;
        // Runs before folder() is called and puts something at `own`, or nothing. `root` lies
        // outside the shared folder and holds the link targets.
        std::function<void(const QString& own, const QString& root)> prepare;
        bool used;
    };
    const std::vector<Case> cases = {
        {"missing: made 0700", [](const QString&, const QString&) {}, true},
        {"already there and private",
         [](const QString& own, const QString&) {
             QDir().mkdir(own);
             setMode(own, 0700);
         },
         true},
        {"a link to a private folder of ours",
         [](const QString& own, const QString& root) {
             // The target is a private folder of the same user, so the link is the sole ground for
             // refusing.
             const QString target = root + "/elsewhere";
             QDir().mkdir(target);
             setMode(target, 0700);
             QFile::link(target, own);
         },
         false},
        {"a dangling link", [](const QString& own, const QString& root) { QFile::link(root + "/nothing", own); },
         false},
        {"open to others",
         [](const QString& own, const QString&) {
             // The rule is stricter here than for XDG_RUNTIME_DIR, where 0755 is accepted: in the
             // shared place the folder must be closed to readers too.
             QDir().mkdir(own);
             setMode(own, 0755);
         },
         false},
        {"open to the group",
         [](const QString& own, const QString&) {
             QDir().mkdir(own);
             setMode(own, 0770);
         },
         false},
        {"a regular file in its place",
         [](const QString& own, const QString&) {
             QFile f(own);
             f.open(QIODevice::WriteOnly);
             setMode(own, 0700);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root(zvtest::xattrCapableTempRoot() + "/shared-XXXXXX");
        ASSERT_TRUE(root.isValid());
        const QString shared = root.filePath("tmp");
        ASSERT_TRUE(QDir().mkdir(shared));
        // World-writable with the sticky bit, the usual mode of /tmp, where any user could have
        // created the name first.
        setMode(shared, 01777);
        const QString own = QDir(shared).filePath(ownName());
        c.prepare(own, root.path());
        // exists() follows links and answers false for a dangling one, so isSymLink() is asked
        // first. Zero stands for nothing there, since modeOf() would report a failure on a missing
        // path.
        const mode_t before = QFileInfo(own).isSymLink() || QFileInfo::exists(own) ? modeOf(own) : 0;

        const QString folder = PrivateRuntimeFolder::folder(shared);
        if (c.used) {
            EXPECT_EQ(folder, own);
            EXPECT_TRUE(S_ISDIR(modeOf(own)));
            EXPECT_EQ(modeOf(own) & 0777, 0700u);
        } else {
            EXPECT_TRUE(folder.isEmpty()) << qPrintable(folder);
            // What is there is left as it is: not followed, not re-moded, not replaced.
            EXPECT_EQ(modeOf(own), before);
        }
    }
}

TEST(PrivateRuntimeFolder, WithoutASafeFolderEveryLaunchRunsAlone)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/alone-XXXXXX");
    // An empty folder is also what folder() answers in the refused cases above. The launch must
    // then neither look for another instance nor listen for one.
    OpenFileEvents launch(QString(), nullptr);
    EXPECT_EQ(launch.start({}, dir.path()), OpenFileEvents::Launch::Alone);
    EXPECT_FALSE(launch.isListening());
}
