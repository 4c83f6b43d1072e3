// Change observation of annotations: key paths, old and new values, restoring by key path, and
// the page redrawing after edits.
#include "AnnotationTestSupport.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFAnnotationLine.h"
#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace annottest;

namespace {

// Checks what an observer of an annotation hears when a property changes, and that the values it
// receives are enough to undo the change. A table of cases drives the main test: each case makes a
// fresh annotation, puts it on a page, observes one key path, applies one edit, and then sets the
// old value back through the key path. The values set by the small factory functions and the old
// values in the table must agree, so a change to one needs a change to the other. The remaining
// tests cover borders edited in place, page notifications, and refused values.
struct ChangeCase {
    const char* keyPath;
    std::function<std::shared_ptr<PDFAnnotation>()> make;
    // Gets the base class pointer, so edits of a subclass property have to cast it first.
    std::function<void(PDFAnnotation*)> change;
    QVariant oldValue;
    // An invalid QVariant stands for a property that has been cleared, such as a removed colour or
    // border.
    QVariant newValue;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ChangeCase. Without it, failures would show the parameter as raw bytes.
void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.keyPath;
}

// These are the old values of the square cases: bounds (10, 20, 30, 40), red, a solid border of
// width 2, and so on. The later tests rely on the bounds and the border width too.
std::shared_ptr<PDFAnnotation> square()
{
    auto a = std::make_shared<PDFAnnotationSquare>(QRectF(10, 20, 30, 40));
    a->setColor(Qt::red);
    a->setBorder(PDFBorder(2, kPDFBorderStyleSolid));
    a->setInteriorColor(Qt::green);
    a->setContents(QStringLiteral("before"));
    a->setUserName(QStringLiteral("Ada"));
    a->setModificationDate(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    return a;
}

// The start point is not set here, so the "startPoint" case, which expects (0, 0) as its old
// value, also checks the default. The same holds for both line styles, expected to be 0.
std::shared_ptr<PDFAnnotation> line()
{
    auto a = std::make_shared<PDFAnnotationLine>(QRectF(0, 0, 100, 50));
    a->setEndPoint(QPointF(100, 50));
    return a;
}

// Only the font is set. Black text and alignment 0, the old values in the table, are the defaults
// of a new free text annotation.
std::shared_ptr<PDFAnnotation> freeText()
{
    auto a = std::make_shared<PDFAnnotationFreeText>(QRectF(0, 0, 100, 50));
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSizeF(12);
    a->setFont(f);
    return a;
}

// Gives null when the annotation is of another class. The callers below use the result unchecked,
// so the edit in a case must fit the class its factory makes.
template <class T>
T* as(PDFAnnotation* a)
{
    return dynamic_cast<T*>(a);
}

QFont font(const char* family, qreal size)
{
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(size);
    return f;
}

// One row for each key path, with enum values written as plain integers, since that is how the key
// paths report them: a dashed border is 1, an open arrow 4, centred text 2. Clearing the colour or
// the border is expected to report an empty value rather than an invalid colour or a null pointer.
std::vector<ChangeCase> changeCases()
{
    // Must be the same moment as the date in square(), because it serves as the old value of the
    // "modificationDate" case.
    const QDateTime date(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime later(QDate(2025, 2, 3), QTime(4, 5, 6), Qt::UTC);
    return {
        {"bounds", square, [](PDFAnnotation* a) { a->setBounds(QRectF(1, 2, 3, 4)); }, QRectF(10, 20, 30, 40),
         QRectF(1, 2, 3, 4)},
        {"contents", square, [](PDFAnnotation* a) { a->setContents(QStringLiteral("after")); },
         QStringLiteral("before"), QStringLiteral("after")},
        {"color", square, [](PDFAnnotation* a) { a->setColor(QColor()); }, QColor(Qt::red), QVariant()},
        {"border", square, [](PDFAnnotation* a) { a->setBorder(std::shared_ptr<PDFBorder>()); },
         QVariant::fromValue(PDFBorder(2, kPDFBorderStyleSolid)), QVariant()},
        {"border.lineWidth", square, [](PDFAnnotation* a) { a->border()->setLineWidth(5); }, 2.0, 5.0},
        {"border.style", square, [](PDFAnnotation* a) { a->border()->setStyle(kPDFBorderStyleDashed); }, 0, 1},
        {"modificationDate", square, [later](PDFAnnotation* a) { a->setModificationDate(later); }, date, later},
        {"userName", square, [](PDFAnnotation* a) { a->setUserName(QStringLiteral("Bo")); }, QStringLiteral("Ada"),
         QStringLiteral("Bo")},
        {"interiorColor", square, [](PDFAnnotation* a) { as<PDFAnnotationShape>(a)->setInteriorColor(Qt::blue); },
         QColor(Qt::green), QColor(Qt::blue)},
        {"startLineStyle", line,
         [](PDFAnnotation* a) { as<PDFAnnotationLine>(a)->setStartLineStyle(kPDFLineStyleOpenArrow); }, 0, 4},
        {"endLineStyle", line, [](PDFAnnotation* a) { as<PDFAnnotationLine>(a)->setEndLineStyle(kPDFLineStyleSquare); },
         0, 1},
        {"startPoint", line, [](PDFAnnotation* a) { as<PDFAnnotationLine>(a)->setStartPoint(QPointF(5, 6)); },
         QPointF(0, 0), QPointF(5, 6)},
        {"endPoint", line, [](PDFAnnotation* a) { as<PDFAnnotationLine>(a)->setEndPoint(QPointF(7, 8)); },
         QPointF(100, 50), QPointF(7, 8)},
        {"font", freeText, [](PDFAnnotation* a) { as<PDFAnnotationFreeText>(a)->setFont(font("Courier", 20)); },
         font("Helvetica", 12), font("Courier", 20)},
        {"fontColor", freeText, [](PDFAnnotation* a) { as<PDFAnnotationFreeText>(a)->setFontColor(Qt::blue); },
         QColor(Qt::black), QColor(Qt::blue)},
        {"alignment", freeText,
         [](PDFAnnotation* a) { as<PDFAnnotationFreeText>(a)->setAlignment(NSTextAlignmentCenter); }, 0, 2},
    };
}

class AnnotationChange : public ::testing::TestWithParam<ChangeCase> {};

// Follows one case through edit and undo. The observer is expected to hear two changes in all: the
// edit and the restoring.
TEST_P(AnnotationChange, ObserversHearOldAndNewAndSettingTheOldValueRestoresIt)
{
    const ChangeCase& c = GetParam();
    auto doc = blankDocument();
    auto page = doc->pageAtIndex(0);
    auto a = c.make();
    page->addAnnotation(a);
    const QString key = QString::fromLatin1(c.keyPath);
    std::vector<KeyValueChange> seen;
    // Registered after the annotation is on its page, so anything addAnnotation changes is not
    // counted. The display generation is read at this point for the same reason.
    auto token = a->addObserver(key, [&](const KeyValueChange& change) { seen.push_back(change); });
    const quint64 generation = page->displayGeneration();

    c.change(a.get());

    // One edit must give exactly one notification. The assertion also guards the access to seen[0]
    // below.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].keyPath, key);
    EXPECT_EQ(seen[0].object, a.get());
    EXPECT_TRUE(sameValue(seen[0].oldValue, c.oldValue)) << describe(seen[0].oldValue).toStdString();
    EXPECT_TRUE(sameValue(seen[0].newValue, c.newValue)) << describe(seen[0].newValue).toStdString();
    EXPECT_TRUE(sameValue(a->valueForKeyPath(key), c.newValue));
    // The date and the user name are left out of the redraw check, as they are not part of what is
    // drawn.
    if (key != QLatin1String("modificationDate") && key != QLatin1String("userName")) {
        EXPECT_GT(page->displayGeneration(), generation) << "the page redraws";
    }

    // Undo: the recorded old value goes back through the key path.
    const QString restorePath = key.startsWith(QLatin1String("border.")) ? QStringLiteral("border") : key;
    // For a part of the border the whole border is put back. In the "border.lineWidth" case the
    // width went from 2 to 5; setting "border" to a solid border of width 2 makes the part read 2
    // again.
    const QVariant restoreValue =
        key.startsWith(QLatin1String("border.")) ? QVariant::fromValue(PDFBorder(2, kPDFBorderStyleSolid)) : c.oldValue;
    ASSERT_TRUE(a->setValueForKeyPath(restorePath, restoreValue));
    EXPECT_TRUE(sameValue(a->valueForKeyPath(key), c.oldValue)) << describe(a->valueForKeyPath(key)).toStdString();
    // The observer of "border.lineWidth" must therefore also hear that the border as a whole was
    // replaced.
    EXPECT_EQ(seen.size(), 2u);
}

// Test names may hold only letters, digits and underscores, so "border.lineWidth" becomes
// "border_lineWidth". The names must also differ from each other, which holds as long as no key
// path occurs twice in the table.
INSTANTIATE_TEST_SUITE_P(KeyPaths, AnnotationChange, ::testing::ValuesIn(changeCases()), [](const auto& info) {
    std::string n = info.param.keyPath;
    for (char& ch : n)
        if (ch == '.')
            ch = '_';
    return n;
});

// The reverse direction: the whole border is observed and one part changes. The key path reported
// is the observed "border", not "border.lineWidth".
TEST(AnnotationObservation, BorderObserversHearChangesOfItsParts)
{
    auto a = square();
    std::vector<QString> seen;
    auto token = a->addObserver(QStringLiteral("border"), [&](const KeyValueChange& c) {
        seen.push_back(c.keyPath);
        // The old and new values must be separate snapshots. If both referred to the live border,
        // the old one would already show 7 instead of 2.
        EXPECT_EQ(c.oldValue.value<PDFBorder>().lineWidth(), 2);
        EXPECT_EQ(c.newValue.value<PDFBorder>().lineWidth(), 7);
    });
    a->border()->setLineWidth(7);
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("border")});
    // A border copied out of the annotation is its own object.
    PDFBorder copy = *a->border();
    // Changing the copy must neither alter the annotation nor notify its observers, so a copy must
    // not carry the link to its annotation along.
    copy.setLineWidth(1);
    EXPECT_EQ(a->border()->lineWidth(), 7);
    EXPECT_EQ(seen.size(), 1u);
}

TEST(AnnotationObservation, EditsPostThePageContentNotification)
{
    auto doc = blankDocument();
    auto page = doc->pageAtIndex(0);
    auto a = square();
    page->addAnnotation(a);
    int posts = 0;
    // Listens for this document alone, and starts after the annotation was added, so that step is
    // not counted.
    auto token = NotificationCenter::defaultCenter().addObserver(PDFDocumentPageContentDidChangeNotification, doc.get(),
                                                                 [&](const Notification&) { ++posts; });
    a->setColor(Qt::blue);
    a->setBounds(QRectF(0, 0, 10, 10));
    // One post for each of the two edits, neither merged nor delayed: no event loop runs between
    // the edits and this check.
    EXPECT_EQ(posts, 2);
}

// Offers values of the wrong type, an enum number out of range and an unknown key. A refusal has
// to return false and leave the old value in place.
TEST(AnnotationObservation, WrongValuesAreRefusedAndChangeNothing)
{
    auto a = square();
    auto l = line();
    const struct {
        PDFAnnotation* target;
        const char* key;
        QVariant value;
    } bad[] = {
        {a.get(), "bounds", QStringLiteral("(1, 2, 3, 4)")},
        {a.get(), "color", 5},
        {a.get(), "border", QStringLiteral("thick")},
        {a.get(), "border.style", 99},
        {a.get(), "border.lineWidth", QStringLiteral("wide")},
        {a.get(), "modificationDate", QStringLiteral("yesterday")},
        {a.get(), "interiorColor", QRectF()},
        {a.get(), "noSuchKey", 1},
        {l.get(), "startPoint", QStringLiteral("here")},
        {l.get(), "endLineStyle", QStringLiteral("arrow")},
    };
    for (const auto& b : bad) {
        // Read before the attempt, so a setter that returns false but has already stored something
        // is caught as well.
        const QVariant before = b.target->valueForKeyPath(QString::fromLatin1(b.key));
        EXPECT_FALSE(b.target->setValueForKeyPath(QString::fromLatin1(b.key), b.value)) << b.key;
        EXPECT_TRUE(sameValue(b.target->valueForKeyPath(QString::fromLatin1(b.key)), before)) << b.key;
    }
    // The typed setter returns nothing to check, so the refusal of NaN shows in the bounds keeping
    // their earlier value.
    a->setBounds(QRectF(std::nan(""), 0, 1, 1));
    EXPECT_EQ(a->bounds(), QRectF(10, 20, 30, 40));
    a->setBorder(std::shared_ptr<PDFBorder>());
    // With no border there is nothing to hold the width, and the key path must not create a border
    // on its own.
    EXPECT_FALSE(a->setValueForKeyPath(QStringLiteral("border.lineWidth"), 3.0)) << "no border to change";
    l->setValueForKeyPath(QStringLiteral("startLineStyle"), 42);
    // 42 is not a line style, so the style stays at none, its starting value.
    EXPECT_EQ(as<PDFAnnotationLine>(l.get())->startLineStyle(), kPDFLineStyleNone);
}

} // namespace
