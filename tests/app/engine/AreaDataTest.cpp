#include "engine/ZVAreaData.h"

#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"

using namespace YExtensions;

namespace {

TEST(AreaData, PartOfAPageAsPDF)
{
    const QString path = zvtest::fixturePath("text.pdf");
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    auto doc = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(doc);
    const int pages = doc->pageCount();
    auto page = doc->pageAtIndex(0);
    const QRectF box = page->boundsForBox(kPDFDisplayBoxCropBox);
    const QRectF area(box.x() + 10, box.y() + 20, 200, 100);

    const QByteArray pdf = PDFDataForRect(*page, area);
    ASSERT_FALSE(pdf.isEmpty());
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/area-XXXXXX");
    const QString out = dir.filePath("area.pdf");
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    QString info;
    EXPECT_EQ(zvtest::runTool("qpdf", {"--check", out}, &info), 0) << info.toStdString();
    auto area_doc = PDFDocument::documentWithData(pdf);
    ASSERT_TRUE(area_doc);
    EXPECT_EQ(area_doc->pageCount(), 1);
    EXPECT_EQ(area_doc->pageAtIndex(0)->boundsForBox(kPDFDisplayBoxCropBox), area);
    EXPECT_EQ(doc->pageCount(), pages);
    EXPECT_EQ(page->boundsForBox(kPDFDisplayBoxCropBox), box) << "the original page keeps its box";
    ASSERT_TRUE(original.seek(0));
    EXPECT_EQ(original.readAll(), before);

    for (const QRectF& bad : {QRectF(), QRectF(-500, -500, 10, 10), QRectF(qQNaN(), 0, 10, 10)}) {
        EXPECT_TRUE(PDFDataForRect(*page, bad).isEmpty());
    }
}

} // namespace
