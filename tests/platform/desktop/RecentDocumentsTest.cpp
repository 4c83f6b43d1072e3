/*
 * Tests the list of recently used documents, an XBEL file that this program shares with others.
 * Notes go in through RecentDocuments, which adds this program's name to a file's bookmark, and
 * recentDocumentURLs() reads back the entries that carry it, newest first. The tests check order,
 * address spelling, names that are not UTF-8, size limits and malformed input, and that entries of
 * other programs survive each rewrite. They look both at what the class answers and at the bytes
 * on disk, and where GLib is available its own parser reads the result as well.
 */
#include "desktop/RecentDocuments.h"
#include "desktop/XmlTree.h"
#include "foundation/FileNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

#include <stdio.h>

#ifdef ZV_HAVE_GLIB
#include <glib.h>
#endif

#include "DesktopTestPrinters.h"
#include "TestSupport.h"

namespace {

// A list as GLib writes it, with entries of other programs that must come through untouched.
const char kForeignList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <!-- kept by another program -->
  <bookmark href="file:///home/someone/Pictures/cat%20%C5%BE.png" added="2024-01-02T10:00:00.123456Z" modified="2024-01-02T10:00:00.123456Z" visited="2024-01-02T10:00:00.123456Z">
    <title>Cat &amp; dog</title>
    <desc>  spaced  text  </desc>
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="image/png"/>
        <bookmark:groups>
          <bookmark:group>Graphics</bookmark:group>
        </bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="Image Viewer" exec="&apos;eog %u&apos;" modified="2024-01-02T10:00:00.123456Z" count="3"/>
        </bookmark:applications>
        <bookmark:private/>
      </metadata>
      <metadata owner="http://example.org/other"><x:thing xmlns:x="urn:x" a="1"><![CDATA[<raw>]]></x:thing></metadata>
    </info>
  </bookmark>
  <bookmark href="SHARED" added="2023-05-01T08:00:00Z" modified="2023-05-01T08:00:00Z" visited="2023-05-01T08:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/pdf"/>
        <bookmark:applications>
          <bookmark:application name="Document Viewer" exec="&apos;evince %u&apos;" modified="2023-05-01T08:00:00Z" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// Replaces the whole file. The QFile closes when it goes out of scope, so the bytes are on disk
// before a reader opens the list. A failed assertion leaves only this helper; the calling test
// goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The bookmark for `href` serialised on its own, for comparing an entry before and after.
QByteArray bookmarkXml(const QByteArray& list, const QString& href)
{
    QString error;
    std::optional<XmlDocument> doc = XmlTree::parse(list, &error);
    EXPECT_TRUE(doc) << error.toStdString();
    if (!doc)
        return {};
    // The address is compared as stored text, so callers must pass the exact spelling in the file.
    // When nothing matches the result is empty, which the clearing test uses to show that an entry
    // is gone.
    for (const XmlNode& node : doc->root.children) {
        if (node.kind == XmlNode::Kind::Element && node.name == "bookmark" && node.attribute("href") == href) {
            // Making the bookmark the root of its own document sends both sides of a comparison
            // through the same parser and serialiser, so layout around the entry does not count.
            XmlDocument one;
            one.root = node;
            return XmlTree::serialize(one);
        }
    }
    return {};
}

// Gives each test its own folder with real files in it, because entries whose file is missing are
// not offered. The list sits in a subfolder that is not created here: tests that write a list
// themselves call mkpath() first, and the others rely on the first note to create it.
class RecentDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The last name has a space and a non-ASCII letter, so its address needs percent-encoding.
        for (const char* name : {"one.pdf", "two.pdf", "three.pdf", "with space ž.pdf"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
        }
    }
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }
    QString listPath() const { return dir.filePath("data/recently-used.xbel"); }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/recent-XXXXXX"};
};

TEST_F(RecentDocumentsTest, DefaultListLivesInTheDataHome)
{
    // The expected path is built from XDG_DATA_HOME as it is in the test run, so the variable has
    // to be set there; without it the right side would be just /recently-used.xbel.
    EXPECT_EQ(RecentDocuments::defaultFilePath(), qEnvironmentVariable("XDG_DATA_HOME") + "/recently-used.xbel");
}

TEST_F(RecentDocumentsTest, NotedFilesComeBackMostRecentFirst)
{
    RecentDocuments recents(listPath());
    EXPECT_TRUE(recents.recentDocumentURLs().isEmpty());
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("one.pdf"))) << recents.lastError().toStdString();
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("with space ž.pdf")));
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("two.pdf")));
    // Noting again moves a file to the front and keeps one entry; a page fragment is no part of it.
    QUrl withPage = file("one.pdf");
    withPage.setFragment("12");
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(withPage));

    // Noted in the order one, with space, two, one again. The second note of one.pdf moves it
    // ahead of two.pdf and does not add a fourth entry.
    const QList<QUrl> expected = {file("one.pdf"), file("two.pdf"), file("with space ž.pdf")};
    EXPECT_EQ(recents.recentDocumentURLs(), expected);
    EXPECT_EQ(RecentDocuments(listPath()).recentDocumentURLs(), expected) << "read back by a fresh reader";
    // The trailing space matters: it matches the start of a bookmark element but not
    // <bookmark:application or <bookmark:groups, which have a colon there.
    EXPECT_EQ(zvtest::fileBytes(listPath()).count("<bookmark "), 3);
    // The list reveals which files the user opened, so neither the group nor others may read it.
    EXPECT_EQ(QFileInfo(listPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // Files that went away are not offered; the count limit applies to what is offered.
    QFile::remove(dir.filePath("two.pdf"));
    // Nothing was noted since the file was removed, so its existence has to be checked when the
    // list is read, not when it is written.
    EXPECT_EQ(recents.recentDocumentURLs(), (QList<QUrl>{file("one.pdf"), file("with space ž.pdf")}));
    recents.setMaximumRecentDocumentCount(1);
    EXPECT_EQ(recents.recentDocumentURLs(), QList<QUrl>{file("one.pdf")});
}

TEST_F(RecentDocumentsTest, FindsAnEntryHoweverItsAddressIsEncoded)
{
    QFile f(dir.filePath("report (final).pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // QUrl leaves parentheses as they are, while this address spells them %28 and %29. Both name
    // the same file, but a plain text comparison of the two would miss the match.
    QString encoded = QString::fromLatin1(QUrl::fromLocalFile(dir.path()).toEncoded()) + "/report%20%28final%29.pdf";
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    writeAll(listPath(), QByteArray(kForeignList).replace("SHARED", encoded.toUtf8()));

    RecentDocuments recents(listPath());
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("report (final).pdf")));
    const QByteArray written = zvtest::fileBytes(listPath());
    // The two are the picture and the reused entry; a third would be a duplicate of the report
    // under another spelling.
    EXPECT_EQ(written.count("<bookmark "), 2) << "the existing entry is reused";
    // Looked up by the old spelling, so this also shows that the stored address was not rewritten.
    EXPECT_TRUE(bookmarkXml(written, encoded).contains("name=\"Zelvado\""));
    EXPECT_EQ(recents.recentDocumentURLs(), QList<QUrl>{file("report (final).pdf")});
}

// A name that is not UTF-8 is written as its bytes, percent-encoded as GLib writes it, found
// again under that address and offered with its bytes, the file still there to open.
TEST_F(RecentDocumentsTest, ANameThatIsNotUtf8KeepsItsBytes)
{
    const QByteArray folder = FileNames::bytesFromFileName(dir.path());
    const QByteArray name = "we\nird \xff\xfe name.pdf";
    const QByteArray other = "caf\xe9.pdf";
    for (const QByteArray& each : {name, other}) {
        // The file is created under a plain name and then renamed with rename(), which takes raw
        // bytes. The odd names thus reach the disk exactly, whatever QFile would make of them.
        QFile f(FileNames::fileNameFromBytes(folder + "/source.pdf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        ASSERT_EQ(::rename((folder + "/source.pdf").constData(), (folder + "/" + each).constData()), 0);
    }
    // Another program noted the Latin-1 name first, in GLib's own spelling.
    const QByteArray glibHref = "file://" + folder.toPercentEncoding("/!$&'()*+,-.:=@_~") + "/caf%E9.pdf";
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    // The existing entry belongs to Document Viewer and spells the byte E9 as %E9, so noting the
    // same file has to find it by its bytes.
    writeAll(listPath(), QByteArray(kForeignList).replace("SHARED", glibHref));

    const QUrl odd = FileNames::fileURLFromPath(FileNames::fileNameFromBytes(folder + "/" + name));
    const QUrl latin = FileNames::fileURLFromPath(FileNames::fileNameFromBytes(folder + "/" + other));
    RecentDocuments recents(listPath());
    // The Latin-1 name is noted first and the odd one second, so the odd one is expected at the
    // front below.
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(latin)) << recents.lastError().toStdString();
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(odd)) << recents.lastError().toStdString();
    const QByteArray written = zvtest::fileBytes(listPath());
    // The picture, the reused Latin-1 entry and the new one for the odd name make three.
    EXPECT_EQ(written.count("<bookmark "), 3) << "the other program's entry is reused";
    EXPECT_TRUE(bookmarkXml(written, QString::fromLatin1(glibHref)).contains("name=\"Zelvado\""));
    // Each byte is escaped by itself in upper-case hex: the newline becomes %0A, the spaces %20,
    // and FF FE becomes %FF%FE.
    EXPECT_TRUE(written.contains("we%0Aird%20%FF%FE%20name.pdf")) << written.constData();

    // A new object has nothing in memory, so these addresses come from the file alone.
    const QList<QUrl> offered = RecentDocuments(listPath()).recentDocumentURLs();
    ASSERT_EQ(offered.size(), 2);
    // Compared as bytes all the way back to the name on disk, since an address that lost a byte
    // could no longer open the file.
    EXPECT_EQ(FileNames::bytesFromFileName(FileNames::pathFromFileURL(offered[0])), folder + "/" + name);
    EXPECT_EQ(FileNames::bytesFromFileName(FileNames::pathFromFileURL(offered[1])), folder + "/" + other);
    EXPECT_EQ(offered, (QList<QUrl>{odd, latin}));
}

TEST_F(RecentDocumentsTest, OffersOnlyDocumentsOfThePdfKind)
{
    struct Entry {
        const char* name;
        const char* mime; // empty: no type recorded
        bool offered;
    };
    // Every entry carries this program's name, so only the kind can exclude one. A recorded type
    // decides over the suffix, as with legacy.bin and typed.dat, and letter case is ignored;
    // scan.PDF and picture.png have no type and are judged by suffix.
    const Entry entries[] = {
        {"legacy.bin", "application/x-pdf", true}, {"scan.PDF", "", true},     {"typed.dat", "Application/PDF", true},
        {"notes.txt", "text/plain", false},        {"picture.png", "", false},
    };
    QByteArray list = "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
                      "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">";
    int minute = 0;
    for (const Entry& e : entries) {
        QFile f(dir.filePath(e.name));
        // Opening creates the file, which an entry needs to be offered. It stays empty, so the
        // answer cannot rest on its contents.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The minute is raised before use and padded to two digits, giving 10:01 for the first
        // entry up to 10:05 for the last, so later entries count as more recent.
        const QByteArray time = QString("2024-03-01T10:%1:00Z").arg(++minute, 2, 10, QChar('0')).toLatin1();
        list += "<bookmark href=\"" + file(e.name).toEncoded() + "\" added=\"" + time + "\" modified=\"" + time
                + "\" visited=\"" + time + "\"><info><metadata owner=\"http://freedesktop.org\">";
        // An empty type leaves the element out altogether instead of writing one with an empty
        // value.
        if (*e.mime)
            list += QByteArray("<mime:mime-type type=\"") + e.mime + "\"/>";
        list += "<bookmark:applications><bookmark:application name=\"Zelvado\" exec=\"'zelvado %u'\" modified=\"" + time
                + "\" count=\"1\"/></bookmark:applications></metadata></info></bookmark>";
    }
    list += "</xbel>";
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    writeAll(listPath(), list);

    // Prepending turns table order into newest first: typed.dat at 10:03, scan.PDF at 10:02,
    // legacy.bin at 10:01.
    QList<QUrl> expected;
    for (const Entry& e : entries)
        if (e.offered)
            expected.prepend(file(e.name)); // later entries are newer
    EXPECT_EQ(RecentDocuments(listPath()).recentDocumentURLs(), expected);
}

TEST_F(RecentDocumentsTest, BackgroundNotesAreWrittenInOrderBeforeTheListIsRead)
{
    RecentDocuments recents(listPath());
    // Nothing here waits for the background work. Reading the list has to take the pending notes
    // into account by itself.
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"})
        recents.noteNewRecentDocumentURLInBackground(file(name));
    recents.noteNewRecentDocumentURLInBackground(file("two.pdf"));
    // The notes were one, two, three and two again. Had they been written out of order, or the
    // read come too early, the result would differ.
    EXPECT_EQ(recents.recentDocumentURLs(), (QList<QUrl>{file("two.pdf"), file("three.pdf"), file("one.pdf")}));
}

TEST_F(RecentDocumentsTest, ChangesByOtherProgramsAreSeen)
{
    RecentDocuments recents(listPath());
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("one.pdf")));
    // This read comes before the other writer on purpose: if the object keeps what it read, the
    // checks below show that it notices the file has changed.
    ASSERT_EQ(recents.recentDocumentURLs(), QList<QUrl>{file("one.pdf")});

    // Another program (or another instance) records a file of ours and rewrites the list.
    RecentDocuments other(listPath());
    ASSERT_TRUE(other.noteNewRecentDocumentURL(file("two.pdf")));
    EXPECT_EQ(recents.recentDocumentURLs(), (QList<QUrl>{file("two.pdf"), file("one.pdf")}));

    // ...or replaces it with one that has nothing of ours.
    writeAll(listPath(), QByteArray(kForeignList).replace("SHARED", "file:///nowhere.pdf"));
    // The replacement names only Image Viewer and Document Viewer, so no entry is left to offer,
    // and nothing from the earlier reads may linger.
    EXPECT_TRUE(recents.recentDocumentURLs().isEmpty());
}

TEST_F(RecentDocumentsTest, RefusesWhatIsNoLocalFile)
{
    RecentDocuments recents(listPath());
    // A web address, an empty one, and a file address with a host name, which is not a path on
    // this machine.
    for (const QUrl& url : {QUrl("https://example.com/a.pdf"), QUrl(), QUrl("file://server/share/a.pdf")}) {
        EXPECT_FALSE(recents.noteNewRecentDocumentURL(url)) << url.toString().toStdString();
        EXPECT_FALSE(recents.lastError().isEmpty());
    }
    // Refusal must come before anything is written, so not even an empty list appears.
    EXPECT_FALSE(QFile::exists(listPath()));
}

TEST_F(RecentDocumentsTest, EntriesOfOtherProgramsStayIntact)
{
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    // The sample's second entry, which belongs to Document Viewer, is pointed at three.pdf so that
    // a later note of that file meets an entry another program made.
    const QString shared = QString::fromLatin1(file("three.pdf").toEncoded());
    const QByteArray original = QByteArray(kForeignList).replace("SHARED", shared.toUtf8());
    writeAll(listPath(), original);
    const QString picture = "file:///home/someone/Pictures/cat%20%C5%BE.png";

    RecentDocuments recents(listPath());
    EXPECT_TRUE(recents.recentDocumentURLs().isEmpty()) << "entries of other programs are not ours to offer";
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("one.pdf"))) << recents.lastError().toStdString();
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("three.pdf")));
    // three.pdf is offered now because noting it added this program to the existing entry; before
    // that it was only Document Viewer's.
    EXPECT_EQ(recents.recentDocumentURLs(), (QList<QUrl>{file("three.pdf"), file("one.pdf")}));

    const QByteArray written = zvtest::fileBytes(listPath());
    // The picture entry was never noted, so it must come through two rewrites with the same
    // content.
    EXPECT_EQ(bookmarkXml(written, picture), bookmarkXml(original, picture));
    EXPECT_TRUE(written.contains("<!-- kept by another program -->"));
    EXPECT_TRUE(written.contains("<desc>  spaced  text  </desc>"));
    // The sample holds this text in a CDATA section. It may come back as escaped text, which means
    // the same to an XML reader.
    EXPECT_TRUE(written.contains("&lt;raw&gt;"));
    // Checked against the text too: a part the reader lost would be missing on both sides above.
    for (const char* part : {"<x:thing xmlns:x=\"urn:x\" a=\"1\">", "<bookmark:private/>",
                             "<title>Cat &amp; dog</title>", "<bookmark:group>Graphics</bookmark:group>",
                             "name=\"Image Viewer\"", "count=\"3\"", "added=\"2024-01-02T10:00:00.123456Z\""})
        EXPECT_TRUE(written.contains(part)) << part;
    // The picture, the shared entry and one.pdf. The note of three.pdf must not add a fourth.
    EXPECT_EQ(written.count("<bookmark "), 3);
    const QByteArray sharedEntry = bookmarkXml(written, shared);
    EXPECT_TRUE(sharedEntry.contains("name=\"Document Viewer\""));
    EXPECT_TRUE(sharedEntry.contains("name=\"Zelvado\""));

    // Clearing takes this program off its entries and leaves the others' alone.
    ASSERT_TRUE(recents.clearRecentDocuments());
    EXPECT_TRUE(recents.recentDocumentURLs().isEmpty());
    const QByteArray cleared = zvtest::fileBytes(listPath());
    EXPECT_EQ(bookmarkXml(cleared, picture), bookmarkXml(original, picture));
    // The shared bookmark still has another application on it, so only this program's name is
    // taken off and the entry stays.
    const QByteArray sharedAfter = bookmarkXml(cleared, shared);
    EXPECT_TRUE(sharedAfter.contains("name=\"Document Viewer\""));
    EXPECT_FALSE(sharedAfter.contains("Zelvado"));
    // This program was the only one on one.pdf, so the whole bookmark goes instead of staying
    // without an application.
    EXPECT_TRUE(bookmarkXml(cleared, QString::fromLatin1(file("one.pdf").toEncoded())).isEmpty());
}

TEST_F(RecentDocumentsTest, MalformedListIsReportedAndLeftAlone)
{
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    // An empty file counts as malformed too, unlike a missing one, which the first note creates.
    const QByteArray cases[] = {
        "<xbel version=\"1.0\"><bookmark href=\"file:///a\"></xbel>",                // not well formed
        "<xbel><bookmark:application name=\"x\"/></xbel>",                           // undeclared prefix
        "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"&b;\">]><xbel>&a;</xbel>", // unknown entity
        "<html><body>not a list</body></html>",                                      // another kind of file
        "",                                                                          // empty
        QByteArray(200, '<'),
        QByteArray("<xbel>") + QByteArray(100, ' ').replace(' ', "<a>") + "</xbel>", // far too deep
    };
    for (const QByteArray& bytes : cases) {
        writeAll(listPath(), bytes);
        RecentDocuments recents(listPath());
        // Writing after a failed parse would replace the list with one that lacks the entries of
        // other programs, so both noting and clearing have to refuse.
        EXPECT_FALSE(recents.noteNewRecentDocumentURL(file("one.pdf"))) << bytes.constData();
        EXPECT_FALSE(recents.lastError().isEmpty());
        EXPECT_FALSE(recents.clearRecentDocuments());
        EXPECT_TRUE(recents.recentDocumentURLs().isEmpty());
        EXPECT_EQ(zvtest::fileBytes(listPath()), bytes) << "the file must not be touched";
    }
}

TEST_F(RecentDocumentsTest, OversizedListIsNotRead)
{
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    QFile f(listPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize() extends the file to one byte over the limit without the test having to write that
    // much data.
    ASSERT_TRUE(f.resize(RecentDocuments::kMaxFileBytes + 1));
    f.close();
    RecentDocuments recents(listPath());
    EXPECT_FALSE(recents.noteNewRecentDocumentURL(file("one.pdf")));
    // An unchanged size shows that the refused note did not replace the file with a new list.
    EXPECT_EQ(QFileInfo(listPath()).size(), RecentDocuments::kMaxFileBytes + 1);
}

TEST_F(RecentDocumentsTest, KeepsABoundedNumberOfItsOwnEntries)
{
    RecentDocuments recents(listPath());
    // Raises the limit on what is offered, so that the count seen below is the limit on what is
    // stored.
    recents.setMaximumRecentDocumentCount(1000);
    for (int i = 0; i < RecentDocuments::kStoredEntries + 5; ++i) {
        const QString name = QString("n%1.pdf").arg(i);
        QFile f(dir.filePath(name));
        // Opening creates the file; without it the entry would not be offered and the count would
        // come out short.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(recents.noteNewRecentDocumentURL(file(name)));
    }
    const QList<QUrl> urls = recents.recentDocumentURLs();
    // Five more files than the limit were noted, so the five oldest, n0.pdf to n4.pdf, have been
    // dropped. That leaves n5.pdf as the last and the highest number as the first.
    ASSERT_EQ(urls.size(), RecentDocuments::kStoredEntries);
    EXPECT_EQ(urls.first(), file(QString("n%1.pdf").arg(RecentDocuments::kStoredEntries + 4)));
    EXPECT_EQ(urls.last(), file("n5.pdf"));
}

#ifdef ZV_HAVE_GLIB
// GLib's reader is what file choosers and other programs use to see the list.
TEST_F(RecentDocumentsTest, GLibReadsWhatWeWrite)
{
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    const QString shared = QString::fromLatin1(file("three.pdf").toEncoded());
    // GLib refuses metadata of other owners, so that part of the sample is left out here.
    QByteArray sample = QByteArray(kForeignList).replace("SHARED", shared.toUtf8());
    const qsizetype other = sample.indexOf("      <metadata owner=\"http://example.org/other\">");
    // If the sample's layout changes and the text is not found, this stops the test before
    // remove() is given a position of -1.
    ASSERT_GT(other, 0);
    // The part to cut is a single line. The length runs from its first space up to and including
    // the newline, hence the + 1.
    sample.remove(other, sample.indexOf('\n', other) - other + 1);
    writeAll(listPath(), sample);
    RecentDocuments recents(listPath());
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("with space ž.pdf")));
    ASSERT_TRUE(recents.noteNewRecentDocumentURL(file("three.pdf")));

    GBookmarkFile* list = g_bookmark_file_new();
    GError* error = nullptr;
    ASSERT_TRUE(g_bookmark_file_load_from_file(list, QFile::encodeName(listPath()).constData(), &error))
        << (error ? error->message : "");
    // The picture, the shared entry and the newly noted file.
    EXPECT_EQ(g_bookmark_file_get_size(list), 3);

    // GLib looks entries up by the exact address text, so the file must have been written with
    // this spelling, with %20 for the space and %C5%BE for the letter.
    const QByteArray ours = file("with space ž.pdf").toEncoded();
    // GLib returns a new copy of the string, which the caller frees; the same goes for the command
    // and the title below.
    gchar* mime = g_bookmark_file_get_mime_type(list, ours.constData(), nullptr);
    EXPECT_STREQ(mime, "application/pdf");
    g_free(mime);
    gchar* exec = nullptr;
    guint count = 0;
    EXPECT_TRUE(
        g_bookmark_file_get_application_info(list, ours.constData(), "Zelvado", &exec, &count, nullptr, nullptr));
    // GLib unquotes the command and fills in the file.
    EXPECT_EQ(QByteArray(exec), "zelvado " + ours);
    // The file was noted once, so its use count starts at one.
    EXPECT_EQ(count, 1u);
    g_free(exec);
    // Unlike the strings, this object belongs to the bookmark file and is not released here. It
    // must not be used after g_bookmark_file_free().
    GDateTime* visited = g_bookmark_file_get_visited_date_time(list, ours.constData(), nullptr);
    ASSERT_NE(visited, nullptr);
    // Allows for a slow run, yet still catches a local time written as if it were UTC, which would
    // be off by the zone's offset.
    EXPECT_LE(std::abs(g_date_time_to_unix(visited) - QDateTime::currentSecsSinceEpoch()), 60);

    const QByteArray sharedUri = shared.toUtf8();
    // Both names on one entry show that noting the file added an application and did not replace
    // the one already there.
    EXPECT_TRUE(g_bookmark_file_has_application(list, sharedUri.constData(), "Document Viewer", nullptr));
    EXPECT_TRUE(g_bookmark_file_has_application(list, sharedUri.constData(), "Zelvado", nullptr));
    const char* picture = "file:///home/someone/Pictures/cat%20%C5%BE.png";
    gchar* title = g_bookmark_file_get_title(list, picture, nullptr);
    // The ampersand is escaped once in the file. Had the rewrite escaped it again, GLib would read
    // "Cat &amp; dog" here.
    EXPECT_STREQ(title, "Cat & dog");
    g_free(title);
    // The private mark is an empty element and easily lost in a rewrite; without it other programs
    // would treat the entry as public.
    EXPECT_TRUE(g_bookmark_file_get_is_private(list, picture, nullptr));
    EXPECT_TRUE(g_bookmark_file_has_group(list, picture, "Graphics", nullptr));
    g_bookmark_file_free(list);
}
#endif

} // namespace
