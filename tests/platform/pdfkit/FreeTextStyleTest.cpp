// A text box keeps the style other programs gave its words, wherever they put it (/DA, the default
// style /DS or the rich text /RC), and the file says the style the box has, weight and slant
// included.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationFreeText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace annottest;

namespace {

// A one-page file holding one free text whose dictionary ends in `keys`.
std::shared_ptr<PDFDocument> boxWith(const QByteArray& keys)
{
    // The references count on the objects being numbered from 1 in list order: catalog 1, page
    // tree 2, page 3, annotation 4. An object put in between shifts them.
    const QByteArray pdf = zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [100 600 300 650] /Contents (Words) " + keys + " >>",
    });
    return PDFDocument::documentWithData(pdf);
}

// Gives the first annotation of page 0, or null when there is no document, page or annotation, or
// when the first one is not a free text. It does not check that the box is alone.
std::shared_ptr<PDFAnnotationFreeText> onlyBox(const std::shared_ptr<PDFDocument>& doc)
{
    if (!doc || !doc->pageAtIndex(0) || doc->pageAtIndex(0)->annotations().empty())
        return nullptr;
    return std::dynamic_pointer_cast<PDFAnnotationFreeText>(doc->pageAtIndex(0)->annotations().front());
}

// The opening body tag is left unclosed with a trailing space, so a test can add a style attribute
// to the body itself, or close the tag with > and style a span instead. The text goes into a PDF
// string in parentheses, so parentheses in it have to balance.
const QByteArray kRich = "<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
                         "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xfa:spec=\"2.0.2\" ";

// Where the places disagree, /RC is expected to win over /DS and /DS over /DA: size 14 beats the
// /DA's 20 in the second case, and 20 beats the /DS's 12 in the first rich text case. A case that
// names no alignment expects left.
TEST(FreeTextStyle, TheStyleIsReadWhereverTheFileKeepsIt)
{
    const struct {
        const char* name;
        QByteArray keys;
        QString family;
        qreal size;
        bool bold, italic;
        QColor color;
        NSTextAlignment alignment;
    } cases[] = {
        {"/DA alone", "/DA (/Helv 9 Tf 0 0 1 rg) /Q 1", "Helvetica", 9, false, false, QColor(0, 0, 255),
         NSTextAlignmentCenter},
        {"colour only in /DS, family before size",
         "/DA (/FXF0 20 Tf) /DS (font: 'Arial' ,sans-serif 14.00pt;color:#0000D3)", "Arial", 14, false, false,
         QColor(0, 0, 0xD3), NSTextAlignmentLeft},
        {"weight, slant and alignment in /DS",
         "/DA (0 g /Helv 12 Tf) /DS (font: bold italic 11pt \"Times New Roman\"; text-align:right; color:#FF0000)",
         "Times New Roman", 11, true, true, QColor(255, 0, 0), NSTextAlignmentRight},
        {"separate font properties in /DS",
         "/DA (/Helv 12 Tf 0 g) /DS (font-family: Courier; font-size: 10pt; font-weight: 700; font-style: oblique)",
         "Courier", 10, true, true, QColor(0, 0, 0), NSTextAlignmentLeft},
        {"rich text over /DS",
         "/DA (/Helv 12 Tf 0 g) /DS (font: Helvetica,sans-serif 12.0pt; color:#000000) /RC (" + kRich
             + "><p dir=\"ltr\"><span style=\"font-size:20pt;font-weight:bold;color:#953F3C;"
               "font-family:Helvetica\">Words</span></p></body>)",
         "Helvetica", 20, true, false, QColor(0x95, 0x3F, 0x3C), NSTextAlignmentLeft},
        {"rich text styled on its body",
         "/DA (/Helv 12 Tf 0 g) /RC (" + kRich
             + "style=\"font-size:8.0pt;text-align:center;color:#0000FF;font-weight:normal;font-style:italic;"
               "font-family:Helvetica,sans-serif\"><p dir=\"ltr\"><span>Words</span></p></body>)",
         "Helvetica", 8, false, true, QColor(0, 0, 255), NSTextAlignmentCenter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = onlyBox(boxWith(c.keys));
        // A null box ends the whole test, later cases included, since the checks below dereference
        // it.
        ASSERT_TRUE(box);
        EXPECT_EQ(box->font().family(), c.family);
        EXPECT_NEAR(box->font().pointSizeF(), c.size, 1e-3);
        EXPECT_EQ(box->font().bold(), c.bold);
        EXPECT_EQ(box->font().italic(), c.italic);
        // rgb() compares eight bits a channel and leaves alpha out, so tiny rounding in the stored
        // components does not count.
        EXPECT_EQ(box->fontColor().rgb(), c.color.rgb()) << box->fontColor().name().toStdString();
        EXPECT_EQ(box->alignment(), c.alignment);
    }
}

// Checks the saved box twice: the raw /DS as qpdf reads it, and the font the library reads back.
// The first check catches a style missing from /DS even if the reader could get it from elsewhere.
TEST(FreeTextStyle, WeightAndSlantReachTheDefaultStyleAndComeBack)
{
    const auto dir = pdftest::tempDir();
    const struct {
        const char* name;
        bool bold, italic;
    } cases[] = {
        {"regular", false, false}, {"bold", true, false}, {"italic", false, true}, {"bold italic", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = blankDocument();
        auto box = std::make_shared<PDFAnnotationFreeText>(QRectF(100, 600, 200, 50));
        QFont font(QStringLiteral("Helvetica"));
        font.setPointSizeF(12);
        font.setBold(c.bold);
        font.setItalic(c.italic);
        box->setFont(font);
        box->setContents(QStringLiteral("Styled"));
        doc->pageAtIndex(0)->addAnnotation(box);
        const QString path = dir->filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        // This has to come before QpdfObjects, which reads the same path.
        auto reopened = saveAndReopen(doc, path);

        const QpdfObjects pdf(path);
        const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
        ASSERT_EQ(boxes.size(), 1u);
        const QString ds = boxes[0].value(QStringLiteral("/DS")).toString();
        // The normal values have to be written out too: a /DS that leaves out font-weight for a
        // regular box fails. The match includes the space after the colon.
        EXPECT_TRUE(ds.contains(c.bold ? QStringLiteral("font-weight: bold") : QStringLiteral("font-weight: normal")))
            << ds.toStdString();
        EXPECT_TRUE(ds.contains(c.italic ? QStringLiteral("font-style: italic") : QStringLiteral("font-style: normal")))
            << ds.toStdString();

        const auto back = onlyBox(reopened);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->font().bold(), c.bold);
        EXPECT_EQ(back->font().italic(), c.italic);
    }
}

// Changing the words has to rebuild /RC as well as /Contents, or a reader that prefers the rich
// text would go on showing the old words.
TEST(FreeTextStyle, AnEditedRichTextSaysTheNewWordsInTheBoxStyle)
{
    const auto dir = pdftest::tempDir();
    auto doc = boxWith("/DA (/Helv 8 Tf 0 0 1 rg) /RC (" + kRich
                       + "style=\"font-size:8.0pt;color:#0000FF\"><p dir=\"ltr\"><span>Words</span></p></body>)");
    const auto box = onlyBox(doc);
    ASSERT_TRUE(box);
    box->setContents(QStringLiteral("Words & more\nSecond <line>"));
    const QString path = dir->filePath(QStringLiteral("edited.pdf"));
    ASSERT_TRUE(doc->writeToFile(path)) << doc->error().message.toStdString();

    const QpdfObjects pdf(path);
    const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
    ASSERT_EQ(boxes.size(), 1u);
    QString rc = boxes[0].value(QStringLiteral("/RC")).toString();
    // qpdf's JSON marks a text string with a leading u:, which is not part of the rich text.
    if (rc.startsWith(QLatin1String("u:")))
        rc.remove(0, 2);
    EXPECT_TRUE(rc.contains(QStringLiteral("Words &amp; more"))) << rc.toStdString();
    EXPECT_TRUE(rc.contains(QStringLiteral("Second &lt;line&gt;"))) << rc.toStdString();
    // The source said #0000FF and 8.0pt, so markup merely copied over would fail here and on the
    // size below.
    EXPECT_TRUE(rc.contains(QStringLiteral("color:#0000ff"))) << rc.toStdString();
    EXPECT_TRUE(rc.contains(QStringLiteral("font-size:8pt"))) << rc.toStdString();
    // The angle brackets matter, since the new text also begins with Words.
    EXPECT_FALSE(rc.contains(QStringLiteral(">Words<"))) << "the old words are gone";

    const auto back = onlyBox(PDFDocument::documentWithFile(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->contents(), QStringLiteral("Words & more\nSecond <line>"));
    EXPECT_EQ(back->fontColor().rgb(), QColor(0, 0, 255).rgb());
}

} // namespace
