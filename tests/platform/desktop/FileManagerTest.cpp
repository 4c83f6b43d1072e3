/*
 * Checks that files are shown through the desktop's D-Bus file manager, with their folder opened
 * when none answers, and that only web and mail links are passed on to the desktop. No real
 * program takes part: FakeFileManager answers on a private bus, and OpenedURLs catches what is
 * given to QDesktopServices. Bus calls and their replies travel through the event loop, so tests
 * using a bus wait before they look at what was recorded. Both recorders declare Q_OBJECT in a
 * source file, which is why the moc output is included at the end.
 */
#include "desktop/ExternalURL.h"
#include "desktop/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "DesktopTestPrinters.h"
#include "PrivateBus.h"
#include "TestSupport.h"

namespace {

// Stands in for the desktop: records every URL handed to QDesktopServices for the schemes
// it is registered for, so nothing is really opened.
class OpenedURLs : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the slot name given as a string, so open() must stay a slot that
    // takes a QUrl. A scheme left out of the list is not caught and would go to the real desktop.
    explicit OpenedURLs(const QStringList& schemes)
        : m_schemes(schemes)
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Handlers are registered for the whole process, so they are removed before this object goes.
    // Otherwise the next URL would be sent to a destroyed object.
    ~OpenedURLs() override
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList m_schemes;
};

// The file manager's D-Bus service, as a desktop provides it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry for each call, so a second call for the same request would show.
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    // D-Bus finds the method by the slot's name and argument types. Changing either would make the
    // call fail as if no file manager were there.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        shown.append(uris);
        startupIds.append(startupId);
    }
};

using zvtest::PrivateBus;

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("sub");
        // Two files share a folder and the third lies in another, which lets a test tell one
        // opening per folder from one per file.
        for (const char* name : {"a.pdf", "b.pdf", "sub/c.pdf"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/reveal-XXXXXX"};
};

TEST_F(FileManagerTest, ShowsFilesThroughTheFileManagerService)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // Service and client have connections of their own, so the request really crosses the bus
    // although both ends are in this process.
    QDBusConnection service = bus.connect("fm-service");
    ASSERT_TRUE(service.isConnected());
    FakeFileManager fileManager;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is registered, so whoever finds the name also finds the
    // object.
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));

    OpenedURLs opened({"file"});
    QDBusConnection client = bus.connect("fm-client");
    // Four URLs go in and two come out: the web address is left out, and the second a.pdf is
    // dropped as a duplicate. The order of the rest is kept.
    const QList<QUrl> asked = {file("a.pdf"), QUrl("https://example.com/"), file("sub/c.pdf"), file("a.pdf")};
    ASSERT_TRUE(FileManager::activateFileViewerSelectingURLs(asked, client));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileManager.shown.isEmpty(); }, 10000));
    EXPECT_EQ(fileManager.shown.first(), (QStringList{QString::fromLatin1(file("a.pdf").toEncoded()),
                                                      QString::fromLatin1(file("sub/c.pdf").toEncoded())}));
    // Leaves time for a folder opened late, after the file manager has already answered, to be
    // recorded.
    QTest::qWait(50);
    EXPECT_TRUE(opened.urls.isEmpty()) << "the folder is opened only when no file manager answers";
}

TEST_F(FileManagerTest, OpensTheFolderWhenNoFileManagerAnswers)
{
    OpenedURLs opened({"file"});
    // No bus at all.
    const QDBusConnection none("zv-no-such-connection");
    ASSERT_TRUE(FileManager::activateFileViewerSelectingURLs({file("a.pdf"), file("b.pdf"), file("sub/c.pdf")}, none));
    // Three files, two folders: a.pdf and b.pdf share one, which is opened once. No wait is
    // needed, since without a bus the folders are opened before the call returns.
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(dir.filePath("sub"))}));

    // A bus on which no file manager runs: the call fails and the folder opens.
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // Forgets the folders of the first half, or the wait below would end at once on them.
    opened.urls.clear();
    // A file that does not exist (yet) still has its folder shown.
    ASSERT_TRUE(FileManager::activateFileViewerSelectingURLs({file("sub/not-written.pdf")}, bus.connect("fm-lonely")));
    // Here the folder opens only after the bus has reported the failed call, which takes a turn of
    // the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, 10000));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("sub"))});
}

TEST_F(FileManagerTest, NothingToShowWithoutALocalFileInAnExistingFolder)
{
    // "https" is caught as well, so that a web address opened by mistake would be recorded here.
    OpenedURLs opened({"file", "https"});
    const QDBusConnection none("zv-no-such-connection");
    EXPECT_FALSE(FileManager::activateFileViewerSelectingURLs({}, none));
    EXPECT_FALSE(FileManager::activateFileViewerSelectingURLs({QUrl("https://example.com/a.pdf")}, none));
    // Unlike a missing file in an existing folder, a missing folder leaves nothing to open.
    EXPECT_FALSE(FileManager::activateFileViewerSelectingURLs({QUrl::fromLocalFile(dir.filePath("gone/x.pdf"))}, none));
    // A file URL that names another host does not count as a local file.
    EXPECT_FALSE(FileManager::activateFileViewerSelectingURLs({QUrl("file://otherhost/share/x.pdf")}, none));
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(ExternalURL, OnlyWebAndMailLinksAreOpened)
{
    struct Case {
        const char* url;
        bool opened;
    };
    // Web links need a host and mail links an address, and the case of the scheme does not matter.
    // Paths without a scheme and the empty string are refused like foreign schemes.
    const Case cases[] = {
        {"http://example.com/page?x=1#top", true},
        {"https://example.com", true},
        {"HTTPS://EXAMPLE.COM/A", true},
        {"mailto:someone@example.com?subject=Hi", true},
        {"http:///no-host", false},
        {"https:", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"file:///usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"ftp://example.com/file", false},
        {"smb://server/share", false},
        {"sftp://host/x", false},
        {"vbscript:msgbox", false},
        {"ms-settings:privacy", false},
        {"steam://run/1", false},
        {"x-scheme-handler:anything", false},
        {"/etc/passwd", false},
        {"relative/path.pdf", false},
        {"", false},
    };
    // The refused schemes are registered too, so one that slipped through would be recorded and
    // fail the test instead of starting a program.
    OpenedURLs opened({"http", "https", "mailto", "file", "javascript", "data", "ftp", "smb", "sftp", "vbscript",
                       "ms-settings", "steam", "x-scheme-handler"});
    for (const Case& c : cases) {
        opened.urls.clear();
        const QUrl url(QString::fromUtf8(c.url));
        // The returned value and the real effect are checked apart, since a link could be reported
        // as refused and still be opened.
        EXPECT_EQ(openExternalURL(url), c.opened) << c.url;
        EXPECT_EQ(opened.urls.size(), c.opened ? 1 : 0) << c.url;
    }

    // The query value alone has kMaxLength characters, and the 23 before it push the URL over the
    // limit.
    const QUrl huge("https://example.com/?q=" + QString(ExternalURL::kMaxLength, u'a'));
    EXPECT_FALSE(ExternalURL::isOpenable(huge));
    // Strict parsing does not accept the space in the host, so this URL is invalid.
    EXPECT_FALSE(ExternalURL::isOpenable(QUrl("https://exa mple.com/", QUrl::StrictMode)));
}

} // namespace

#include "FileManagerTest.moc"
