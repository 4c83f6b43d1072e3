/*
 * Pins down how file URLs become stored byte strings and how these are read back. Encoding turns
 * each usable URL into percent-encoded bytes; decoding accepts just local, absolute file URLs held
 * as byte arrays, dropping the rest while keeping the order. The tests announce the expected log
 * lines before each decoding call. The last test covers the helper that strips the query from a
 * URL's text.
 */
#include "support/ZVBookmarkData.h"

#include "foundation/FileNames.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QtTest/QTest>

TEST(BookmarkData, FileURLsRoundTrip)
{
    const QList<QUrl> urls = {
        QUrl::fromLocalFile("/home/ann/Papers/a.pdf"),
        QUrl::fromLocalFile("/home/ann/Drafts/naïve résumé #1 100%.pdf"),
        QUrl("file:///home/ann/b.pdf#page=3"), // the page fragment stays
        // A name that is not UTF-8 is kept as its percent-encoded bytes.
        FileNames::fileURLFromPath(FileNames::fileNameFromBytes(QByteArray("/home/ann/we\nird \xff\xfe name.pdf"))),
    };
    const QList<QByteArray> items = ZVBookmarkDataFromURLs(urls);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0), QByteArray("file:///home/ann/Papers/a.pdf"));
    EXPECT_EQ(items.at(3), QByteArray("file:///home/ann/we%0Aird%20%FF%FE%20name.pdf"));
    // One ignoreMessage call covers a single message, so there is one for each of the four items;
    // good items are expected to be logged too.
    for (int i = 0; i < 4; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Decode URL\\] "));
    const QList<QUrl> decoded = ZVURLsFromBookmarkData(items);
    EXPECT_EQ(decoded, urls);
    ASSERT_EQ(decoded.size(), 4);
    // Comparing bytes shows that the newline (%0A) and the bytes FF FE, which are not valid UTF-8,
    // survive both directions.
    EXPECT_EQ(FileNames::bytesFromFileName(FileNames::pathFromFileURL(decoded.at(3))),
              QByteArray("/home/ann/we\nird \xff\xfe name.pdf"));
}

TEST(BookmarkData, EncoderSkipsNonURLsAndDropsTheQuery)
{
    // Entries are picked by type: the string and the number are skipped without failing the call,
    // leaving the one QUrl, which loses ?x=1.
    const QVariantList input = {QStringLiteral("/not/a/url"), QUrl("file:///a.pdf?x=1"), 42};
    const QList<QByteArray> items = ZVBookmarkDataFromURLs(input);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first(), QByteArray("file:///a.pdf"));

    // A null QUrl has the right type but nothing to encode, so it is refused with a warning and
    // yields no item.
    QTest::ignoreMessage(QtWarningMsg, "Encoding URL failed: ");
    EXPECT_TRUE(ZVBookmarkDataFromURLs(QList<QUrl>{QUrl()}).isEmpty());
}

TEST(BookmarkData, DecoderRejectsGarbage)
{
    // The explicit length 14 keeps the bytes after a NUL, where a plain C string would end. The
    // oversized case is 8 + 70000 = 70008 bytes of otherwise ordinary URL.
    const struct {
        const char* what;
        QVariant item;
    } cases[] = {
        {"web URL", QByteArray("https://example.com/a.pdf")},
        {"relative file URL", QByteArray("file:a.pdf")},
        {"remote host", QByteArray("file://server/share/a.pdf")},
        {"plain path", QByteArray("/home/ann/a.pdf")},
        {"invalid UTF-8", QByteArray("file:///a\xff\xfe.pdf")},
        {"control character", QByteArray("file:///a\n.pdf")},
        {"embedded NUL", QByteArray("file:///a\0.pdf", 14)},
        {"binary bookmark blob", QByteArray("book\0\0\0\0mark\x10\x02", 14)},
        {"empty", QByteArray()},
        {"oversized", QByteArray("file:///") + QByteArray(70000, 'a')},
        {"not data at all", QStringLiteral("file:///a.pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case is a string, not a byte array: its text would be a good URL, so it is
        // refused for its type, and no message is expected for it.
        if (c.item.typeId() == QMetaType::QByteArray) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Decode URL\\] "));
        }
        EXPECT_TRUE(ZVURLsFromBookmarkData(QVariantList{c.item}).isEmpty());
    }
    // Good items around a bad one still come back, in order.
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[Decode URL\\] "));
    // The host "localhost" means this machine and is accepted, unlike "server" in the table above;
    // the junk entry leaves no gap, so two.pdf moves up to position 1.
    const QList<QUrl> urls = ZVURLsFromBookmarkData(
        QVariantList{QByteArray("file:///one.pdf"), QByteArray("junk"), QByteArray("file://localhost/two.pdf")});
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls.at(0).toLocalFile(), QStringLiteral("/one.pdf"));
    EXPECT_EQ(urls.at(1).toLocalFile(), QStringLiteral("/two.pdf"));
}

TEST(BookmarkData, AbsoluteStringWithoutQueryString)
{
    // With a query present, the user, password, port and fragment go along with it, and an empty
    // path becomes "/". Without one the URL comes back whole, so #page=4 stays.
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://user:pw@example.com:8080/docs/a.pdf?x=1&y=2#frag", "https://example.com/docs/a.pdf"},
        {"https://example.com?x=1", "https://example.com/"},
        {"file:///home/ann/a.pdf#page=4", "file:///home/ann/a.pdf#page=4"},
        {"file:///home/ann/a%20b.pdf", "file:///home/ann/a%20b.pdf"},
        {"https://example.com/a.pdf?", "https://example.com/a.pdf?"}, // an empty query is no query
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(absoluteStringWithoutQueryString(QUrl(c.url)), QString::fromUtf8(c.expected));
    }
}
