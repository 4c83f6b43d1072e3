// A damaged file saved through the saving service after a change on its first page, the other
// pages never shown: the save is refused, or the written file holds every page as it was, for
// MuPDF (each page's text with its characters' places, so a font's widths count), for qpdf (the
// page count) and for the program itself (each annotation's kind, place and look).
#include "DocumentTestSupport.h"

#include "app/SaveThroughService.h"
#include "PdfAssembly.h"

#include "pdfkit/core/PDFAnnotation.h"
#include "pdfkit/core/PDFAnnotationShape.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace documenttest;

namespace {

QByteArray contentStream(const QByteArray& ops)
{
    return "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
}

QByteArray textContent(const char* text)
{
    return contentStream(QByteArray("BT /F1 18 Tf 72 700 Td (") + text + ") Tj ET");
}

QByteArray withoutTable(QByteArray file)
{
    // MuPDF rebuilds the table by repair, and a repaired file is written whole.
    file.truncate(file.lastIndexOf("xref"));
    return file;
}

// Three pages drawn with one Helvetica, which the page tree also lists as a fourth kid beyond
// its /Count of 3: every reader shows three pages.
QByteArray extraKidNamingTheFont()
{
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                            "/Resources << /Font << /F1 3 0 R >> >> /Contents ";
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R 3 0 R] /Count 3 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        page + "5 0 R >>",
        textContent("first page"),
        page + "7 0 R >>",
        textContent("second page"),
        page + "9 0 R >>",
        textContent("third page"),
    });
}

// Pages 2 and 3 draw with a font whose widths and descriptor name objects past the end of the
// file (a file cut short); its table is broken too, so the file is written whole.
QByteArray fontsPastTheEnd()
{
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 ";
    return withoutTable(zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [5 0 R 7 0 R 9 0 R] /Count 3 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 32 /LastChar 126 /Widths 12 0 R "
        "/FontDescriptor 13 0 R >>",
        page + "3 0 R >> >> /Contents 6 0 R >>",
        textContent("first page"),
        page + "4 0 R >> >> /Contents 8 0 R >>",
        textContent("WWWW iiii second page"),
        page + "4 0 R >> >> /Contents 10 0 R >>",
        textContent("WWWW iiii third page"),
    }));
}

// Two pages drawn with one Helvetica (objects 1 to 7, page 2 is object 6), page 2 listing
// `secondAnnots`; `more` are objects 8 on.
QByteArray twoPages(const QByteArray& secondAnnots, const std::vector<QByteArray>& more)
{
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                            "/Resources << /Font << /F1 3 0 R >> >> /Contents ";
    std::vector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        page + "5 0 R >>",
        textContent("first page"),
        page + "7 0 R /Annots [" + secondAnnots + "] >>",
        textContent("second page"),
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return zvtest::assemblePDF(objects);
}

// Page 2 holds two text boxes: one whose /Parent, one whose appearance names an object past the
// end of the file. `whole`: the file's table is broken, so the file is written whole.
QByteArray annotationsPastTheEnd(bool whole)
{
    const QByteArray file =
        twoPages("8 0 R 9 0 R",
                 {
                     "<< /Type /Annot /Subtype /FreeText /Rect [100 500 300 540] /Contents (Parent past the end) "
                     "/DA (/Helv 12 Tf 0 0 1 rg) /Parent 12 0 R /AP << /N 10 0 R >> >>",
                     "<< /Type /Annot /Subtype /FreeText /Rect [100 400 300 440] /Contents (Look past the end) "
                     "/DA (/Helv 12 Tf 1 0 0 rg) /AP << /N 13 0 R >> >>",
                     "<< /Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /Helv 3 0 R >> >> "
                         + contentStream("BT /Helv 12 Tf 4 14 Td (Parent past) Tj ET").mid(3),
                 });
    return whole ? withoutTable(file) : file;
}

// Page 2 lists itself 100,000 times among its annotations, and the file's table is broken, so the
// file is written whole: what the check compares of each listed place is read once, not once for
// every place.
QByteArray pageListingItselfAsItsAnnotations()
{
    QByteArray annots;
    for (int i = 0; i < 100000; ++i)
        annots += "6 0 R ";
    return withoutTable(twoPages(annots, {}));
}

// Page 1 lists a text box with no appearance 2,000 times: MuPDF draws (and reads the text of) it
// at each place, and the program reads it once.
QByteArray textBoxListedThousandsOfTimes()
{
    QByteArray annots;
    for (int i = 0; i < 2000; ++i)
        annots += "6 0 R ";
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R /Annots ["
            + annots + "] >>",
        textContent("first page"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [100 500 300 540] /Contents (Listed again and again) "
        "/DA (/Helv 12 Tf 0 0 1 rg) >>",
    });
}

// Page 2 holds a note whose appearance names an object the file lacks, which MuPDF and the program
// draw as nothing (with no appearance at all they draw a note's icon); the file's table is broken,
// so the file is written whole.
QByteArray noteWhoseLookNamesNothing()
{
    return withoutTable(twoPages(
        "8 0 R",
        {"<< /Type /Annot /Subtype /Text /Rect [100 500 124 524] /Contents (A note) /C [1 1 0] /AP 99 0 R >>"}));
}

// Page 1's box starts at the lowest number a file's integers hold: a square put 40 points into it
// has no place the file's numbers can name.
QByteArray boxAtTheEndOfTheNumbers()
{
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 -2147483648 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        textContent("first page"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

struct DamagedCase {
    const char* name;
    QByteArray (*bytes)();
};

QByteArray annotationsPastTheEndWhole()
{
    return annotationsPastTheEnd(true);
}

QByteArray annotationsPastTheEndAppended()
{
    return annotationsPastTheEnd(false);
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each page's characters with their places as MuPDF reads them, page by page.
QStringList mupdfPages(const QString& path)
{
    const QString xml =
        run(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"),
                                       QStringLiteral("stext"), QStringLiteral("-o"), QStringLiteral("-"), path});
    QStringList pages = xml.split(QStringLiteral("<page "));
    if (!pages.isEmpty())
        pages.removeFirst(); // the document's line, which names the file
    return pages;
}

int qpdfPageCount(const QString& path)
{
    bool ok = false;
    const int n = run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}).trimmed().toInt(&ok);
    return ok ? n : -1;
}

// Each annotation of each page as the program reads the file afresh: kind, place and a digest of
// what it draws.
QStringList programAnnotations(const QString& path)
{
    QStringList lines;
    auto document = PDFDocument::documentWithFile(path);
    if (!document)
        return {QStringLiteral("does not open")};
    for (int i = 0; i < document->pageCount(); ++i) {
        auto page = document->pageAtIndex(i);
        if (!page)
            continue;
        for (const auto& annotation : page->annotations()) {
            QImage image(160, 200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.scale(0.25, 0.25);
            annotation->drawWithBox(kPDFDisplayBoxMediaBox, &painter);
            painter.end();
            const QRectF r = annotation->bounds();
            lines << QStringLiteral("page %1 %2 %3,%4 %5x%6 %7")
                         .arg(i + 1)
                         .arg(annotation->type())
                         .arg(qRound(r.x()))
                         .arg(qRound(r.y()))
                         .arg(qRound(r.width()))
                         .arg(qRound(r.height()))
                         .arg(qHashBits(image.constBits(), size_t(image.sizeInBytes())), 0, 16);
        }
    }
    return lines;
}

const QRectF kSquare(40, 40, 60, 30);

class DamagedFileSave : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFileSave, IsRefusedOrKeepsEveryPage)
{
    auto dir = makeTempDir();
    const QString path = dir->filePath(QStringLiteral("damaged.pdf"));
    const QByteArray original = GetParam().bytes();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
    }
    const QStringList mupdfBefore = mupdfPages(path);
    const int pagesBefore = qpdfPageCount(path);
    const QStringList annotationsBefore = programAnnotations(path);
    ASSERT_FALSE(mupdfBefore.isEmpty());

    FakeView view;
    ScriptedAlerts alerts;
    {
        auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
        ASSERT_TRUE(document);
        ASSERT_EQ(document->pageCount(), mupdfBefore.size());
        // Only the first page is shown and changed; the others are never read before the save.
        auto square = std::make_shared<PDFAnnotationSquare>(kSquare);
        square->setColor(QColor(255, 0, 0));
        document->pageAtIndex(0)->addAnnotation(square);
        if (!zvtest::saveThroughService(document)) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), original) << "a refused save changed the file";
            return;
        }
    }
    EXPECT_EQ(qpdfPageCount(path), pagesBefore);
    const QStringList mupdfAfter = mupdfPages(path);
    ASSERT_EQ(mupdfAfter.size(), mupdfBefore.size()) << "MuPDF reads another page count";
    for (int i = 0; i < mupdfBefore.size(); ++i)
        EXPECT_EQ(mupdfAfter[i].toStdString(), mupdfBefore[i].toStdString())
            << "page " << i + 1 << " reads otherwise in MuPDF";
    QStringList annotationsAfter = programAnnotations(path);
    annotationsAfter.removeIf([](const QString& line) {
        return line.startsWith(
            QStringLiteral("page 1 Square %1,%2 ").arg(qRound(kSquare.x())).arg(qRound(kSquare.y())));
    });
    EXPECT_EQ(annotationsAfter.join('\n').toStdString(), annotationsBefore.join('\n').toStdString())
        << "the program reads the annotations otherwise";
}

// A file whose catalog names another object as its page tree: the document shows its 30 pages as
// the damaged tree lets it, and MuPDF's repair, late in the session, leaves the objects a save
// writes with no page tree at all. That save is refused, the file left as it was.
TEST(PDFSavingServiceDamagedFile, PagesLostToALateRepairRefuseTheSave)
{
    auto dir = makeTempDir();
    const QString path = dir->filePath(QStringLiteral("late-repair.pdf"));
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(ZV_FIXTURES_DIR "/../fuzz/regressions/flip.730889538.qpdf-enc-XI-R6_V5_O=master.pdf"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = zvtest::fileBytes(path);
    ASSERT_EQ(qpdfPageCount(path), 30);

    FakeView view;
    ScriptedAlerts alerts;
    auto document = ZVDocument::documentWithURL(QUrl::fromLocalFile(path), &view);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 30);
    auto square = std::make_shared<PDFAnnotationSquare>(kSquare);
    square->setColor(QColor(255, 0, 0));
    document->pageAtIndex(0)->addAnnotation(square);
    if (zvtest::saveThroughService(document))
        EXPECT_EQ(qpdfPageCount(path), 30) << "a save reported done lost pages";
    else
        EXPECT_EQ(zvtest::fileBytes(path), original) << "a refused save changed the file";
}

INSTANTIATE_TEST_SUITE_P(PDFSavingService, DamagedFileSave,
                         ::testing::Values(DamagedCase{"ExtraKidNamingTheFont", extraKidNamingTheFont},
                                           DamagedCase{"FontsPastTheEnd", fontsPastTheEnd},
                                           DamagedCase{"AnnotationsPastTheEndWhole", annotationsPastTheEndWhole},
                                           DamagedCase{"AnnotationsPastTheEndAppended", annotationsPastTheEndAppended},
                                           DamagedCase{"PageListingItselfAsItsAnnotations",
                                                       pageListingItselfAsItsAnnotations},
                                           DamagedCase{"BoxAtTheEndOfTheNumbers", boxAtTheEndOfTheNumbers},
                                           DamagedCase{"TextBoxListedThousandsOfTimes", textBoxListedThousandsOfTimes},
                                           DamagedCase{"NoteWhoseLookNamesNothing", noteWhoseLookNamesNothing}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
