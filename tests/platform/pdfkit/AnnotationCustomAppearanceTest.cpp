// Annotations that bring their own look: the layer writes it as the appearance, MuPDF keeps it,
// and reading the file gives the bounds back.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"

#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include "TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

using namespace annottest;

namespace {

// A one-page PDF of the given size filled with one colour.
QByteArray filledPage(qreal width, qreal height, const char* rgb)
{
    // Sets the fill colour, then fills a rectangle from the origin over the whole page, so any
    // pixel of the page shows the colour.
    const QByteArray content =
        QByteArray(rgb) + " rg 0 0 " + QByteArray::number(width) + " " + QByteArray::number(height) + " re f\n";
    // The objects are numbered in list order from 1, which is what references such as 4 0 R for
    // the contents rely on.
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " " + QByteArray::number(height)
            + "] /Resources << >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    });
}

// A note whose look is a blue square reaching `margin` beyond its bounds on every side, or the
// bytes it is given.
class LookingNote : public PDFAnnotationText {
public:
    using PDFAnnotationText::PDFAnnotationText;
    qreal margin = 3;
    // An empty byte array still counts as given; without a value the blue page is made instead.
    std::optional<QByteArray> bytes;
    // Takes the place of the rectangle worked out from the bounds and the margin.
    std::optional<QRectF> rect;
    // Counts the calls; mutable because customAppearance() is const.
    mutable int asked = 0;

    std::optional<PDFAnnotationAppearance> customAppearance() const override
    {
        ++asked;
        // Bounds of (100, 200, 24, 24) with a margin of 3 give (97, 197, 30, 30). The page is made
        // in the same size, so the look is neither stretched nor shrunk over its rectangle.
        const QRectF r = rect ? *rect : bounds().adjusted(-margin, -margin, margin, margin);
        return PDFAnnotationAppearance{bytes ? *bytes : filledPage(r.width(), r.height(), "0 0 1"), r};
    }
};

// Takes a point in page space and maps it with the same box the image is rendered for. The page is
// rendered again on each call, so the colour reflects its state at that moment.
QColor pixelAt(const std::shared_ptr<PDFPage>& page, QPointF point)
{
    const QImage image = page->imageForBox(kPDFDisplayBoxMediaBox, 1.0);
    return image.pixelColor(page->transformForBox(kPDFDisplayBoxMediaBox).map(point).toPoint());
}

bool isBlue(const QColor& c)
{
    // Leaves some room for rendering differences, yet white fails on red and green and yellow
    // fails on blue.
    return c.blue() > 230 && c.red() < 30 && c.green() < 30;
}

// Anything but an array gives an empty result, and an element that is no number gives 0. Callers
// check the size before indexing.
std::vector<double> numbers(const QJsonValue& v)
{
    std::vector<double> out;
    for (const QJsonValue& e : v.toArray())
        out.push_back(e.toDouble());
    return out;
}

class AnnotationCustomAppearance : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = pdftest::tempDir();
        path = dir->filePath(QStringLiteral("look.pdf"));
    }
    // Writes to the same path each time, replacing the previous file. A failed write is recorded
    // without stopping the test, so callers check the returned document before using it.
    std::shared_ptr<PDFDocument> saveAndReopen(const std::shared_ptr<PDFDocument>& doc)
    {
        EXPECT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
        EXPECT_EQ(pdftest::qpdfProblems(path), QString());
        return PDFDocument::documentWithFile(path);
    }
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

} // namespace

TEST_F(AnnotationCustomAppearance, TheLookIsWrittenOverItsRectangleAndTheBoundsComeBack)
{
    auto doc = blankDocument();
    auto note = std::make_shared<LookingNote>(QRectF(100, 200, 24, 24));
    // Yellow, so that a generated icon in the note's colour cannot pass for the blue look.
    note->setColor(Qt::yellow);
    doc->pageAtIndex(0)->addAnnotation(note);
    // The note has been asked for its look by the time it is on the page, before drawing or
    // saving.
    EXPECT_GE(note->asked, 1);
    EXPECT_TRUE(isBlue(pixelAt(doc->pageAtIndex(0), {98, 198}))) << "the look reaches past the bounds";

    auto reread = saveAndReopen(doc);
    ASSERT_TRUE(reread);
    const auto page = reread->pageAtIndex(0);
    ASSERT_EQ(page->annotations().size(), 1u);
    // The file's rectangle is 30 points wide, as checked below; the bounds come back as 24 because
    // the margin of 3 is taken off each side on reading.
    zvtest::expectRect(page->annotations().front()->bounds(), QRectF(100, 200, 24, 24), 1e-3);
    // Loading the page lets MuPDF bring appearances up to date: the look must still be there.
    for (const QPointF p : {QPointF(98.5, 198.5), QPointF(112, 212), QPointF(125.5, 225.5)})
        EXPECT_TRUE(isBlue(pixelAt(page, p))) << p.x() << ", " << p.y();
    // The look starts at 97, 197, so this point lies two points outside it.
    EXPECT_FALSE(isBlue(pixelAt(page, {95, 195})));

    const QpdfObjects objects(path);
    const auto notes = objects.annotations(0, QStringLiteral("/Text"));
    ASSERT_EQ(notes.size(), 1u);
    const auto rect = numbers(notes[0].value("/Rect"));
    ASSERT_EQ(rect.size(), 4u);
    // 100 - 3 and 200 - 3 for the lower corner, 124 + 3 and 224 + 3 for the upper: /Rect covers
    // the look, not the bounds.
    EXPECT_NEAR(rect[0], 97, 1e-3);
    EXPECT_NEAR(rect[1], 197, 1e-3);
    EXPECT_NEAR(rect[2], 127, 1e-3);
    EXPECT_NEAR(rect[3], 227, 1e-3);
    // The dictionary keeps what the note is; only the look is ours.
    EXPECT_EQ(notes[0].value("/Name").toString(), QStringLiteral("/Note"));
    EXPECT_FALSE(numbers(notes[0].value("/C")).empty());
}

TEST_F(AnnotationCustomAppearance, TheLookFollowsEditsAndSurvivesSavingAgain)
{
    auto doc = blankDocument();
    auto note = std::make_shared<LookingNote>(QRectF(100, 200, 24, 24));
    doc->pageAtIndex(0)->addAnnotation(note);
    ASSERT_TRUE(doc->writeToFile(path));

    // Moved: the look goes along, in the file too.
    note->setBounds(QRectF(300, 400, 30, 20));
    // A change that leaves the geometry alone must not disturb the look or put it back at the old
    // place.
    note->setContents(QStringLiteral("changed text only"));
    auto other = std::make_shared<PDFAnnotationText>(QRectF(50, 50, 20, 20));
    doc->pageAtIndex(0)->addAnnotation(other);
    // The same document in memory is saved twice. A margin added again to an already widened
    // rectangle would show in the second round as shifted bounds.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto reread = saveAndReopen(doc);
        ASSERT_TRUE(reread);
        const auto page = reread->pageAtIndex(0);
        ASSERT_EQ(page->annotations().size(), 2u);
        zvtest::expectRect(page->annotations().front()->bounds(), QRectF(300, 400, 30, 20), 1e-3);
        EXPECT_EQ(page->annotations().front()->contents(), QStringLiteral("changed text only"));
        // Inside the margin of 3 around the new bounds at (300, 400), so it is blue just when the
        // look has moved too.
        EXPECT_TRUE(isBlue(pixelAt(page, {298, 398})));
        EXPECT_FALSE(isBlue(pixelAt(page, {112, 212}))) << "nothing left at the old place";
        // A note without a look of its own keeps the one MuPDF makes, over its bounds.
        zvtest::expectRect(page->annotations().back()->bounds(), QRectF(50, 50, 20, 20), 1e-3);
        EXPECT_TRUE(page->annotations().back()->hasAppearanceStream());
        EXPECT_FALSE(isBlue(pixelAt(page, {60, 60})));
    }
    const QpdfObjects objects(path);
    const auto notes = objects.annotations(0, QStringLiteral("/Text"));
    ASSERT_EQ(notes.size(), 2u);
    // The annotations come in page order, so the second is the plain note. Its rectangle runs from
    // 50 to 70 with no margin added.
    const auto plain = numbers(notes[1].value("/Rect"));
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_NEAR(plain[0], 50, 1e-3);
    EXPECT_NEAR(plain[2], 70, 1e-3);
}

TEST_F(AnnotationCustomAppearance, ALookThatCannotBeUsedLeavesTheGeneratedOne)
{
    // What a row leaves unset falls back to the blue page or to the widened bounds. The rectangle
    // that is not finite, for instance, still comes with a valid page of 10 by 10, so the
    // rectangle alone is at fault.
    const struct {
        const char* name;
        std::optional<QByteArray> bytes;
        std::optional<QRectF> rect;
    } cases[] = {
        {"no PDF", QByteArray("this is not a PDF"), std::nullopt},
        {"empty bytes", QByteArray(), std::nullopt},
        {"a page of no area", filledPage(0, 0, "0 0 1"), std::nullopt},
        {"a rectangle of no size", std::nullopt, QRectF(100, 200, 0, 0)},
        {"a rectangle that is not finite", std::nullopt, QRectF(qQNaN(), 200, 10, 10)},
        {"a document without pages",
         zvtest::assemblePDF({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = blankDocument();
        auto note = std::make_shared<LookingNote>(QRectF(100, 200, 24, 24));
        note->bytes = c.bytes;
        note->rect = c.rect;
        doc->pageAtIndex(0)->addAnnotation(note);
        auto reread = saveAndReopen(doc);
        ASSERT_TRUE(reread);
        const auto page = reread->pageAtIndex(0);
        ASSERT_EQ(page->annotations().size(), 1u);
        zvtest::expectRect(page->annotations().front()->bounds(), QRectF(100, 200, 24, 24), 1e-3);
        EXPECT_TRUE(page->annotations().front()->hasAppearanceStream());
        // The centre of the note: blue here would mean the unusable look had been drawn after all.
        EXPECT_FALSE(isBlue(pixelAt(page, {112, 212})));
    }
    // A note of no size with a look of no size.
    auto doc = blankDocument();
    auto note = std::make_shared<LookingNote>(QRectF(100, 200, 0, 0));
    // Without a margin the look's rectangle is empty as well. The test asks just that such a
    // document can be saved and opened again.
    note->margin = 0;
    doc->pageAtIndex(0)->addAnnotation(note);
    EXPECT_TRUE(saveAndReopen(doc));
}

// The inset that gives the bounds back is read warily: odd values leave /Rect as the bounds.
TEST_F(AnnotationCustomAppearance, OddInsetsInAFileLeaveTheRectangleAsTheBounds)
{
    // With [2 2 2 2] the rectangle (100, 200, 24, 24) shrinks to (102, 202, 20, 20). A negative
    // number, too few numbers, a name among them or a string instead of an array leave it as it
    // is, and so does 20 on each side, which would make the width 24 - 40 = -16.
    const struct {
        const char* inset;
        QRectF bounds;
    } cases[] = {
        {"[2 2 2 2]", QRectF(102, 202, 20, 20)},  {"[-2 2 2 2]", QRectF(100, 200, 24, 24)},
        {"[2 2 2]", QRectF(100, 200, 24, 24)},    {"[20 20 20 20]", QRectF(100, 200, 24, 24)},
        {"[/a 1 1 1]", QRectF(100, 200, 24, 24)}, {"(text)", QRectF(100, 200, 24, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inset);
        const QByteArray form = "q 0 0 1 rg 0 0 24 24 re f Q";
        // The file is assembled by hand since the layer itself would not write such insets. The
        // inset sits on the appearance form, not on the annotation.
        const QByteArray file = zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Text /Rect [100 200 124 224] /AP << /N 5 0 R >> >>",
            "<< /Type /XObject /Subtype /Form /BBox [0 0 24 24] /ZVInset " + QByteArray(c.inset) + " /Length "
                + QByteArray::number(form.size()) + " >>\nstream\n" + form + "\nendstream",
        });
        const auto doc = PDFDocument::documentWithData(file);
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->pageAtIndex(0)->annotations().size(), 1u);
        zvtest::expectRect(doc->pageAtIndex(0)->annotations().front()->bounds(), c.bounds, 1e-3);
    }
}

// The look's objects come from another document: in an encrypted file they are encrypted with
// the rest, and the file opens with its password showing the look.
TEST_F(AnnotationCustomAppearance, TheLookIsKeptInAnEncryptedFile)
{
    auto doc = pdftest::openFixture(QStringLiteral("encrypted.pdf"));
    // The document has to be unlocked before its page can be given a note.
    ASSERT_TRUE(doc && doc->unlockWithPassword(QStringLiteral("user")));
    auto note = std::make_shared<LookingNote>(QRectF(100, 200, 24, 24));
    doc->pageAtIndex(0)->addAnnotation(note);
    ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
    // The checker needs the password too, or it could not read the file's objects.
    EXPECT_EQ(pdftest::qpdfProblems(path, QStringLiteral("user")), QString());
    auto reread = PDFDocument::documentWithFile(path);
    // Saving must not have dropped the encryption, otherwise the look would be shown without
    // having been encrypted.
    ASSERT_TRUE(reread && reread->isEncrypted());
    ASSERT_TRUE(reread->unlockWithPassword(QStringLiteral("user")));
    const auto page = reread->pageAtIndex(0);
    ASSERT_EQ(page->annotations().size(), 1u);
    zvtest::expectRect(page->annotations().front()->bounds(), QRectF(100, 200, 24, 24), 1e-3);
    EXPECT_TRUE(isBlue(pixelAt(page, {98.5, 198.5})));
}
