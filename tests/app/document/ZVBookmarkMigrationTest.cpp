/*
 * Builds keyed archives of string dictionaries with libplist and checks that they are decoded,
 * filtered and turned into bookmarks. The LegacyArchive tests hand such bytes straight to the
 * decoder. The LegacyMigration tests store them in an extended attribute of a PDF, open the file
 * with ZVDocument, and check the bookmarks, the move of the bytes to a second attribute name, and
 * the save that is asked for. That save arrives through the event loop, so a test has to let the
 * loop run before it counts the saver's tasks.
 */
#include "SavingTestSupport.h"

#include "document/ZVBookmarkMigration.h"
#include "document/ZVDocumentNotifications.h"
#include "support/ZVXAttr.h"

#include <QTest>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <unistd.h>

#include "QtPrinters.h"

using namespace documenttest;
using namespace savetest;

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

// How the archive is built; each field spoils one thing for the cases that must be refused.
struct ArchiveShape {
    const char* archiver = "NSKeyedArchiver";
    const char* rootClass = "NSMutableArray";
    const char* dictionaryClass = "NSDictionary";
    bool stringObjects = false; // values as archived NSMutableString objects
    bool numberValue = false;   // the first value an integer, not a string
    bool nullValue = false;     // the first value the archiver's $null
    int rootOffset = 0;         // added to the root reference
    bool xml = false;
};

// A keyed archive is one flat table of objects that refer to each other by index. Here the table
// holds "$null", the string class, the dictionary class, the strings and dictionaries, the array
// class and finally the root array. With no dictionaries the root is therefore object 4.
QByteArray keyedArchive(const std::vector<Pairs>& dictionaries, const ArchiveShape& shape = {})
{
    plist_t objects = plist_new_array();
    uint64_t count = 0;
    // Returns the index the node gets in the table. Nodes must be added through this function, or
    // count falls out of step and later references point at the wrong objects.
    auto add = [&](plist_t node) {
        plist_array_append_item(objects, node);
        return count++;
    };
    auto classObject = [&](const char* name) {
        plist_t info = plist_new_dict();
        plist_dict_set_item(info, "$classname", plist_new_string(name));
        plist_t classes = plist_new_array();
        plist_array_append_item(classes, plist_new_string(name));
        plist_array_append_item(classes, plist_new_string("NSObject"));
        plist_dict_set_item(info, "$classes", classes);
        return add(info);
    };
    // Must be the first object, because reference 0 stands for null in this format.
    add(plist_new_string("$null"));
    const uint64_t stringClass = classObject("NSMutableString");
    const uint64_t dictionaryClass = classObject(shape.dictionaryClass);
    // Gives the index of the text, either as a plain string in the table or as an object that
    // wraps it and names its class.
    auto string = [&](const QString& text) {
        if (!shape.stringObjects)
            return add(plist_new_string(text.toUtf8().constData()));
        plist_t object = plist_new_dict();
        plist_dict_set_item(object, "NS.string", plist_new_string(text.toUtf8().constData()));
        plist_dict_set_item(object, "$class", plist_new_uid(stringClass));
        return add(object);
    };
    std::vector<uint64_t> items;
    // Stays true until the first value of the whole archive is written, so a spoiled value sits
    // among otherwise valid ones.
    bool first = true;
    for (const Pairs& pairs : dictionaries) {
        // Keys and values are parallel lists: the reference at a position in one belongs to the
        // same position in the other.
        plist_t keys = plist_new_array();
        plist_t values = plist_new_array();
        for (const auto& [key, value] : pairs) {
            plist_array_append_item(keys, plist_new_uid(string(key)));
            // Left at 0 for the null case, which makes the value a reference to "$null".
            uint64_t valueIndex = 0;
            if (first && shape.numberValue)
                valueIndex = add(plist_new_uint(7));
            else if (!(first && shape.nullValue))
                valueIndex = string(value);
            first = false;
            plist_array_append_item(values, plist_new_uid(valueIndex));
        }
        plist_t dictionary = plist_new_dict();
        plist_dict_set_item(dictionary, "NS.keys", keys);
        plist_dict_set_item(dictionary, "NS.objects", values);
        plist_dict_set_item(dictionary, "$class", plist_new_uid(dictionaryClass));
        items.push_back(add(dictionary));
    }
    // Added directly before the array, so a rootOffset of -1 makes the root reference point at
    // this class description.
    const uint64_t arrayClass = classObject(shape.rootClass);
    plist_t array = plist_new_dict();
    plist_t references = plist_new_array();
    for (uint64_t item : items)
        plist_array_append_item(references, plist_new_uid(item));
    plist_dict_set_item(array, "NS.objects", references);
    plist_dict_set_item(array, "$class", plist_new_uid(arrayClass));
    const uint64_t root = add(array);

    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$archiver", plist_new_string(shape.archiver));
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_t top = plist_new_dict();
    // A negative offset wraps in the cast, and the unsigned sum wraps back: with root 4 and offset
    // -1 the reference is 3.
    plist_dict_set_item(top, "root", plist_new_uid(root + uint64_t(shape.rootOffset)));
    plist_dict_set_item(archive, "$top", top);
    // The archive now owns the object table and everything in it, so the single plist_free below
    // releases the whole tree.
    plist_dict_set_item(archive, "$objects", objects);
    char* bytes = nullptr;
    uint32_t length = 0;
    if (shape.xml)
        plist_to_xml(archive, &bytes, &length);
    else
        plist_to_bin(archive, &bytes, &length);
    // QByteArray makes its own copy, so the buffer from libplist can be freed right after.
    QByteArray result(bytes, qsizetype(length));
    free(bytes);
    plist_free(archive);
    return result;
}

// The second entry has its keys in the other order and a name outside ASCII, so decoding may rely
// neither on key order nor on one-byte characters.
const std::vector<Pairs> kTwoEntries = {{{"name", "Intro"}, {"page", "0"}}, {{"page", "2"}, {"name", "Ünïcode ✓"}}};

// Inline and wrapped strings, binary and XML, mutable and immutable classes must all give the same
// dictionaries.
TEST(LegacyArchive, DecodesArraysOfStringDictionaries)
{
    struct Case {
        const char* what;
        ArchiveShape shape;
    };
    ArchiveShape strings;
    strings.stringObjects = true;
    ArchiveShape xml;
    xml.xml = true;
    ArchiveShape plainArray;
    plainArray.rootClass = "NSArray";
    plainArray.dictionaryClass = "NSMutableDictionary";
    for (const Case& c : {Case{"binary, inline strings", {}}, Case{"string objects", strings}, Case{"XML", xml},
                          Case{"immutable array, mutable dictionaries", plainArray}}) {
        SCOPED_TRACE(c.what);
        const auto decoded = ZVDecodeKeyedStringDictionaryArray(keyedArchive(kTwoEntries, c.shape));
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), 2u);
        EXPECT_EQ(decoded->at(0).at("name"), "Intro");
        EXPECT_EQ(decoded->at(1).at("name"), QString::fromUtf8("Ünïcode ✓"));
        EXPECT_EQ(decoded->at(1).at("page"), "2");
    }
    // An archive of no entries is valid: the result is present but empty, unlike the missing
    // result of a refusal.
    const auto empty = ZVDecodeKeyedStringDictionaryArray(keyedArchive({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(LegacyArchive, RefusesEverythingElse)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Starts from a valid shape and applies one change, so a refusal can be put down to that
    // change.
    auto shaped = [](auto change) {
        ArchiveShape shape;
        change(shape);
        return keyedArchive(kTwoEntries, shape);
    };
    const QByteArray good = keyedArchive(kTwoEntries);
    // Arrays nested as deep as fits in an attribute: one object per level, 2-byte references.
    QByteArray nested = "bplist00";
    // The result is 63038 bytes: 8 of header, 27s of thousands of object bytes (8999 arrays of 3
    // and a final 1), 36000 of offsets and 32 of trailer. That is below 64 * 1024, so the depth is
    // tested apart from the oversized case.
    constexpr int levels = 9000;
    // Objects have no fixed size in this format, so the position of each is noted for the offset
    // table that follows them.
    std::vector<quint32> offsets;
    for (int i = 0; i < levels; ++i) {
        offsets.push_back(quint32(nested.size()));
        // An array with one element, the number of the next object, high byte first: level 0
        // refers to 1, level 256 to 257 as the bytes 1 and 1.
        if (i + 1 < levels)
            nested += char(0xA1) + QByteArray(1, char((i + 1) >> 8)) + QByteArray(1, char((i + 1) & 0xff));
        else
            nested += char(0x50);
    }
    const quint64 table = quint64(nested.size());
    for (quint32 offset : offsets)
        for (int shift : {24, 16, 8, 0})
            nested += char((offset >> shift) & 0xff);
    // The trailer gives the width of an offset, 4, and of a reference, 2. The loop below adds the
    // object count, the top object and the position of the offset table, as eight bytes each.
    nested += QByteArray(6, '\0') + char(4) + char(2);
    for (quint64 value : {quint64(levels), quint64(0), table})
        for (int shift = 56; shift >= 0; shift -= 8)
            nested += char((value >> shift) & 0xff);
    const Case cases[] = {
        {"empty", {}},
        {"not a property list", "hello, world"},
        {"truncated", good.left(good.size() / 2)},
        {"binary header and noise", QByteArray("bplist00") + QByteArray(200, '\xff')},
        {"bigger than an attribute can be", good + QByteArray(64 * 1024, '\0')},
        {"deeply nested arrays", nested},
        {"other archiver", shaped([](ArchiveShape& s) { s.archiver = "NSArchiver"; })},
        {"root is no array", shaped([](ArchiveShape& s) { s.rootClass = "NSSet"; })},
        {"items are no dictionaries", shaped([](ArchiveShape& s) { s.dictionaryClass = "NSData"; })},
        {"a value is a number", shaped([](ArchiveShape& s) { s.numberValue = true; })},
        {"a value is null", shaped([](ArchiveShape& s) { s.nullValue = true; })},
        {"root reference out of range", shaped([](ArchiveShape& s) { s.rootOffset = 1000; })},
        {"root reference to another object", shaped([](ArchiveShape& s) { s.rootOffset = -1; })},
    };
    // A failed case is reported by name and the remaining ones still run.
    for (const Case& c : cases)
        EXPECT_FALSE(ZVDecodeKeyedStringDictionaryArray(c.bytes)) << c.what;
}

// Three of the eight entries survive: pages "0", "+3" and "-1". A leading space, letters, and a
// number too large for an int are refused, as are entries lacking a name or a page.
TEST(LegacyArchive, UsableEntriesNeedANameAndAnIntegerPage)
{
    const std::vector<ZVStringDictionary> dictionaries = {
        {{"name", "a"}, {"page", "0"}},
        {{"name", "b"}, {"page", "x1"}},
        {{"page", "1"}},
        {},
        {{"name", "c"}, {"page", "+3"}},
        {{"name", "d"}, {"page", " 4"}},
        {{"name", "e"}, {"page", "-1"}},
        {{"name", "f"}, {"page", "99999999999"}},
    };
    const auto entries = ZVLegacyBookmarksFromDictionaries(dictionaries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].title, "a");
    EXPECT_EQ(entries[0].pageIndex, 0);
    EXPECT_EQ(entries[1].pageIndex, 3);
    // A negative page passes, because this step checks the form of the number and knows nothing of
    // the document's pages.
    EXPECT_EQ(entries[2].pageIndex, -1);
}

// The members are initialised in this order, each from the one before, and the directory must
// exist before the constructor writes the file. Its three pages have the indexes 0 to 2.
struct LegacyFile {
    std::unique_ptr<QTemporaryDir> dir = makeTempDir();
    QString path = dir->path() + "/legacy.pdf";
    QUrl url = QUrl::fromLocalFile(path);
    LegacyFile() { EXPECT_TRUE(writePdfWithPages(path, 3)); }
};

TEST(LegacyMigration, MovesTheAttributeAddsTheBookmarksAndSavesOnce)
{
    LegacyFile file;
    // One entry of the four can be used: the others have a page that is no number, no name, or
    // page 3, one past the last index.
    const QByteArray archive = keyedArchive({{{"name", "First"}, {"page", "0"}},
                                             {{"name", "Bad page"}, {"page", "one"}},
                                             {{"page", "1"}},
                                             {{"name", "Out of range"}, {"page", "3"}}});
    ASSERT_TRUE(ZVSetXAttr(file.url, ZVLegacyBookmarksXAttrName, archive).ok());
    // The log and the saver must exist before the document is opened, since the migration runs
    // while it is being created.
    NotificationLog changes(kDocumentNotifications);
    RecordingSaver saver;
    FlaggedView view;

    auto document = ZVDocument::documentWithURL(file.url, &view);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->bookmarks()->size(), 1u);
    EXPECT_EQ(document->bookmarks()->at(0)->title(), QString("First"));
    EXPECT_TRUE(isFlagged(document->pageAtIndex(0)));
    EXPECT_EQ(document->numberOfPageChanges(), 1);
    EXPECT_EQ(changes.names(), QStringList{PDFView_DocumentPageDidChange});
    // The move keeps the original bytes under the new name, unusable entries included.
    EXPECT_FALSE(ZVGetXAttr(file.url, ZVLegacyBookmarksXAttrName));
    EXPECT_EQ(ZVGetXAttr(file.url, ZVMigratedBookmarksXAttrName), archive);

    // The save comes once creation is over, and only once.
    EXPECT_TRUE(saver.tasks.empty());
    QTest::qWait(20);
    ASSERT_EQ(saver.tasks.size(), 1u);
    EXPECT_EQ(saver.tasks[0].document, document);
    EXPECT_EQ(saver.tasks[0].numberOfChanges, 1);

    // Reading the file again finds nothing more to migrate.
    auto again = ZVDocument::documentWithURL(file.url, &view);
    // The copy under the second name does not start another migration, so no bookmarks and no
    // further save may come from it.
    QTest::qWait(20);
    EXPECT_TRUE(again->bookmarks()->empty());
    EXPECT_EQ(saver.tasks.size(), 1u);
}

// Bytes that cannot be decoded are left under their old name, and the file opens as if it had no
// old bookmarks.
TEST(LegacyMigration, UnreadableAttributesStayAndAnEarlierCopyIsNotMigratedTwice)
{
    RecordingSaver saver;
    FlaggedView view;
    {
        LegacyFile file;
        const QByteArray junk = "not an archive";
        ASSERT_TRUE(ZVSetXAttr(file.url, ZVLegacyBookmarksXAttrName, junk).ok());
        // The second load shows that the first one changed nothing that would make the attribute
        // be treated differently.
        for (int load = 0; load < 2; ++load) {
            auto document = ZVDocument::documentWithURL(file.url, &view);
            EXPECT_TRUE(document->bookmarks()->empty());
            EXPECT_EQ(document->numberOfChanges(), 0);
        }
        EXPECT_EQ(ZVGetXAttr(file.url, ZVLegacyBookmarksXAttrName), junk);
        EXPECT_FALSE(ZVGetXAttr(file.url, ZVMigratedBookmarksXAttrName));
    }
    // Gives a save that was wrongly queued by either load the time to show up.
    QTest::qWait(20);
    EXPECT_TRUE(saver.tasks.empty());
}

// A bookmark without a title is listed as an empty string, so it still takes its place in the
// comparison.
QStringList titles(const ZVDocument& document)
{
    QStringList list;
    for (const auto& bookmark : *document.bookmarks())
        list << bookmark->title().value_or(QString());
    return list;
}

// The names from kTwoEntries in page order, the second one spelled with escapes.
const QStringList kTwoTitles = {"Intro", "\u00dcn\u00efcode \u2713"};

TEST(LegacyMigration, AnAttributeThatCannotBeMovedStillGivesItsBookmarksAndMovesOnceWritingWorks)
{
    // Switching to another user needs root, and root itself would not be stopped by the file modes
    // set below.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to act as another user";
    struct Case {
        const char* name;
        QFile::Permissions modes;
    };
    // In the first case nobody has write permission; in the second the owner has it, but the user
    // acting below is not the owner.
    const Case cases[] = {
        {"read-only file", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther},
        {"another user's file", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
    };
    // The migration's page change finds a file this user cannot save, and says so a moment later.
    ScriptedAlerts alerts;
    // The alerts are collected across both passes and counted after the loop, because they appear
    // with a delay.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSaver saver;
        FlaggedView view;
        LegacyFile file;
        const QByteArray archive = keyedArchive(kTwoEntries);
        ASSERT_TRUE(ZVSetXAttr(file.url, ZVLegacyBookmarksXAttrName, archive).ok());
        // Lets other users enter the directory and read the file in it, but not write there.
        QFile::setPermissions(file.dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                    | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(file.path, c.modes);
        {
            // The other identity lasts until the end of this block; the document, declared after
            // it, is destroyed while it still holds.
            AsOrdinaryUser ordinary;
            auto document = ZVDocument::documentWithURL(file.url, &view);
            ASSERT_TRUE(document);
            EXPECT_EQ(titles(*document), kTwoTitles);
            EXPECT_EQ(document->numberOfPageChanges(), 1);
            // The failed move must leave the original bytes alone and no copy behind, so the next
            // load can try again.
            EXPECT_EQ(ZVGetXAttr(file.url, ZVLegacyBookmarksXAttrName), archive);
            EXPECT_FALSE(ZVGetXAttr(file.url, ZVMigratedBookmarksXAttrName));
            QTest::qWait(20);
            EXPECT_EQ(saver.tasks.size(), 1u);
        }
        // Once the attributes can be written, the move happens, once.
        auto document = ZVDocument::documentWithURL(file.url, &view);
        // The saves were only recorded and the file has no folder, so the bookmarks come from the
        // attribute a second time.
        EXPECT_EQ(titles(*document), kTwoTitles);
        EXPECT_FALSE(ZVGetXAttr(file.url, ZVLegacyBookmarksXAttrName));
        EXPECT_EQ(ZVGetXAttr(file.url, ZVMigratedBookmarksXAttrName), archive);
        auto again = ZVDocument::documentWithURL(file.url, &view);
        EXPECT_TRUE(again->bookmarks()->empty());
    }
    // One alert for each case, so the later loads with full rights must not have raised any.
    EXPECT_TRUE(waitFor([&] { return alerts.shown.size() == 2; }, 5000));
    for (const auto& alert : alerts.shown)
        EXPECT_TRUE(alert.messageText.contains("permission")) << alert.messageText.toStdString();
}

// Having a copy under the second name does not prove that the bookmarks reached the file, so the
// content of the file has to decide.
TEST(LegacyMigration, AnEarlierCopyStillGivesItsBookmarksButNotTwice)
{
    RecordingSaver saver;
    FlaggedView view;
    LegacyFile file;
    const QByteArray archive = keyedArchive(kTwoEntries);
    // A migration that copied the bytes but could not remove the original, and whose save never
    // happened: the bookmarks are only in the attribute.
    ASSERT_TRUE(ZVSetXAttr(file.url, ZVLegacyBookmarksXAttrName, archive).ok());
    ASSERT_TRUE(ZVSetXAttr(file.url, ZVMigratedBookmarksXAttrName, archive).ok());
    auto document = ZVDocument::documentWithURL(file.url, &view);
    EXPECT_EQ(titles(*document), kTwoTitles);
    EXPECT_FALSE(ZVGetXAttr(file.url, ZVLegacyBookmarksXAttrName));
    EXPECT_EQ(ZVGetXAttr(file.url, ZVMigratedBookmarksXAttrName), archive);

    // Its save did happen, the original stayed: the folder holds them, and they come once.
    document->attachBookmarksToOutlineTree();
    // The folder is in the outline just while these bytes are made, so they hold what a completed
    // save would have written.
    const QByteArray saved = document->dataRepresentation();
    document->detachBookmarksFromOutlineTree();
    ASSERT_FALSE(saved.isEmpty());
    // Rewriting the file in place keeps its extended attributes, so the copy under the second name
    // is still there for the next load.
    QFile out(file.path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(saved);
    out.close();
    ASSERT_TRUE(ZVSetXAttr(file.url, ZVLegacyBookmarksXAttrName, archive).ok());
    // Lets the save queued by the first document arrive before counting, or it would be blamed on
    // the reread.
    QTest::qWait(20);
    const size_t savesBefore = saver.tasks.size();
    auto reread = ZVDocument::documentWithURL(file.url, &view);
    // Two titles and not four: the folder and the attribute describe the same bookmarks.
    EXPECT_EQ(titles(*reread), kTwoTitles);
    EXPECT_EQ(reread->numberOfChanges(), 0);
    // The leftover attribute is cleared even though it added nothing.
    EXPECT_FALSE(ZVGetXAttr(file.url, ZVLegacyBookmarksXAttrName));
    QTest::qWait(20);
    EXPECT_EQ(saver.tasks.size(), savesBefore);
}

} // namespace
