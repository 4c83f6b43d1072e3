// Annotations the layer does not draw keep their dictionaries and appearances through edits and
// saves; our own kinds from other programs keep their look until they are changed.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace annottest;

namespace {

// The names carry the leading slash because they are compared with /Subtype as the qpdf JSON
// spells it. Every subtype listed here is dropped from the comparison. /Square has to be in the
// list, or the square the test adds would make the first page's count one too high.
const QStringList kRedrawnKinds = {"/Highlight", "/Underline", "/StrikeOut", "/Ink", "/Line",
                                   "/Circle",    "/Square",    "/FreeText",  "/Text"};

// Canonical forms of the annotations the layer must leave alone, in page order.
std::vector<QJsonValue> keptAnnotations(const QpdfObjects& pdf, int pageIndex)
{
    std::vector<QJsonValue> out;
    for (const QJsonObject& a : pdf.annotations(pageIndex))
        if (!kRedrawnKinds.contains(a.value("/Subtype").toString()))
            out.push_back(pdf.canonical(a));
    // Page order is kept so that index k in the source file and index k in the saved file mean the
    // same annotation.
    return out;
}

// The parameter is the name of a corpus file, looked up with zvtest::corpusPath.
class AnnotationPreservation : public ::testing::TestWithParam<const char*> {};

// Strips appearances through the layer, adds one square, saves, then compares the two files
// through QpdfObjects instead of the layer, so the check rests on what the file holds and not on
// what the layer reports.
TEST_P(AnnotationPreservation, FormsStampsLinksAndAttachmentsSurviveSanitisingEditingAndSaving)
{
    const QString source = zvtest::corpusPath(QString::fromLatin1(GetParam()));
    const QpdfObjects before(source);
    ASSERT_TRUE(before.valid());
    auto doc = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(doc);
    int foreign = 0;
    for (int i = 0; i < doc->pageCount(); ++i) {
        auto page = doc->pageAtIndex(i);
        for (const auto& a : page->annotations()) {
            // Read before the removal, since the check below compares the state on both sides of
            // that call.
            const bool had = a->hasAppearanceStream();
            a->removeAllAppearanceStreams(); // what the viewer does to every annotation it shows
            if (!a->appearanceFollowsProperties()) {
                ++foreign;
                EXPECT_EQ(a->hasAppearanceStream(), had) << a->type().toStdString();
            }
        }
    }
    // Guards against an empty pass: with no such annotation on any page, the loop above would have
    // checked nothing.
    EXPECT_GT(foreign, 0);
    auto first = doc->pageAtIndex(0);
    auto square = std::make_shared<PDFAnnotationSquare>(QRectF(20, 20, 40, 40));
    square->setColor(Qt::red);
    first->addAnnotation(square);

    auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("saved.pdf"));
    ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();
    EXPECT_EQ(pdftest::qpdfProblems(path), QString());
    const QpdfObjects after(path);
    ASSERT_TRUE(after.valid());
    for (int i = 0; i < doc->pageCount(); ++i) {
        const auto want = keptAnnotations(before, i);
        const auto got = keptAnnotations(after, i);
        // Has to stop the test on a mismatch, because the loop below indexes got by the size of
        // want.
        ASSERT_EQ(got.size(), want.size()) << "page " << i;
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(got[k], want[k]) << "page " << i << " annotation " << k << "\nbefore: "
                                       << QJsonDocument(want[k].toObject()).toJson().left(2000).toStdString()
                                       << "\nafter: "
                                       << QJsonDocument(got[k].toObject()).toJson().left(2000).toStdString();
    }
    // Counted against the source, which may already have squares of its own on the first page.
    EXPECT_EQ(after.annotations(0, QStringLiteral("/Square")).size(),
              before.annotations(0, QStringLiteral("/Square")).size() + 1);
}

// Test names may hold only letters, digits and underscores, so the file names, with their hyphens
// and dots, go through testNameForFile.
INSTANTIATE_TEST_SUITE_P(Corpus, AnnotationPreservation,
                         ::testing::Values("qpdf-form-fields-and-annotations.pdf", "pdfjs-stamps.pdf",
                                           "pdfjs-annotation-button-widget.pdf", "pdfjs-annotation-text-widget.pdf",
                                           "pdfjs-annotation-link-text-popup.pdf", "pdfjs-annotation-stamp.pdf"),
                         [](const auto& info) { return zvtest::testNameForFile(info.param); });

// An annotation of a kind we draw, from another program, keeps its appearance until it changes.
TEST(AnnotationPreservationOwnKinds, UntouchedAnnotationsKeepTheirAppearanceAndChangedOnesAreRedrawn)
{
    const QString source = zvtest::corpusPath(QStringLiteral("pdfjs-annotation-square-circle.pdf"));
    const QpdfObjects before(source);
    auto doc = PDFDocument::documentWithFile(source);
    ASSERT_TRUE(doc);
    auto page = doc->pageAtIndex(0);
    std::shared_ptr<PDFAnnotation> square, circle;
    for (const auto& a : page->annotations()) {
        if (a->type() == PDFAnnotationSubtypeSquare)
            square = a;
        if (a->type() == PDFAnnotationSubtypeCircle)
            circle = a;
    }
    ASSERT_TRUE(square && circle);
    ASSERT_TRUE(square->border());
    // The file's border: solid, 6 wide, with a dash pattern kept for when it is dashed.
    EXPECT_EQ(square->border()->style(), kPDFBorderStyleSolid);
    EXPECT_EQ(square->border()->lineWidth(), 6);
    EXPECT_EQ(square->border()->dashPattern(), (QList<qreal>{2, 2}));
    circle->setContents(QStringLiteral("new words")); // text only: the look stays
    square->setColor(QColor(0, 0, 255));              // drawn again in blue, dashed
    // Only the style changes. The widths of dash and gap come from the pattern {2, 2} read from
    // the file, which is why the new appearance must start with "[2 2] 0 d".
    square->border()->setStyle(kPDFBorderStyleDashed);

    auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("saved.pdf"));
    ASSERT_TRUE(doc->writeToFile(path));
    const QpdfObjects after(path);
    // Gives the bytes of the normal appearance (/N under /AP) of the first annotation of a
    // subtype. The loop above keeps the last one it meets, so the page needs exactly one square
    // and one circle for both to mean the same annotation.
    auto ap = [](const QpdfObjects& pdf, const char* subtype) {
        const auto list = pdf.annotations(0, QLatin1String(subtype));
        return list.empty() ? QByteArray()
                            : pdf.streamData(pdf.resolve(list.front().value("/AP")).toObject().value("/N"));
    };
    EXPECT_EQ(ap(after, "/Circle"), ap(before, "/Circle"));
    // The "u:" prefix is how qpdf's JSON marks a Unicode text string; it is not part of the text.
    EXPECT_EQ(after.annotations(0, "/Circle").front().value("/Contents").toString(), QStringLiteral("u:new words"));
    const QByteArray squareAp = ap(after, "/Square");
    EXPECT_NE(squareAp, ap(before, "/Square"));
    // RG sets the stroke colour with components from 0 to 1, so QColor(0, 0, 255) is written as "0
    // 0 1 RG".
    EXPECT_TRUE(squareAp.contains("0 0 1 RG")) << squareAp.toStdString();
    EXPECT_TRUE(squareAp.startsWith("[2 2] 0 d")) << squareAp.toStdString();
}

} // namespace
