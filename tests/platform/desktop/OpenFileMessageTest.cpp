/*
 * Tests the message that hands file paths, and optionally launch environment entries, to a running
 * instance. A message is a four-byte magic, a big-endian count and length-prefixed paths; the ZVO2
 * form adds a second count and length-prefixed entries. Valid messages come from encode() and go
 * back through decode() or through a Reader fed in pieces, which stays at NeedMore until it
 * reaches Complete or Malformed. The small byte builders assemble messages by hand, so the tests
 * can also send what encode() refuses to produce.
 */
#include "desktop/OpenFileMessage.h"
#include "foundation/FileNames.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using OpenFileMessage::Reader;

// The explicit length of 4 keeps the zero bytes: uint32(1) is 00 00 00 01, which would come out
// empty if it were read as a C string.
QByteArray uint32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray header(quint32 count)
{
    return QByteArray("ZVOF") + uint32(count);
}

// The length counts bytes, not characters, and no terminator follows: item("/a.pdf") is 00 00 00
// 06 and then six bytes.
QByteArray item(const QByteArray& utf8)
{
    return uint32(quint32(utf8.size())) + utf8;
}

TEST(OpenFileMessage, RoundTripsPathsWhateverTheChunking)
{
    const QStringList paths = {"/home/u/a.pdf", QString::fromUtf8("/home/u/\xc5\xbe\xc3\xa9 b.pdf"), "/x"};
    const QByteArray message = OpenFileMessage::encode(paths);
    ASSERT_FALSE(message.isEmpty());
    EXPECT_EQ(OpenFileMessage::decode(message), paths);
    // An empty list still encodes to a real message with a count of zero, unlike the empty byte
    // array that encode() returns when it refuses.
    EXPECT_EQ(OpenFileMessage::decode(OpenFileMessage::encode({})), QStringList());

    // With these sizes the cuts fall inside the magic, the count, the lengths and the two-byte
    // characters, so the Reader has to carry partial fields from one append to the next.
    for (qsizetype chunk : {1, 3, 7}) {
        Reader reader;
        for (qsizetype at = 0; at < message.size(); at += chunk) {
            // Checked before each piece, so a Reader that reports Complete before the last byte
            // has arrived fails here.
            EXPECT_EQ(reader.state(), Reader::State::NeedMore);
            reader.append(message.mid(at, chunk));
        }
        ASSERT_EQ(reader.state(), Reader::State::Complete) << chunk;
        EXPECT_EQ(reader.paths(), paths);
    }
}

// A path is the file's own bytes: a name that is not UTF-8 reaches the running instance as the
// same name, byte for byte, and an environment entry still has to be UTF-8.
TEST(OpenFileMessage, PathsKeepBytesThatAreNotUtf8)
{
    // Covers a newline, bytes that never occur in UTF-8, a two-byte sequence cut off at the end of
    // the name, a Latin-1 letter, and two names that are valid UTF-8.
    const QList<QByteArray> names = {"/tmp/x/we\nird \xff\xfe name.pdf", "/a\xc5", "/caf\xe9.pdf",
                                     "/home/u/\xc5\xbe\xc3\xa9 b.pdf", "/plain.pdf"};
    QStringList paths;
    for (const QByteArray& name : names)
        paths.append(FileNames::fileNameFromBytes(name));
    const QByteArray message = OpenFileMessage::encode(paths);
    // The search includes the length prefix, so a byte swapped for a replacement character would
    // show up in the length as well as in the text.
    for (const QByteArray& name : names)
        EXPECT_TRUE(message.contains(item(name))) << name.constData();
    Reader reader;
    ASSERT_EQ(reader.append(message), Reader::State::Complete) << qPrintable(reader.error());
    ASSERT_EQ(reader.paths().size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(FileNames::bytesFromFileName(reader.paths()[i]), names[i]);

    Reader badEntry;
    // The path here is good and complete, so the refusal can only come from the 0xff in the
    // entry's value.
    EXPECT_EQ(badEntry.append(QByteArray("ZVO2") + uint32(1) + item("/a.pdf") + uint32(1)
                              + item("XDG_ACTIVATION_TOKEN=a\xff")),
              Reader::State::Malformed);
}

TEST(OpenFileMessage, EncodeRefusesWhatTheReceiverWouldRefuse)
{
    EXPECT_TRUE(OpenFileMessage::encode({"relative.pdf"}).isEmpty());
    EXPECT_TRUE(OpenFileMessage::encode({QString()}).isEmpty());
    // The slash plus kMaxPathBytes letters is exactly one byte over the limit.
    EXPECT_TRUE(OpenFileMessage::encode({"/" + QString(OpenFileMessage::kMaxPathBytes, u'a')}).isEmpty());
    QStringList many;
    // The <= makes kMaxPaths + 1 entries, the smallest count that must be refused.
    for (quint32 i = 0; i <= OpenFileMessage::kMaxPaths; ++i)
        many.append("/f");
    EXPECT_TRUE(OpenFileMessage::encode(many).isEmpty());
}

TEST(OpenFileMessage, MalformedMessagesAreDroppedWhole)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Several cases end right after a count or a length. They must be Malformed at once, because
    // waiting for the announced bytes would leave the state at NeedMore.
    const Case cases[] = {
        {"wrong magic", QByteArray("ZVOX") + uint32(0)},
        {"too many paths", header(OpenFileMessage::kMaxPaths + 1)},
        {"huge count", header(0xffffffffu)},
        {"zero-length path", header(1) + uint32(0)},
        {"path length over the limit", header(1) + uint32(OpenFileMessage::kMaxPathBytes + 1)},
        {"huge path length", header(1) + uint32(0xffffffffu)},
        {"relative path", header(1) + item("a.pdf")},
        {"NUL inside a path", header(1) + item(QByteArray("/a\0b", 4))},
        {"bytes after the last path", header(1) + item("/a.pdf") + "X"},
        {"second path after a good one is bad", header(2) + item("/a.pdf") + item("b")},
    };
    for (const Case& c : cases) {
        Reader reader;
        EXPECT_EQ(reader.append(c.bytes), Reader::State::Malformed) << c.name;
        // This matters for the last case: "/a.pdf" was read in full before "b" failed, and it must
        // not be handed out.
        EXPECT_TRUE(reader.paths().isEmpty()) << c.name;
        EXPECT_FALSE(reader.error().isEmpty()) << c.name;
        // Once refused, nothing more is taken.
        EXPECT_EQ(reader.append(OpenFileMessage::encode({"/ok"})), Reader::State::Malformed) << c.name;
    }
}

TEST(OpenFileMessage, TotalSizeIsBoundedWhileReceiving)
{
    Reader reader;
    EXPECT_EQ(reader.append(header(OpenFileMessage::kMaxPaths)), Reader::State::NeedMore);
    // Each path is exactly kMaxPathBytes long and so allowed by itself, which leaves the total
    // size as the reason to refuse.
    const QByteArray big = item("/" + QByteArray(OpenFileMessage::kMaxPathBytes - 1, 'a'));
    Reader::State state = Reader::State::NeedMore;
    qsizetype sent = 0;
    // The factor of four only ends the loop if the Reader never refuses; the checks below then
    // fail.
    while (state == Reader::State::NeedMore && sent < 4 * OpenFileMessage::kMaxMessageBytes) {
        state = reader.append(big);
        sent += big.size();
    }
    EXPECT_EQ(state, Reader::State::Malformed);
    EXPECT_LE(sent, OpenFileMessage::kMaxMessageBytes + big.size());
}

TEST(OpenFileMessage, IncompleteMessageIsNotDecoded)
{
    const QByteArray message = OpenFileMessage::encode({"/a.pdf", "/b.pdf"});
    // decode() takes one finished message, so a missing last byte gives no value instead of a
    // request for more.
    EXPECT_FALSE(OpenFileMessage::decode(message.left(message.size() - 1)).has_value());
    EXPECT_FALSE(OpenFileMessage::decode(QByteArray()).has_value());
}

TEST(OpenFileMessage, CarriesTheLaunchTokenAndStillReadsMessagesWithoutOne)
{
    const QStringList paths = {"/home/u/a.pdf"};
    const QStringList environment = {"XDG_ACTIVATION_TOKEN=kwin-12_ab.CD", "DESKTOP_STARTUP_ID=app-1-host_TIME42"};
    const QByteArray message = OpenFileMessage::encode(paths, environment);
    ASSERT_TRUE(message.startsWith("ZVO2"));
    // The last size delivers the whole message in one append. The casts give the list a single
    // element type, which the loop needs to deduce it.
    for (qsizetype chunk : {qsizetype(1), qsizetype(5), message.size()}) {
        Reader reader;
        for (qsizetype at = 0; at < message.size(); at += chunk)
            reader.append(message.mid(at, chunk));
        ASSERT_EQ(reader.state(), Reader::State::Complete) << chunk;
        EXPECT_EQ(reader.paths(), paths);
        EXPECT_EQ(reader.launchEnvironment(), environment);
    }

    // What an earlier version sends, and what a launch without a token sends.
    Reader old;
    // Built by hand instead of with encode(), so the ZVOF layout stays fixed even if encode()
    // changes.
    EXPECT_EQ(old.append(header(1) + item("/home/u/a.pdf")), Reader::State::Complete);
    EXPECT_EQ(old.paths(), paths);
    EXPECT_TRUE(old.launchEnvironment().isEmpty());
    EXPECT_TRUE(OpenFileMessage::encode(paths).startsWith("ZVOF"));

    // A token the receiver would refuse is left out rather than costing the files.
    const QByteArray withoutBadToken = OpenFileMessage::encode(paths, {"XDG_ACTIVATION_TOKEN=two words", "HOME=/root"});
    // With both entries dropped the result is the plain ZVOF form, not ZVO2 with a count of zero,
    // which the Reader refuses.
    EXPECT_EQ(withoutBadToken, OpenFileMessage::encode(paths));
}

TEST(OpenFileMessage, MalformedLaunchEnvironmentDropsTheMessage)
{
    // Everything up to the end of the path is valid, so each refusal below is caused by what is
    // appended.
    const QByteArray start = QByteArray("ZVO2") + uint32(1) + item("/a.pdf");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"no entries announced", start + uint32(0)},
        {"more entries than names", start + uint32(3)},
        {"a name not passed on", start + uint32(1) + item("LD_PRELOAD=/x.so")},
        {"no value", start + uint32(1) + item("XDG_ACTIVATION_TOKEN=")},
        {"no equals sign", start + uint32(1) + item("XDG_ACTIVATION_TOKEN")},
        {"a control character", start + uint32(1) + item("DESKTOP_STARTUP_ID=a\nb")},
        {"a name given twice", start + uint32(2) + item("DESKTOP_STARTUP_ID=a") + item("DESKTOP_STARTUP_ID=b")},
        {"entry over the limit", start + uint32(1) + uint32(OpenFileMessage::kMaxEntryBytes + 1)},
        {"bytes after the entries", start + uint32(1) + item("DESKTOP_STARTUP_ID=a") + "X"},
    };
    for (const Case& c : cases) {
        Reader reader;
        EXPECT_EQ(reader.append(c.bytes), Reader::State::Malformed) << c.name;
        // The path was already complete when the entries failed, yet nothing of the message may be
        // used.
        EXPECT_TRUE(reader.paths().isEmpty()) << c.name;
        EXPECT_TRUE(reader.launchEnvironment().isEmpty()) << c.name;
    }
}

} // namespace
