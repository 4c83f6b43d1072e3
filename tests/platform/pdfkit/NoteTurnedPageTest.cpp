// Another program's note that keeps upright (the no-rotate flag) on a turned page: the model has
// it where readers show it, and writing it again leaves its /Rect where that program put it.
#include "AnnotationTestSupport.h"
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFAnnotationText.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QJsonArray>

#include <gtest/gtest.h>

TEST(NoteOnATurnedPage, AnotherProgramsUprightNoteKeepsItsRectThroughAnEdit)
{
    for (const int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotate);
        const QByteArray pdf = zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
            "<< /Type /Page /Parent 2 0 R /Rotate " + QByteArray::number(rotate) + " /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Text /Rect [200 300 224 324] /F 28 /Contents (Before) /Name /Note >>",
        });
        const auto dir = pdftest::tempDir();
        PDFError error;
        const auto document = PDFDocument::documentWithData(pdf, &error);
        ASSERT_TRUE(document) << error.message.toStdString();
        const auto page = document->pageAtIndex(0);
        ASSERT_EQ(page->annotations().size(), 1u);
        const auto note = page->annotations().front();
        // Shown upright with the rectangle's upper-left corner (as the unturned page has it) at
        // the place's upper-left corner as the page shows it.
        const QTransform shown = page->transformForBox(kPDFDisplayBoxMediaBox);
        const QRectF place = shown.mapRect(note->bounds());
        EXPECT_NEAR(place.left(), shown.map(QPointF(200, 324)).x(), 0.01);
        EXPECT_NEAR(place.top(), shown.map(QPointF(200, 324)).y(), 0.01);
        EXPECT_NEAR(place.width(), 24, 0.01);
        EXPECT_NEAR(place.height(), 24, 0.01);

        note->setContents(QStringLiteral("After"));
        const QString saved = dir->filePath("saved.pdf");
        ASSERT_TRUE(document->writeToFile(saved));
        const annottest::QpdfObjects file(saved);
        const auto notes = file.annotations(0, "/Text");
        ASSERT_EQ(notes.size(), 1u);
        const QJsonArray rect = file.resolve(notes[0].value("/Rect")).toArray();
        ASSERT_EQ(rect.size(), 4);
        EXPECT_NEAR(rect[0].toDouble(), 200, 0.01);
        EXPECT_NEAR(rect[1].toDouble(), 300, 0.01);
        EXPECT_NEAR(rect[2].toDouble(), 224, 0.01);
        EXPECT_NEAR(rect[3].toDouble(), 324, 0.01);
    }
}
