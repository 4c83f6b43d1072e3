/*
 * Covers small independent helpers: list counters, hex and digest text, whitespace tests, geometry
 * text, a character scanner, value transformers, errors and folders. Most tests run a table of
 * inputs against expected outputs and then probe the limits. The transformer test is the one that
 * changes shared state: it registers a transformer under a name and removes it at the end.
 */
#include "support/ZVCharacterSets.h"
#include "support/ZVCounterStrings.h"
#include "support/ZVDataStrings.h"
#include "support/ZVErrors.h"
#include "support/ZVFolders.h"
#include "support/ZVScanner.h"
#include "support/ZVValueStrings.h"
#include "support/ZVValueTransformer.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <limits>
#include <variant>

using namespace YExtensions;

// Numbers the notation has no form for are refused with an error that says which number it was.
TEST(CounterStrings, RomanNumeralsRefuseFiveThousandAndMoreWithTheReason)
{
    const struct {
        quint64 n;
        const char* reason;
    } cases[] = {
        {5000, "The number 5000 is too big to represent as a roman numeral."},
        {123456, "The number 123456 is too big to represent as a roman numeral."},
        {std::numeric_limits<quint64>::max(),
         "The number 18446744073709551615 is too big to represent as a roman numeral."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // The result holds either the text or an error, so the test asks which one it is before
        // taking it out.
        const auto roman = romanNumeralValue(c.n);
        ASSERT_TRUE(std::holds_alternative<ZVError>(roman));
        const ZVError& error = std::get<ZVError>(roman);
        EXPECT_EQ(error.domain, QStringLiteral("Roman Numeral Exception"));
        EXPECT_EQ(error.localizedDescription, QString::fromLatin1(c.reason));
    }
    // 4999 is the last number accepted; thousands are written by repeating m, as in "mmmm" for
    // 4000.
    EXPECT_TRUE(std::holds_alternative<QString>(romanNumeralValue(4999)));
}

TEST(CounterStrings, RomanAlphaGreek)
{
    // Past the end of the alphabet the letter is repeated, not combined as in spreadsheet columns.
    // With 24 Greek letters, 52 gives (52 - 1) % 24 = 3, the fourth letter, written (52 - 1) / 24
    // + 1 = 3 times: δδδ. With 26 Latin letters, 53 gives the first letter three times: aaa.
    const struct {
        quint64 n;
        const char* roman;
        const char* alpha;
        const char16_t* greek;
    } cases[] = {
        {0, "", "", u""},
        {1, "i", "a", u"α"},
        {4, "iv", "d", u"δ"},
        {10, "x", "j", u"κ"},
        {17, "xvii", "q", u"ρ"},
        {18, "xviii", "r", u"σ"}, // final sigma is skipped
        {24, "xxiv", "x", u"ω"},
        {25, "xxv", "y", u"αα"},
        {26, "xxvi", "z", u"ββ"},
        {27, "xxvii", "aa", u"γγ"},
        {48, "xlviii", "vv", u"ωω"},
        {52, "lii", "zz", u"δδδ"},
        {53, "liii", "aaa", u"εεε"},
        {1994, "mcmxciv", nullptr, nullptr},
        {3999, "mmmcmxcix", nullptr, nullptr},
        {4000, "mmmm", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const auto roman = romanNumeralValue(c.n);
        ASSERT_TRUE(std::holds_alternative<QString>(roman));
        EXPECT_EQ(std::get<QString>(roman), QString::fromLatin1(c.roman));
        // Rows with a null alpha or greek entry check the roman form alone.
        if (c.alpha) {
            EXPECT_EQ(alphaCounterValue(c.n), QString::fromLatin1(c.alpha));
        }
        if (c.greek) {
            EXPECT_EQ(greekCounterValue(c.n), QString::fromUtf16(c.greek));
        }
    }
    // Huge values are refused instead of building gigabytes of letters.
    EXPECT_FALSE(alphaCounterValue(std::numeric_limits<quint64>::max()));
    EXPECT_FALSE(greekCounterValue(1u << 31));
    // 26000 is the 1000th round of the alphabet, so its text is 1000 letters long and still
    // allowed.
    EXPECT_EQ(alphaCounterValue(26 * 1000)->size(), 1000);

    EXPECT_EQ(numberByAddingOne(41), 42);
    EXPECT_EQ(numberBySubstractingOne(0), -1);
    // At either end of the 64-bit range the value stays put, since signed overflow would be
    // undefined behaviour.
    EXPECT_EQ(numberByAddingOne(std::numeric_limits<qint64>::max()), std::numeric_limits<qint64>::max());
    EXPECT_EQ(numberBySubstractingOne(std::numeric_limits<qint64>::min()), std::numeric_limits<qint64>::min());
}

TEST(DataStrings, HexAndDigest)
{
    EXPECT_EQ(hexString(QByteArray("\x0a\xff", 2)), QStringLiteral("0AFF"));
    EXPECT_EQ(hexString(QByteArray()), QString());
    // Separators, brackets and letter case do not matter; digits are paired in the order they
    // appear. In "abc" the pair ab makes one byte and c has no partner.
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"0a ff", QByteArray("\x0a\xff", 2)},
        {"0A:FF", QByteArray("\x0a\xff", 2)},
        {"<0aFf>", QByteArray("\x0a\xff", 2)},
        {"abc", QByteArray("\xab", 1)}, // a lone last digit is dropped
        {"zz", QByteArray()},
        {"", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dataWithHexString(QString::fromLatin1(c.text)), c.bytes);
    }
    // Characters outside Latin-1, here a surrogate pair between two bytes, are skipped like other
    // separators and do not break up the pairing.
    EXPECT_EQ(dataWithHexString(u"é0a\U0001F600ff"), QByteArray("\x0a\xff", 2));
    EXPECT_EQ(md5String(QByteArray()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(md5String("abc"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(CharacterSets, NonWhitespaceAndNewline)
{
    // Unicode spaces count as blank too: no-break space, line separator, ideographic space and
    // next line. The emoji takes two UTF-16 units, neither of which may be mistaken for blank.
    const struct {
        const char16_t* text;
        bool hasInk;
    } cases[] = {
        {u"", false},    {u" \t\r\n\f\v", false}, {u"\u00a0\u2028\u3000\u0085", false},
        {u"  a ", true}, {u"\U0001F600", true},   {u"\u200b", true}, // zero-width space is a format char
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(containsNonWhitespaceAndNewline(text), c.hasInk);
    }
}

TEST(ValueStrings, TextFormsAndReadingOrder)
{
    const QRectF r(1.5, 2, 30, 40);
    EXPECT_EQ(rectString(r), QStringLiteral("{{1.5, 2}, {30, 40}}"));
    EXPECT_EQ(pointString(QPointF(-3, 0.25)), QStringLiteral("{-3, 0.25}"));
    EXPECT_EQ(sizeString(QSizeF(30, 40)), QStringLiteral("{30, 40}"));
    EXPECT_EQ(originString(r), QStringLiteral("{1.5, 2}"));
    // The middle is the origin plus half the size: 1.5 + 30 / 2 = 16.5 and 2 + 40 / 2 = 22.
    EXPECT_EQ(midPointString(r), QStringLiteral("{16.5, 22}"));

    // Reading order has y growing upwards: the rectangle at y 50 comes before the one at y 40, and
    // at equal y the smaller x comes first, so x 20 sorts after x 5.
    EXPECT_EQ(boundsCompare(QRectF(0, 50, 10, 10), QRectF(0, 40, 10, 10)), -1);
    EXPECT_EQ(boundsCompare(QRectF(20, 40, 10, 10), QRectF(5, 40, 10, 10)), 1);
    // A missing rectangle compares equal to an empty one at the origin. The 10 by 10 rectangle
    // shares that origin yet sorts first, so the origin alone does not decide.
    EXPECT_EQ(boundsCompare(QRectF(0, 0, 0, 0), std::nullopt), 0);
    EXPECT_EQ(boundsCompare(QRectF(0, 0, 10, 10), std::nullopt), -1);
}

TEST(Scanner, ScanAndPeekSkipWhitespace)
{
    ZVScanner scanner(QStringLiteral("  a b"));
    char16_t c = 0;
    EXPECT_TRUE(scanner.peekCharacter(&c));
    EXPECT_EQ(c, u'a');
    // Peeking looks past the two spaces to find the a at index 2 but leaves the location at 0;
    // scanning the same character then moves to 3, just after it.
    EXPECT_EQ(scanner.scanLocation(), 0);
    EXPECT_TRUE(scanner.scanCharacter(&c));
    EXPECT_EQ(c, u'a');
    EXPECT_EQ(scanner.scanLocation(), 3);
    EXPECT_TRUE(scanner.scanCharacter(&c));
    EXPECT_EQ(c, u'b');
    EXPECT_FALSE(scanner.scanCharacter(&c));
    EXPECT_EQ(scanner.scanLocation(), 5);
    EXPECT_TRUE(scanner.isAtEnd());

    ZVScanner trailing(QStringLiteral("x   "));
    EXPECT_TRUE(trailing.scanCharacter());
    EXPECT_FALSE(trailing.scanCharacter());
    EXPECT_EQ(trailing.scanLocation(), 1); // a failed scan does not move

    ZVScanner raw(QStringLiteral(" y"));
    // With no characters to skip, the leading space is returned as a character of its own.
    raw.setCharactersToBeSkipped(nullptr);
    EXPECT_TRUE(raw.scanCharacter(&c));
    EXPECT_EQ(c, u' ');
    // A location past the end is pulled back to the text's length, here 2.
    raw.setScanLocation(99);
    EXPECT_EQ(raw.scanLocation(), 2);
}

namespace {

class Doubler : public ZVValueTransformer {
public:
    QVariant transformedValue(const QVariant& v) const override
    {
        // A string variant also reports that it can convert to int, so the type check is what
        // turns "x" into an invalid QVariant.
        return v.canConvert<int>() && v.typeId() == QMetaType::Int ? QVariant(v.toInt() * 2) : QVariant();
    }
    QVariant reverseTransformedValue(const QVariant& v) const override { return v.toInt() / 2; }
};

// Keeps the arithmetic of Doubler and changes just the answer about reversing, so the array
// wrapper's choice can depend on nothing else.
class OneWay : public Doubler {
public:
    bool allowsReverseTransformation() const override { return false; }
};

} // namespace

TEST(ValueTransformers, ArrayTransformersKeepPositions)
{
    ZVValueTransformer::setValueTransformer("Doubler", std::make_shared<Doubler>());
    const auto twoWay = ZVValueTransformer::arrayTransformerWithValueTransformerForName("Doubler");
    ASSERT_TRUE(twoWay);
    EXPECT_TRUE(twoWay->allowsReverseTransformation());
    // The element that cannot be transformed leaves an invalid QVariant in its place; dropping it
    // would shift the 6 to position 1.
    EXPECT_EQ(twoWay->transformedValue(QVariantList{1, "x", 3}), (QVariantList{2, QVariant(), 6}));
    EXPECT_EQ(twoWay->reverseTransformedValue(QVariantList{2, 6}), (QVariantList{1, 3}));
    EXPECT_EQ(twoWay->transformedValue(QStringLiteral("not a list")), QVariantList());

    // The array transformer takes over the wrapped one's answer about reversing.
    const auto oneWay = ZVValueTransformer::arrayTransformerWithValueTransformer(std::make_shared<OneWay>());
    ASSERT_TRUE(oneWay);
    EXPECT_FALSE(oneWay->allowsReverseTransformation());

    EXPECT_FALSE(ZVValueTransformer::arrayTransformerWithValueTransformer(nullptr));
    EXPECT_FALSE(ZVValueTransformer::arrayTransformerWithValueTransformerForName("Unknown"));
    EXPECT_FALSE(YOneWayArrayTransformer::create(nullptr));
    // Built directly without an inner transformer, it hands the list through unchanged, whereas
    // create(nullptr) above gives no object at all.
    EXPECT_EQ(YOneWayArrayTransformer().transformedValue(QVariantList{1, "a"}), (QVariantList{1, "a"}));
    // Registering null under a name removes it, which also keeps the shared registry free of this
    // test's entry.
    ZVValueTransformer::setValueTransformer("Doubler", nullptr);
    EXPECT_FALSE(ZVValueTransformer::valueTransformerForName("Doubler"));
}

TEST(Errors, ACancelledErrorKeepsTheOneItWraps)
{
    EXPECT_FALSE(ZVError::readFileErrorWithLocalizedDescription("r").isUserCancelledError());
    const ZVError underlying = ZVError::readFileErrorWithLocalizedDescription("cannot read");
    // Wrapping makes the error count as a cancellation while the reason for the failure stays
    // reachable underneath; a null pointer is accepted and leaves nothing underneath.
    const ZVError cancelled = ZVError::userCancelledErrorWithUnderlyingError(&underlying);
    EXPECT_TRUE(cancelled.isUserCancelledError());
    ASSERT_TRUE(cancelled.underlyingError);
    EXPECT_EQ(cancelled.underlyingError->localizedDescription, QStringLiteral("cannot read"));
    EXPECT_FALSE(ZVError::userCancelledErrorWithUnderlyingError(nullptr).underlyingError);
}

TEST(Folders, SupportAndChewableFolders)
{
    const QStringList support = applicationSupportDirectoryPaths();
    ASSERT_FALSE(support.isEmpty());
    // The user's own data location comes first in the list, so code that takes the first entry
    // gets a folder under it.
    EXPECT_TRUE(support.first().startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));

    const QString a = uniqueChewableItemsDirectoryPath();
    const QString b = uniqueChewableItemsDirectoryPath();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    // QDir::isEmpty() is also true for a folder that does not exist, so existence is checked
    // separately.
    EXPECT_TRUE(QFileInfo(a).isDir());
    EXPECT_TRUE(QDir(a).isEmpty());
    EXPECT_TRUE(a.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
}
