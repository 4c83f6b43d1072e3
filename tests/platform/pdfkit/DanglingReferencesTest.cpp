// A file that refers to objects it lacks (truncated, or written by a careless program) keeps
// referring to nothing there after a save: the objects the save adds never take those numbers,
// and the check of the written file refuses a page whose annotations or fonts read otherwise.
#include "PdfAssembly.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationShape.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using pdftest::at;
using pdftest::qpdfObjectsOf;
using pdftest::resolved;

namespace {

// One page with a text box "Keep me" whose normal appearance is object 7 and a font whose
// descriptor is object 8: neither is in the file, whose table ends at 7.
QByteArray fileWithDanglingReferences()
{
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 6 0 R /Annots [5 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 8 0 R >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [300 600 420 640] /Contents (Keep me) /DA (/Helv 12 Tf 0 g) "
        "/AP << /N 7 0 R >> >>",
        "<< /Length 42 >>\nstream\nBT /F1 12 Tf 72 700 Td (Hello there) Tj ET\nendstream",
    });
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a reference to a missing object reads as: nothing (qpdf leaves such entries out).
bool isNothing(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined();
}

struct Case {
    const char* name;
    bool truncated;     // the file's table is cut off: MuPDF rebuilds it, and the file is written whole
    bool pagesReadAhead; // the worker that reads the pages after opening ran before the change
};

class DanglingReferences : public ::testing::TestWithParam<Case> {};

TEST_P(DanglingReferences, StayDanglingAfterASave)
{
    const Case& c = GetParam();
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("dangling.pdf"));
    QByteArray bytes = fileWithDanglingReferences();
    if (c.truncated)
        bytes.truncate(bytes.lastIndexOf("xref"));
    ASSERT_TRUE(writeFile(path, bytes));
    auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(document);
    if (c.pagesReadAhead) {
        ASSERT_TRUE(pdftest::readAhead(*document));
    }
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QByteArray written = document->dataRepresentation();
    ASSERT_FALSE(written.isEmpty()) << document->error().message.toStdString();
    const QString saved = dir->filePath(QStringLiteral("saved.pdf"));
    ASSERT_TRUE(writeFile(saved, written));
    PDFError error;
    EXPECT_TRUE(check(saved, &error)) << error.message.toStdString();

    // Read back by qpdf: the square is there, and the text box's appearance and the font's
    // descriptor still name no object.
    const QJsonObject objects = qpdfObjectsOf(saved);
    const QJsonValue page = at(objects, objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value")),
                               {QStringLiteral("/Root"), QStringLiteral("/Pages"), QStringLiteral("/Kids")})
                                .toArray()
                                .at(0);
    const QJsonArray annots = at(objects, page, {QStringLiteral("/Annots")}).toArray();
    ASSERT_EQ(annots.size(), 2);
    QStringList subtypes;
    QJsonValue textBox;
    for (const auto& annot : annots) {
        const QString subtype = resolved(objects, annot).toObject().value(QStringLiteral("/Subtype")).toString();
        subtypes << subtype;
        if (subtype == QStringLiteral("/FreeText"))
            textBox = annot;
    }
    EXPECT_EQ(subtypes, (QStringList{QStringLiteral("/FreeText"), QStringLiteral("/Square")}));
    EXPECT_TRUE(isNothing(at(objects, textBox, {QStringLiteral("/AP"), QStringLiteral("/N")})))
        << "the text box's appearance reads as another object";
    EXPECT_TRUE(isNothing(at(objects, page,
                             {QStringLiteral("/Resources"), QStringLiteral("/Font"), QStringLiteral("/F1"),
                              QStringLiteral("/FontDescriptor")})))
        << "the font's descriptor reads as another object";
}

INSTANTIATE_TEST_SUITE_P(PDFDocumentWrite, DanglingReferences,
                         ::testing::Values(Case{"appended, first change before the pages were read", false, false},
                                           Case{"appended, after the pages were read", false, true},
                                           Case{"truncated, written whole", true, true}),
                         [](const auto& info) {
                             const Case& c = info.param;
                             return std::string(c.truncated ? "Truncated" : "Appended")
                                    + (c.pagesReadAhead ? "AfterReadingAhead" : "AtTheFirstChange");
                         });

QByteArray replacedAfter(QByteArray bytes, qsizetype from, const QByteArray& what, const QByteArray& with)
{
    const qsizetype found = bytes.indexOf(what, from);
    if (found < 0 || what.size() != with.size())
        return {};
    return bytes.replace(found, what.size(), with);
}

// A page the save wrote again must show the annotations' appearances and the fonts it showed when
// first read: a reference that reads as another object is refused, whatever the object.
TEST(PDFDocumentFile, WrittenFileCheckComparesAppearancesAndFontsOfPagesWrittenAgain)
{
    auto dir = pdftest::tempDir();
    const QString path = dir->filePath(QStringLiteral("source.pdf"));
    const QByteArray original = fileWithDanglingReferences();
    ASSERT_TRUE(writeFile(path, original));
    auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(document);
    ASSERT_TRUE(pdftest::readAhead(*document));
    document->pageAtIndex(0)->addAnnotation(std::make_shared<PDFAnnotationSquare>(QRectF(60, 60, 100, 80)));
    const PDFDocument::WrittenFileCheck check = document->writtenFileCheck();
    const QByteArray written = document->dataRepresentation();
    ASSERT_TRUE(written.size() > original.size() && written.startsWith(original));
    const qsizetype update = original.size();
    // The page, written again in the update, with its font and its text box named otherwise
    // (object 6 is the page's content stream).
    const QByteArray fontRenamed = replacedAfter(written, update, "/F1 4 0 R", "/F1 6 0 R");
    const QByteArray textBoxRenamed = replacedAfter(written, update, "/Annots[5 0 R", "/Annots[6 0 R");
    struct Written {
        const char* name;
        QByteArray bytes;
        PDFErrorKind refusal;
    };
    const Written cases[] = {
        {"as written", written, PDFErrorKind::None},
        {"the font named another object", fontRenamed, PDFErrorKind::WrittenLooksDiffer},
        {"the text box named another object", textBoxRenamed, PDFErrorKind::WrittenLooksDiffer},
    };
    for (const Written& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name << ": not found in " << written.mid(update).toStdString();
        const QString file = dir->filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(file, c.bytes));
        PDFError error;
        EXPECT_EQ(check(file, &error), c.refusal == PDFErrorKind::None) << c.name;
        EXPECT_EQ(error.kind, c.refusal) << c.name << ": " << error.message.toStdString();
    }
}

} // namespace
