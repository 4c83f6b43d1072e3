/*
 * Checks the reader and writer of typedstream archives against bytes written out by hand, against
 * each other and against damaged input. The bytes() helper assembles archives from numbers and
 * text, and goldenRecord is the reference that the writer must match, the reader must accept and
 * most malformed cases are cut from. Values built by small generator functions go through encode
 * and decode and must come back equal. Because objects and strings are referred to by the order in
 * which they first appear, inserting an item into a handwritten archive shifts the number of every
 * later one in its table.
 */
#include "foundation/NonKeyedArchive.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

namespace {

// Builds bytes from numbers (one byte each) and text (its ASCII bytes), so an archive can be
// written down the way the format describes it.
struct Piece {
    // Neither constructor is explicit, so a braced list can mix numbers and text. A literal 0x00
    // picks this one, as an exact match for int beats the conversion to a null pointer.
    Piece(int b)
        : value(b)
    {
    }
    Piece(const char* text)
        : value(text)
    {
    }
    std::variant<int, const char*> value;
};

// A number is cut to one byte, and text is appended up to its terminating zero, so a zero byte
// inside an archive has to be given as a number. Lengths are not added: the caller writes them in
// front of the text.
QByteArray bytes(std::initializer_list<Piece> pieces)
{
    QByteArray out;
    for (const Piece& p : pieces) {
        if (std::holds_alternative<int>(p.value))
            out.append(char(std::get<int>(p.value)));
        else
            out.append(std::get<const char*>(p.value));
    }
    return out;
}

// 0x0b is the length of the signature, 11, and 0x81 announces a two-byte integer, here 0x03e8 with
// the low byte first. Elsewhere 0x82 announces a four-byte integer, 0x83 a real, 0x84 a new item,
// 0x85 nil and 0x86 the end of an object. This constant must stay above goldenRecord, which is
// built from it during start-up.
const QByteArray header = bytes({0x04, 0x0b, "streamtyped", 0x81, 0xe8, 0x03});

// The entries are kept in this order, and the comparison byte for byte depends on it. With
// displayMode 1 the last value equals ScaleMode, so the writer refers back to that number; with
// any other value it has to write a new one.
ArchiveValue::Dictionary readingPosition(double scaleFactor, qint64 displayMode)
{
    return {
        {"Destination", ArchiveValue::fromString("3,0.000000,792.000000,1.000000")},
        {"ScaleMode", ArchiveValue::fromInteger(1)},
        {"ScaleFactor", ArchiveValue::fromReal(scaleFactor)},
        {"DisplayMode", ArchiveValue::fromInteger(displayMode)},
    };
}

// The record as the platform's archiver lays it out. Object numbers (O) and shared-string
// numbers (S) are noted where they are assigned; a reference to number n is the byte 0x92 + n.
const QByteArray goldenRecord = header
                                + bytes({
                                    0x84,          0x01,
                                    "@",  // S0 "@": the root object follows
                                    0x84, // O0 the dictionary
                                    0x84,          0x84,
                                    0x0c,          "NSDictionary",
                                    0x00, // O1 class NSDictionary v0, S1
                                    0x84,          0x84,
                                    0x08,          "NSObject",
                                    0x00, // O2 class NSObject v0, S2
                                    0x85, // root of the class chain
                                    0x84,          0x01,
                                    "i",           0x04, // S3 "i": four entries
                                    0x92,          0x84, // "@" O3 key
                                    0x84,          0x84,
                                    0x08,          "NSString",
                                    0x01,          0x94, // O4 class NSString v1 (S4), superclass O2
                                    0x84,          0x01,
                                    "+",           0x0b,
                                    "Destination", 0x86, // S5 "+": the UTF-8 bytes
                                    0x92,          0x84,
                                    0x96,          0x97,
                                    0x1e,          "3,0.000000,792.000000,1.000000",
                                    0x86, // O5 value
                                    0x92,          0x84,
                                    0x96,          0x97,
                                    0x09,          "ScaleMode",
                                    0x86,                // O6 key
                                    0x92,          0x84, // O7 the number 1
                                    0x84,          0x84,
                                    0x08,          "NSNumber",
                                    0x00, // O8 class NSNumber v0, S6
                                    0x84,          0x84,
                                    0x07,          "NSValue",
                                    0x00,          0x94, // O9 class NSValue v0, S7, superclass O2
                                    0x84,          0x01,
                                    "*", // S8 "*": the type as a C string
                                    0x84,          0x84,
                                    0x01,          "q", // O10 C string "q", S9
                                    0x9b,          0x01,
                                    0x86, // values of type S9 "q": 1
                                    0x92,          0x84,
                                    0x96,          0x97,
                                    0x0b,          "ScaleFactor",
                                    0x86, // O11 key
                                    0x92,          0x84,
                                    0x9a,          0x9a, // O12 number: class O8, type "*" S8
                                    0x84,          0x84,
                                    0x01,          "d", // O13 C string "d", S10
                                    0x9c,          0x83,
                                    0x00,          0x00,
                                    0x00,          0x00,
                                    0x00,          0x00,
                                    0xf4,          0x3f,
                                    0x86, // "d": 1.25 as a double
                                    0x92,          0x84,
                                    0x96,          0x97,
                                    0x0b,          "DisplayMode",
                                    0x86,                // O14 key
                                    0x92,          0x99, // value: O7 again, the same number 1
                                    0x86,                // end of the dictionary
                                });

} // namespace

TEST(NonKeyedArchive, WritesTheReadingPositionRecordByteForByte)
{
    QString error;
    const QByteArray written = NonKeyedArchive::encodeDictionary(readingPosition(1.25, 1), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Both sides are compared as spaced hex text, so a failure prints the bytes and shows where
    // they part.
    EXPECT_EQ(written.toHex(' ').toStdString(), goldenRecord.toHex(' ').toStdString());
}

TEST(NonKeyedArchive, ReadsTheReadingPositionRecord)
{
    QString error;
    auto entries = NonKeyedArchive::decodeDictionary(goldenRecord, &error);
    ASSERT_TRUE(entries) << error.toStdString();
    EXPECT_EQ(*entries, readingPosition(1.25, 1));
    const ArchiveValue root = ArchiveValue::fromDictionary(*entries);
    // The last value is only a reference to the number stored for ScaleMode, so its type 'q' comes
    // from there.
    EXPECT_EQ(root.value("DisplayMode")->objCType(), 'q');
    EXPECT_TRUE(root.value("ScaleFactor")->isReal());
    EXPECT_EQ(root.toVariant().toMap().value("Destination"), QVariant("3,0.000000,792.000000,1.000000"));
    EXPECT_EQ(root.value("Missing"), nullptr);
}

TEST(NonKeyedArchive, WholeRealsAndDistinctNumbersUseTheirCompactForms)
{
    // A whole scale factor is written as a plain integer, and a second "q" number refers to
    // the first one's type string instead of repeating it.
    const QByteArray written = NonKeyedArchive::encodeDictionary(readingPosition(2.0, 3));
    // 2.0 keeps its type "d" but is stored as the single byte 0x02 instead of 0x83 and eight
    // bytes. The final 0x9c is 0x92 + 10, shared string S10, which is the "d" just introduced.
    const QByteArray scaleFactorValue = bytes({0x92, 0x84, 0x9a, 0x9a, 0x84, 0x84, 0x01, "d", 0x9c, 0x02, 0x86});
    // Here 0x9c stands where an object belongs and so means O10, the C string "q", while 0x9b is
    // the shared string S9, also "q". The same byte names different things because objects and
    // strings are numbered separately. The second 0x86 closes the dictionary, which is why this
    // must be the end of the archive.
    const QByteArray displayModeValue = bytes({0x92, 0x84, 0x9a, 0x9a, 0x9c, 0x9b, 0x03, 0x86, 0x86});
    EXPECT_TRUE(written.contains(scaleFactorValue)) << written.toHex(' ').toStdString();
    EXPECT_TRUE(written.endsWith(displayModeValue)) << written.toHex(' ').toStdString();
    auto back = NonKeyedArchive::decodeDictionary(written);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, readingPosition(2.0, 3));
}

TEST(NonKeyedArchive, ReadsOtherWritersForms)
{
    // Mutable classes, "i"/"f" numbers, two-byte integers, a float in its real form, a nested
    // dictionary, and the big-endian flavour of the format.
    auto archive = [](bool bigEndian) {
        // The signature text itself tells the byte order: "typedstream" for big endian,
        // "streamtyped" for little endian. Only integers and reals of more than one byte differ
        // after that, so the rest of the archive is shared by both variants.
        QByteArray head = bigEndian ? bytes({0x04, 0x0b, "typedstream", 0x81, 0x03, 0xe8})
                                    : bytes({0x04, 0x0b, "streamtyped", 0x81, 0xe8, 0x03});
        // 300 is 0x012c, too large for one byte, so it shows the byte order.
        const QByteArray i300 = bigEndian ? bytes({0x81, 0x01, 0x2c}) : bytes({0x81, 0x2c, 0x01});
        // 0.5 as a four-byte float is 0x3f000000. The type is "f", so four bytes follow 0x83
        // rather than the eight of a "d".
        const QByteArray half =
            bigEndian ? bytes({0x83, 0x3f, 0x00, 0x00, 0x00}) : bytes({0x83, 0x00, 0x00, 0x00, 0x3f});
        // The numbers in the notes decide what each reference byte means. For example, 0x95 is O3,
        // the class NSObject, wherever a superclass belongs, and 0x96 is S4, the "i" first used
        // for the entry count and used again as the type of a number.
        return head
               + bytes({
                   0x84, 0x01,
                   "@",  0x84, // S0, O0
                   0x84, 0x84,
                   0x13, "NSMutableDictionary",
                   0x00, // O1, S1
                   0x84, 0x84,
                   0x0c, "NSDictionary",
                   0x00, // O2, S2
                   0x84, 0x84,
                   0x08, "NSObject",
                   0x00, 0x85, // O3, S3
                   0x84, 0x01,
                   "i",  0x03, // S4
                   0x92, 0x84,
                   0x84, 0x84,
                   0x0f, "NSMutableString",
                   0x01, // O4 key, O5, S5
                   0x84, 0x84,
                   0x08, "NSString",
                   0x01, 0x95, // O6, S6, super O3
                   0x84, 0x01,
                   "+",  0x01,
                   "n",  0x86, // S7
                   0x92, 0x84,
                   0x84, 0x84,
                   0x08, "NSNumber",
                   0x00, // O7 value, O8, S8
                   0x84, 0x84,
                   0x07, "NSValue",
                   0x00, 0x95, // O9, S9
                   0x84, 0x01,
                   "*",  0x84,
                   0x96, 0x96, // S10, O10 C string S4 "i"; type "i"
               })
               + i300
               + bytes({
                   0x86, 0x92, 0x84, 0x97, 0x99, 0x01, "f", 0x86,       // O11 key "f"
                   0x92, 0x84, 0x9a, 0x9c, 0x84, 0x84, 0x01, "f", 0x9d, // O12, O13 C string "f" S11
               })
               + half
               + bytes({
                   0x86,  0x92, 0x84, 0x97, 0x99, 0x03,
                   "sub", 0x86,                         // O14 key
                   0x92,  0x84, 0x94, 0x96, 0x01,       // O15 dictionary, "i": 1
                   0x92,  0x84, 0x97, 0x99, 0x00, 0x86, // O16 key ""
                   0x92,  0x84, 0x97, 0x99, 0x05, "\xc3\xa9t\xc3",
                   0xa9,  0x86, // O17 "été" in UTF-8
                   0x86,        // end of "sub"
                   0x86,        // end of the root
               });
    };
    // The flag at the end matches the root's class, NSMutableDictionary; "sub" is a plain
    // NSDictionary and goes without it. The strings were archived as NSMutableString but must
    // equal ordinary ones. The number types 'i' and 'f' are spelled out because they are part of
    // what is compared.
    const ArchiveValue expected = ArchiveValue::fromDictionary(
        {{"n", ArchiveValue::fromInteger(300, 'i')},
         {"f", ArchiveValue::fromReal(0.5, 'f')},
         {"sub",
          ArchiveValue::fromDictionary({{"", ArchiveValue::fromString(QString::fromUtf8("\xc3\xa9t\xc3\xa9"))}})}},
        true);
    for (bool bigEndian : {false, true}) {
        QString error;
        auto value = NonKeyedArchive::decode(archive(bigEndian), &error);
        ASSERT_TRUE(value) << (bigEndian ? "big endian: " : "little endian: ") << error.toStdString();
        EXPECT_EQ(*value, expected);
    }
}

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct RoundTripCase {
    const char* name;
    ArchiveValue value;
};

class NonKeyedArchiveRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(NonKeyedArchiveRoundTrip, ReadsBackWhatItWrites)
{
    QString error;
    const QByteArray data = NonKeyedArchive::encode(GetParam().value, &error);
    // An empty result is how encode reports failure, so it is ruled out before the bytes are read
    // back.
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    auto back = NonKeyedArchive::decode(data, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, GetParam().value);
}

namespace {

// Values on both sides of the points where a longer form is needed, and at the limits of the
// number types. As signed bytes, the markers 0x81 to 0x86 are -127 to -122, so not every small
// negative number can be stored as itself: -110 is the byte 0x92, while -111 would be 0x91 and
// needs the longer form.
ArchiveValue integerBoundaries()
{
    ArchiveValue::Dictionary d;
    // The sum past the largest qint32 is made in qint64, since it would overflow in 32 bits.
    const std::pair<qint64, char> cases[] = {
        {-110, 'q'},
        {-111, 'q'},
        {-128, 'q'},
        {127, 'q'},
        {128, 'q'},
        {-32768, 'q'},
        {32768, 'q'},
        {std::numeric_limits<qint32>::min(), 'q'},
        {std::numeric_limits<qint32>::max() + qint64(1), 'q'},
        {std::numeric_limits<qint64>::min(), 'q'},
        {std::numeric_limits<qint64>::max(), 'Q'},
        {-128, 'c'},
        {255, 'C'},
        {1, 'B'},
        {-32768, 's'},
        {65535, 'S'},
        {std::numeric_limits<qint32>::min(), 'i'},
        {std::numeric_limits<quint32>::max(), 'I'},
        {-7, 'l'},
        {4000000000, 'L'},
    };
    int n = 0;
    for (auto [v, t] : cases)
        d.emplace_back(QString("n%1").arg(n++), ArchiveValue::fromInteger(v, t));
    return ArchiveValue::fromDictionary(d);
}

// Covers signed zero, infinity, NaN, fractions and whole numbers just outside or at the edge of 32
// bits. NaN differs from itself under the usual comparison of doubles, so the round trip passes
// only if ArchiveValue treats two NaN values as equal.
ArchiveValue reals()
{
    const double values[] = {
        0.0,          -0.0,         0.1,          -2.0, 1e300, -1e-300, std::numeric_limits<double>::infinity(),
        std::nan(""), 2147483648.0, -2147483648.0};
    ArchiveValue::Dictionary d;
    int n = 0;
    for (double v : values) {
        d.emplace_back(QString("d%1").arg(n++), ArchiveValue::fromReal(v, 'd'));
        // The value is narrowed to float first, because only that survives four bytes: 0.1 comes
        // back as about 0.1000000015, which would not equal the double 0.1. The shared counter
        // yields d0, f1, d2, f3 and so on, so no key occurs twice.
        d.emplace_back(QString("f%1").arg(n++), ArchiveValue::fromReal(double(float(v)), 'f'));
    }
    return ArchiveValue::fromDictionary(d);
}

// Enough distinct strings and objects that reference numbers need more than one byte.
ArchiveValue manyEntries()
{
    // Every third value is a new string, and the others run through the numbers 0 to 6, so equal
    // numbers keep coming back and can be stored as references. The count of 600 does not fit in
    // one byte either.
    ArchiveValue::Dictionary d;
    for (int i = 0; i < 600; ++i)
        d.emplace_back(QString("key %1").arg(i),
                       i % 3 ? ArchiveValue::fromInteger(i % 7) : ArchiveValue::fromString(QString::number(i)));
    return ArchiveValue::fromDictionary(d, true);
}

// Wraps a string in the given number of dictionaries, so nested(0) is the bare string. The
// outermost dictionary carries the highest "level", levels - 1. A depth of maxDictionaryDepth must
// pass the round trip, and one more must be refused by the reader.
ArchiveValue nested(int levels)
{
    ArchiveValue v = ArchiveValue::fromString("bottom");
    for (int i = 0; i < levels; ++i)
        v = ArchiveValue::fromDictionary({{"level", ArchiveValue::fromInteger(i)}, {"inner", v}});
    return v;
}

} // namespace

// The string of 40000 characters has a length above 32767, the largest signed two-byte number, so
// it also tests longer length forms. The roots that are a string or a number show that encode and
// decode are not limited to dictionaries.
INSTANTIATE_TEST_SUITE_P(
    NonKeyedArchive, NonKeyedArchiveRoundTrip,
    ::testing::Values(RoundTripCase{"EmptyDictionary", ArchiveValue::fromDictionary({})},
                      RoundTripCase{"StringRoot",
                                    ArchiveValue::fromString(QString::fromUtf8("Zürich \xf0\x9f\x93\x84 \u00a0"))},
                      RoundTripCase{"LongString", ArchiveValue::fromString(QString(40000, u'x'))},
                      RoundTripCase{"NumberRoot", ArchiveValue::fromInteger(-5)},
                      RoundTripCase{"IntegerBoundaries", integerBoundaries()}, RoundTripCase{"Reals", reals()},
                      RoundTripCase{"ManyEntries", manyEntries()},
                      RoundTripCase{"DeepestAllowedNesting", nested(NonKeyedArchive::maxDictionaryDepth)}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(NonKeyedArchive, EncodingRejectsWhatCannotBeStored)
{
    // In turn: no value at all, no value inside a dictionary, 128 where 'c' ends at 127, a
    // negative number in an unsigned type, 70000 where 's' ends at 32767, an unknown type letter,
    // and a fraction in an integer type. Each must give both an empty result and an error text.
    const ArchiveValue bad[] = {
        ArchiveValue(),
        ArchiveValue::fromDictionary({{"none", ArchiveValue()}}),
        ArchiveValue::fromInteger(128, 'c'),
        ArchiveValue::fromInteger(-1, 'Q'),
        ArchiveValue::fromInteger(70000, 's'),
        ArchiveValue::fromInteger(1, 'x'),
        ArchiveValue::fromReal(1.5, 'q'),
    };
    for (const ArchiveValue& value : bad) {
        QString error;
        EXPECT_TRUE(NonKeyedArchive::encode(value, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

namespace {

// A root dictionary of `keys` entries; the first value is a dictionary of `innerEntries`
// entries, every later value refers back to it.
QByteArray referenceBomb(int keys, int innerEntries)
{
    // With 30 keys and 200 inner entries the archive stays under 3 KB, yet following every
    // reference would yield 30 times 200, or 6000, entries. The names are written with fixed
    // lengths, so keys must lie between 1 and 100 and innerEntries must not exceed 9000.
    QByteArray out = header
                     + bytes({0x84, 0x01, "@", 0x84,                    // S0, O0
                              0x84, 0x84, 0x0c, "NSDictionary", 0x00,   // O1, S1
                              0x84, 0x84, 0x08, "NSObject", 0x00, 0x85, // O2, S2
                              0x84, 0x01, "i"});                        // S3
    // The count is always written in the four-byte form. For 30 the hex text is "0000001e", which
    // gives the bytes 00 00 00 1e.
    out +=
        bytes({0x82}) + QByteArray::fromHex(QByteArray::number(keys, 16).rightJustified(8, '0')).rightJustified(4, 0);
    // Turns these last four bytes into 1e 00 00 00.
    std::reverse(out.end() - 4, out.end()); // little-endian count
    out += bytes(
        {0x92, 0x84, 0x84, 0x84, 0x08, "NSString", 0x01, 0x94, 0x84, 0x01, "+", 0x03, "k00", 0x86}); // O3, O4, S4, S5
    // 0x93 is O1, the class NSDictionary, and 0x95 in this place is the shared string S3, "i".
    // 0x81 then calls for the two count bytes that follow, low byte first: 200 becomes c8 00.
    out += bytes({0x92, 0x84, 0x93, 0x95, 0x81}); // O5 inner dictionary
    out += char(innerEntries & 0xff);
    out += char(innerEntries >> 8);
    // Starting at 1000 keeps each key four characters long, as the length byte 0x04 says. All
    // values are the same string "k00", so an entry costs just 12 bytes.
    for (int i = 0; i < innerEntries; ++i)
        out += bytes({0x92, 0x84, 0x96, 0x97, 0x04}) + QByteArray::number(1000 + i)
               + bytes({0x86, 0x92, 0x95}); // value: O3
    out += bytes({0x86});
    // Starts at 1 because "k00" was written above together with the inner dictionary. The number
    // is padded to two digits to match the length byte 0x03.
    for (int k = 1; k < keys; ++k)
        out += bytes({0x92, 0x84, 0x96, 0x97, 0x03}) + QString("k%1").arg(k, 2, 10, QLatin1Char('0')).toLatin1()
               + bytes({0x86, 0x92, 0x97}); // value: O5 again
    out += bytes({0x86});
    return out;
}

} // namespace

TEST(NonKeyedArchive, RejectsMalformedAndHostileInput)
{
    const QByteArray good = goldenRecord;
    // Changes the first match only, so the pattern must be long enough to hit the intended place.
    // A pattern that is no longer found fails the test, which would otherwise go on with the wrong
    // bytes. The replacement may have another length.
    auto replaced = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray copy = good;
        const qsizetype at = copy.indexOf(from);
        EXPECT_GE(at, 0) << from.toHex(' ').toStdString();
        return copy.replace(at, from.size(), to);
    };
    // The writer has to accept a depth that the reader refuses. If it gave an empty result
    // instead, the case would fail with "ends early" and not with the depth error.
    auto deep = [](int levels) { return NonKeyedArchive::encode(nested(levels)); };

    // A small bomb must decode, so that the large one is refused for its number of values and not
    // for a mistake in its bytes.
    ASSERT_TRUE(NonKeyedArchive::decodeDictionary(referenceBomb(3, 10))) << "the bomb's construction must be sound";

    // The reason is a piece of the expected error text. It proves that the input was stopped by
    // the intended check and not by an earlier one.
    struct Case {
        const char* name;
        QByteArray data;
        const char* reason;
    };
    // Replacements such as "ScaleFactor" for "DisplayMode" have the same length, which keeps the
    // length byte in front valid. The reference cases follow from 0x92 + n: a second 0x92 is O0,
    // the root that is still open, 0xf0 is O94, which was never assigned, and 0x95 in the place of
    // a class is O3, a key. The oversized count is expected to fail only when reading runs on past
    // the four real entries.
    const Case cases[] = {
        {"empty", QByteArray(), "ends early"},
        {"header only", header, "ends early"},
        {"wrong version", QByteArray(good).replace(0, 1, "\x05"), "version"},
        {"wrong signature", QByteArray(good).replace(2, 11, "streamtypex"), "not an archive"},
        {"trailing byte", good + bytes({0x00}), "unexpected bytes"},
        {"root is not a dictionary", NonKeyedArchive::encode(ArchiveValue::fromString("x")), "not hold a dictionary"},
        {"unknown class", replaced("NSDictionary", "NSDictionarz"), "not supported"},
        {"unsupported class version", replaced(bytes({"NSString", 0x01}), bytes({"NSString", 0x02})), "version 2"},
        {"count larger than the data", replaced(bytes({"i", 0x04}), bytes({"i", 0x82, 0xff, 0xff, 0xff, 0x7f})),
         "where an integer belongs"},
        {"negative count", replaced(bytes({"i", 0x04}), bytes({"i", 0xff})), "negative"},
        {"string longer than the data",
         replaced(bytes({0x0b, "Destination"}), bytes({0x82, 0xff, 0xff, 0xff, 0x7f, "Destination"})),
         "longer than the archive"},
        {"invalid UTF-8", replaced("Destination", "Destinatio\xff"), "UTF-8"},
        {"duplicate key", replaced("DisplayMode", "ScaleFactor"), "twice"},
        {"key is a number", replaced(bytes({0x92, 0x84, 0x96, 0x97, 0x0b, "ScaleFactor", 0x86}), bytes({0x92, 0x99})),
         "key is not a string"},
        {"dictionary refers to itself", replaced(bytes({0x92, 0x99, 0x86}), bytes({0x92, 0x92, 0x86})),
         "still being read"},
        {"reference past the table", replaced(bytes({0x92, 0x99, 0x86}), bytes({0x92, 0xf0, 0x86})), "does not exist"},
        {"class reference to an object", replaced(bytes({0x84, 0x96, 0x97, 0x09}), bytes({0x84, 0x95, 0x97, 0x09})),
         "points elsewhere"},
        {"string reference past the table", replaced(bytes({0x84, 0x96, 0x97, 0x09}), bytes({0x84, 0x96, 0xf7, 0x09})),
         "string #"},
        {"unsupported number type", replaced(bytes({0x84, 0x01, "d"}), bytes({0x84, 0x01, "D"})), "'D'"},
        {"wrong group type", replaced(bytes({0x84, 0x01, "i"}), bytes({0x84, 0x01, "I"})), "found 'I'"},
        {"nil where a value belongs", replaced(bytes({0x92, 0x99, 0x86}), bytes({0x92, 0x85, 0x86})), "nil"},
        {"missing end of object", good.left(good.size() - 1) + bytes({0x92}), "more contents"},
        {"too deep", deep(NonKeyedArchive::maxDictionaryDepth + 1), "nest deeper"},
        {"reference bomb", referenceBomb(30, 200), "more than 4096 values"},
        {"too large", header + QByteArray(NonKeyedArchive::maxArchiveSize, 0), "larger than"},
    };
    for (const auto& [name, data, reason] : cases) {
        QString error;
        EXPECT_FALSE(NonKeyedArchive::decodeDictionary(data, &error)) << name;
        EXPECT_TRUE(error.contains(QLatin1String(reason))) << name << ": " << error.toStdString();
    }
}

TEST(NonKeyedArchive, SelfReferencingClassIsRejected)
{
    // A class whose superclass is itself would loop forever if it were followed.
    const QByteArray data = header + bytes({0x84, 0x01, "@", 0x84, 0x84, 0x84, 0x04, "Test", 0x00, 0x93, 0x86});
    QString error;
    EXPECT_FALSE(NonKeyedArchive::decode(data, &error));
    EXPECT_TRUE(error.contains("still being read")) << error.toStdString();
}

TEST(NonKeyedArchive, SurvivesEveryTruncationAndByteMutation)
{
    // Small, but with many forms in it: a nested dictionary, a real with a fraction, text, and
    // -300, which needs two bytes. It occurs twice with the same type, so the second can be a
    // reference.
    const QByteArray good = NonKeyedArchive::encode(ArchiveValue::fromDictionary(
        {{"a",
          ArchiveValue::fromDictionary({{"b", ArchiveValue::fromReal(0.75)}, {"c", ArchiveValue::fromString("text")}})},
         {"d", ArchiveValue::fromInteger(-300, 'i')},
         {"e", ArchiveValue::fromInteger(-300, 'i')}}));
    ASSERT_TRUE(NonKeyedArchive::decode(good));

    // Stops before the full size, so each input lacks at least the final end marker and none may
    // decode.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_FALSE(NonKeyedArchive::decode(good.left(n))) << "prefix of " << n << " bytes";

    // The format's markers and their neighbours, the first references from 0x92 on, and the
    // extremes of a byte, tried at each position in turn.
    const unsigned char probes[] = {0x00, 0x01, 0x7f, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86,
                                    0x87, 0x88, 0x91, 0x92, 0x93, 0x9f, 0xc0, 0xfe, 0xff};
    int decoded = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (unsigned char probe : probes) {
            QByteArray mutated = good;
            mutated[at] = char(probe);
            QString error;
            // Either outcome is allowed for a single mutation, but a refusal must come with an
            // error text.
            auto value = NonKeyedArchive::decode(mutated, &error);
            if (value)
                ++decoded;
            else
                EXPECT_FALSE(error.isEmpty());
        }
    }
    EXPECT_GT(decoded, 0) << "some mutations (such as a changed letter in a string) still read";
}

TEST(NonKeyedArchive, SurvivesRandomBytes)
{
    // The fixed seed makes each run try the same inputs, so a failure can be repeated.
    QRandomGenerator random(20261214);
    const QByteArray prefix = header + bytes({0x84, 0x01, "@"});
    for (int round = 0; round < 20000; ++round) {
        // Odd rounds also get the opening of a root object, so the random bytes are read as an
        // object; even rounds leave the type of the root to chance as well.
        QByteArray data = round % 2 ? prefix : header;
        const int length = int(random.bounded(1, 96));
        for (int i = 0; i < length; ++i) {
            // Bias towards the bytes that matter to the format so parsing gets somewhere.
            const quint32 r = random.bounded(4);
            // A quarter of the bytes are 0x84, which starts a new item, a quarter lie between 0x80
            // and 0x9f, where the markers and low references are, and the rest can be anything.
            data.append(char(r == 0 ? 0x84 : r == 1 ? 0x80 + random.bounded(0x20) : random.bounded(256)));
        }
        NonKeyedArchive::decode(data); // must return, one way or the other
    }
    // No result is checked above; a crash or an endless loop is what would make this test fail.
    SUCCEED();
}
