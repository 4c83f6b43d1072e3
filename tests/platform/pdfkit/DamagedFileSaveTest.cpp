// A damaged file whose every page reads soundly is saved with what the user added, and the
// written file keeps what it held: what MuPDF's repair or a damaged entry leaves is written as any
// reader reads it, and the save is not refused for a difference no reader sees.
#include "MutoolText.h"
#include "PdfAssembly.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// What mutool reads at `path` in the file (keys from the trailer, and places in arrays counted
// from 1, as `mutool show` takes it), on one line; empty where it fails.
QString mutoolShow(const QString& file, const QString& path)
{
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"), {QStringLiteral("show"), file, path});
    if (!mutool.waitForFinished(60000) || mutool.exitCode() != 0)
        return {};
    return QString::fromUtf8(mutool.readAllStandardOutput()).simplified();
}

QString pageText(const QString& file, int pageNumber)
{
    QString text;
    for (const zvtest::MutoolLine& line : zvtest::mutoolLines(file, pageNumber))
        text += line.text + u'\n';
    return text;
}

// How a fixture is damaged.
struct Damage {
    QByteArray secondPageParent = "2 0 R"; // what page 2 names as its /Parent
    QByteArray stampName = "/Approved";    // the stamp's /Name on page 2
    QByteArray extraFont;                  // another entry of page 2's /Font, e.g. "/F2 null"
    // The font the stamp's appearance writes "OK" with.
    QByteArray stampFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    bool tableCut = false;                 // the cross-reference table cut off: MuPDF repairs the file
};

// Two pages of text; page 2 also holds a stamp with an appearance of its own, which writes with a
// font of its own.
QByteArray damagedFile(const Damage& damage)
{
    const QByteArray text1 = "BT /F1 18 Tf 72 700 Td (first page) Tj ET";
    const QByteArray text2 = "BT /F1 18 Tf 72 700 Td (second page) Tj ET";
    const QByteArray look = "1 0 0 RG 2 w 2 2 96 26 re S BT /S1 12 Tf 8 10 Td (OK) Tj ET";
    auto stream = [](const QByteArray& extra, const QByteArray& ops) {
        return "<< /Length " + QByteArray::number(ops.size()) + extra + " >>\nstream\n" + ops + "\nendstream";
    };
    QByteArray file = zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 6 0 R >>",
        "<< /Type /Page /Parent " + damage.secondPageParent
            + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R " + damage.extraFont
            + " >> >> /Contents 7 0 R /Annots [8 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", text1),
        stream("", text2),
        "<< /Type /Annot /Subtype /Stamp /Rect [300 600 400 630] /Name " + damage.stampName
            + " /AP << /N 9 0 R >> >>",
        stream(" /Type /XObject /Subtype /Form /BBox [0 0 100 30] /Resources << /Font << /S1 10 0 R >> >>", look),
        damage.stampFont,
    });
    if (damage.tableCut)
        file.truncate(file.lastIndexOf("xref"));
    return file;
}

struct Case {
    const char* name;
    Damage damage;
    // Where mutool reads, in the saved file, what the save had to keep, and what it reads there.
    const char* keptAt;
    const char* kept;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedFileSave : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedFileSave, KeepsTheSquareAndWhatTheFileHeld)
{
    const Case& c = GetParam();
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("damaged.pdf"));
    ASSERT_TRUE(zvtest::writeFile(path, damagedFile(c.damage)));
    auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 2);
    auto page = document->pageAtIndex(1);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->annotations().size(), 1u);
    page->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));

    const pdftest::CheckedFile saved = pdftest::saveAsTheProgramDoes(*document, *dir, QStringLiteral("saved.pdf"));
    ASSERT_TRUE(saved.passed) << saved.error.message.toStdString();

    // Read back by qpdf and MuPDF: a sound file, its pages reading as before, page 2 holding the
    // stamp and the square, and what the damage concerned kept as every reader reads it.
    const QString written = dir->filePath(QStringLiteral("saved.pdf"));
    EXPECT_EQ(pdftest::qpdfProblems(written), QString());
    for (int number = 1; number <= 2; ++number)
        EXPECT_EQ(pageText(written, number), pageText(path, number)) << "page " << number;
    EXPECT_EQ(mutoolShow(written, QStringLiteral("trailer/Root/Pages/Kids/2/Annots")).count(QStringLiteral(" R")), 2);
    EXPECT_EQ(mutoolShow(written, QStringLiteral("trailer/Root/Pages/Kids/2/Annots/2/Subtype")),
              QStringLiteral("/Square"));
    EXPECT_EQ(mutoolShow(written, QString::fromLatin1(c.keptAt)), QString::fromLatin1(c.kept));
}

INSTANTIATE_TEST_SUITE_P(
    PDFDocumentWrite, DamagedFileSave,
    ::testing::Values(
        // qpdf, which packs a repaired file, writes a name holding "#" unescaped: the stamp would
        // read as another name.
        Case{"StampNamedWithHash", {.stampName = "/#23Accepted", .tableCut = true},
             "trailer/Root/Pages/Kids/2/Annots/1/Name", "/#23Accepted"},
        // A page whose /Parent names nothing is still the tree's page 2: what is added to it
        // goes into the file.
        Case{"PageWithNullParent", {.secondPageParent = "null"}, "trailer/Root/Pages/Kids/2/Type", "/Page"},
        Case{"PageWithParentPastTheTable", {.secondPageParent = "99 0 R"}, "trailer/Root/Pages/Kids/2/Type",
             "/Page"},
        // A font resource named as nothing is none for MuPDF, whether written so or left out.
        Case{"FontNamedNull", {.extraFont = "/F2 null", .tableCut = true},
             "trailer/Root/Pages/Kids/2/Resources/Font/F1/BaseFont", "/Helvetica"},
        Case{"FontPastTheTable", {.extraFont = "/F2 99 0 R", .tableCut = true},
             "trailer/Root/Pages/Kids/2/Resources/Font/F1/BaseFont", "/Helvetica"},
        // A composite font naming no descendant fails to load, written so or left without: the
        // stamp draws the same.
        Case{"StampFontNamingNoDescendant",
             {.stampFont = "<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding /Identity-H "
                           "/DescendantFonts 99 0 R >>",
              .tableCut = true},
             "trailer/Root/Pages/Kids/2/Annots/1/AP/N/Resources/Font/S1/BaseFont", "/Song"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where what is left out changes how MuPDF reads a font, the save is refused still: widths naming
// nothing read as widths of 0, and left out as the font's own.
TEST(PDFDocumentWrite, DamagedFileSaveRefusesAStampFontWhoseWidthsWouldChange)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("damaged.pdf"));
    Damage damage;
    damage.stampFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 "
                       "/Widths 99 0 R >>";
    damage.tableCut = true;
    ASSERT_TRUE(zvtest::writeFile(path, damagedFile(damage)));
    auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(document);
    document->pageAtIndex(1)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));
    const pdftest::CheckedFile saved = pdftest::saveAsTheProgramDoes(*document, *dir, QStringLiteral("saved.pdf"));
    EXPECT_FALSE(saved.passed);
    EXPECT_EQ(saved.error.kind, PDFErrorKind::WrittenLooksDiffer) << saved.error.message.toStdString();
}

} // namespace
