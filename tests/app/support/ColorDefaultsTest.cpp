/*
 * Checks how colours are kept in the user settings: written as lists of numbers, read back
 * leniently, and replaced by a fallback when the value makes no sense. The tests work on the
 * shared settings object, which the fixture points at a temporary folder before each one. A read
 * tries the user's value, then the registered default, then gives the clear colour.
 */
#include "support/ZVColorDefaults.h"
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QSettings>
#include <QTemporaryDir>

#include <cmath>

#include "TestSupport.h"

using namespace YExtensions;

namespace {

class ColorDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { defaults().setStorageFolder(dir.path()); }

    static UserDefaults& defaults() { return UserDefaults::standard(); }

    // Rereads the settings from disk, as the next launch would.
    void reload()
    {
        // Pending values must reach the disk before the folder is set again, or the reread could
        // miss them.
        defaults().synchronize();
        defaults().setStorageFolder(dir.path());
    }

    // The fixture is built anew for each test, so each starts with an empty folder and no keys
    // from another test.
    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/colors-XXXXXX"};
};

void expectColor(const QColor& actual, double r, double g, double b, double a)
{
    // QColor holds 16 bits per channel, in steps of about 0.000015, so a value such as 0.1 comes
    // back slightly off; the tolerance allows for that.
    EXPECT_NEAR(actual.redF(), r, 1e-4);
    EXPECT_NEAR(actual.greenF(), g, 1e-4);
    EXPECT_NEAR(actual.blueF(), b, 1e-4);
    EXPECT_NEAR(actual.alphaF(), a, 1e-4);
}

} // namespace

TEST_F(ColorDefaultsTest, SetColorRoundTripsThroughTheSettingsFile)
{
    const QColor colors[] = {
        QColor::fromRgbF(1, 68 / 255.0, 60 / 255.0, 1),
        QColor::fromRgbF(0.1234, 0.5, 0.9876, 0.25),
        QColor::fromRgbF(0, 0, 0, 0),
        QColor(Qt::white),
        QColor::fromHsvF(0.6, 0.5, 0.5), // another colour model is stored as its sRGB
    };
    for (const QColor& color : colors) {
        SCOPED_TRACE(color.name(QColor::HexArgb).toStdString());
        setColor(defaults(), color, "Test_RoundTrip");
        // Equality is exact here, so the stored numbers need enough digits to hit the same 16-bit
        // channels. QColor's comparison also looks at the colour model, hence toRgb() for the HSV
        // colour. The first check reads the live settings, the one after reload() the file.
        EXPECT_EQ(colorForKey(defaults(), "Test_RoundTrip"), color.toRgb());
        reload();
        EXPECT_EQ(colorForKey(defaults(), "Test_RoundTrip"), color.toRgb());
    }
    // The stored form is readable text: four numbers.
    setColor(defaults(), QColor::fromRgbF(1, 0, 0, 1), "Test_Text");
    defaults().synchronize();
    // A separate QSettings reads the file itself, so the values have to be synchronized first.
    QSettings raw(defaults().storageFilePath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Test_Text").toStringList(), (QStringList{"1", "0", "0", "1"}));
}

TEST_F(ColorDefaultsTest, ArraysOfOneToFourNumbers)
{
    // The count decides the meaning: one number is grey, two are grey and alpha, three are red,
    // green and blue, four add alpha. A missing alpha is 1, and numbers are clamped to 0..1, so
    // {2.0, -1.0, 0.5} reads as 1, 0, 0.5.
    const struct {
        const char* what;
        QVariant value;
        double r, g, b, a;
    } cases[] = {
        {"red", QVariantList{1, 0, 0}, 1, 0, 0, 1},
        {"grey with alpha", QVariantList{0.5, 0.25}, 0.5, 0.5, 0.5, 0.25},
        {"opaque grey", QVariantList{0.5}, 0.5, 0.5, 0.5, 1},
        {"colour with alpha", QVariantList{0.1, 0.2, 0.3, 0.4}, 0.1, 0.2, 0.3, 0.4},
        {"extra numbers ignored", QVariantList{0.1, 0.2, 0.3, 0.4, 0.9}, 0.1, 0.2, 0.3, 0.4},
        {"numbers as text", QStringList{"0", "1", "0"}, 0, 1, 0, 1},
        {"out of range pulled in", QVariantList{2.0, -1.0, 0.5}, 1, 0, 0.5, 1},
        {"a lone number", QVariant(0.75), 0.75, 0.75, 0.75, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        defaults().setValue("Test_Array", c.value);
        expectColor(colorForKey(defaults(), "Test_Array"), c.r, c.g, c.b, c.a);
    }
}

TEST_F(ColorDefaultsTest, MalformedValuesFallBackToTheRegisteredDefault)
{
    // The default is opaque blue, which differs from the clear colour, so falling back to it can
    // be told from finding nothing.
    defaults().registerDefaults({{"Test_Malformed", colorSettingValue(QColor::fromRgbF(0, 0, 1, 1))}});
    // One bad element spoils the whole list rather than being read as 0. Booleans are refused
    // although QVariant could convert them to numbers.
    const QVariant malformed[] = {
        QVariantList{},
        QVariantList{"red", 0, 0},
        QVariantList{1, QVariantList{0}, 0},
        QVariantList{std::nan(""), 0, 0},
        QVariantList{true, false, true},
        // an object archive from another program, not our stored form
        QByteArray("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x07NSColor", 30),
        QStringLiteral("not a colour"),
        QVariantMap{{"r", 1}},
    };
    for (const QVariant& value : malformed) {
        SCOPED_TRACE(value.typeName());
        defaults().setValue("Test_Malformed", value);
        expectColor(colorForKey(defaults(), "Test_Malformed"), 0, 0, 1, 1);
    }
    // And with no usable registered value either: the clear colour.
    defaults().setValue("Test_Unregistered", QStringLiteral("garbage"));
    // An unreadable value and an absent key end the same way when no default is registered.
    expectColor(colorForKey(defaults(), "Test_Unregistered"), 0, 0, 0, 0);
    expectColor(colorForKey(defaults(), "Test_Absent"), 0, 0, 0, 0);
}

TEST_F(ColorDefaultsTest, InvalidColorRemovesTheUsersValue)
{
    setColor(defaults(), Qt::green, "Test_Remove");
    ASSERT_TRUE(defaults().hasStoredValue("Test_Remove"));
    // An invalid colour deletes the stored entry instead of writing one, so later reads see the
    // registered default; this key has none and reads as clear.
    setColor(defaults(), QColor(), "Test_Remove");
    EXPECT_FALSE(defaults().hasStoredValue("Test_Remove"));
    expectColor(colorForKey(defaults(), "Test_Remove"), 0, 0, 0, 0);
}
