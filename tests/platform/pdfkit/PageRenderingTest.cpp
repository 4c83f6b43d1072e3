// Page images: opaque pages come out without an alpha channel and match what MuPDF's own
// renderer draws, transparency groups and blend modes included.
#include "PdfTestSupport.h"
#include "TestSupport.h"

#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

QByteArray streamObject(const QByteArray& dictionary, const QByteArray& data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page whose look depends on transparency: constant alpha with Multiply over the page, and an
// isolated knockout group of its own half-transparent shapes.
QByteArray transparentPage()
{
    const QByteArray contents = "0 0 1 rg 20 20 100 100 re f\n"
                                "q /Multiply gs 1 0 0 rg 60 60 100 100 re f Q\n"
                                "/Group Do\n";
    const QByteArray group = "/Half gs 0 1 0 rg 100 10 80 80 re f 0 0.5 0 rg 130 40 60 120 re f";
    return zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
        " /Group << /S /Transparency /CS /DeviceRGB >>"
        " /Resources << /XObject << /Group 5 0 R >> /ExtGState << /Multiply << /ca 0.5 /BM /Multiply >> >> >> >>",
        streamObject("", contents),
        streamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200]"
                     " /Group << /S /Transparency /I true /K true >>"
                     " /Resources << /ExtGState << /Half << /ca 0.6 >> >> >>",
                     group),
    });
}

int largestChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Pixels that differ by more than a step or two (anti-aliased edges may differ by that).
int differingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += largestChannelDifference(a.pixel(x, y), b.pixel(x, y)) > 3;
    return differing;
}

// Writes `pdf` into `dir` and answers what MuPDF's own renderer draws of its first page at
// `dpi` (null when it cannot), with the file's path in `path`.
QImage writeAndDrawWithMutool(const QTemporaryDir& dir, const QByteArray& pdf, int dpi, QString* path)
{
    *path = dir.filePath("page.pdf");
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    const QString reference = dir.filePath("reference.png");
    if (zvtest::runTool("mutool", {"draw", "-q", "-r", QString::number(dpi), "-o", reference, *path, "1"}) != 0)
        return {};
    return QImage(reference).convertToFormat(QImage::Format_RGB32);
}

TEST(PDFPageRendering, OpaquePagesMatchMuPDFsRendererWithoutAnAlphaChannel)
{
    const auto dir = pdftest::tempDir();
    QString path;
    const QImage expected = writeAndDrawWithMutool(*dir, transparentPage(), 144, &path);
    ASSERT_FALSE(expected.isNull());

    const auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(document);
    const auto list = document->pageAtIndex(0)->displayList();
    ASSERT_TRUE(list);
    PDFRenderRequest request;
    request.scale = 2.0;
    const QImage image = list->render(request);
    // RGB32 is what the raster engine paints as a copy; its fourth byte must be opaque, or Qt's
    // reading of it as 0xffRRGGBB would be wrong.
    EXPECT_EQ(image.format(), QImage::Format_RGB32) << "an opaque page is drawn without alpha";
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(row[x]), 255) << "at " << x << "," << y;
    }
    ASSERT_EQ(image.size(), expected.size());

    EXPECT_EQ(differingPixels(image, expected), 0);
    // Spot checks that the transparency itself was drawn: half of red multiplied over blue
    // darkens it; in the knockout group the dark green replaces the green under it instead of
    // compounding with it, so it looks the same over the green as beside it.
    struct Spot {
        QPoint point; // page space, y up
        QColor colour;
    };
    for (const Spot& spot : std::vector<Spot>{{{40, 40}, QColor(0, 0, 255)},
                                              {{100, 100}, QColor(0, 0, 128)},
                                              {{150, 150}, QColor(102, 128, 51)},
                                              {{150, 70}, QColor(102, 128, 51)},
                                              {{5, 5}, QColor(Qt::white)}}) {
        const QRgb pixel = image.pixel(spot.point.x() * 2, (200 - spot.point.y()) * 2);
        EXPECT_LE(largestChannelDifference(pixel, spot.colour.rgb()), 3)
            << spot.point.x() << "," << spot.point.y() << ": " << QColor(pixel).name().toStdString();
    }

    // A see-through background keeps the alpha channel: paper outside the shapes stays clear.
    request.background = PDFRGBA{0, 0, 0, 0};
    const QImage clear = list->render(request);
    EXPECT_TRUE(clear.hasAlphaChannel());
    EXPECT_EQ(qAlpha(clear.pixel(5 * 2, 195 * 2)), 0);
    EXPECT_EQ(qAlpha(clear.pixel(40 * 2, 160 * 2)), 255);
}

// Drawn into plain memory (as a program without QtGui draws), a request gives exactly the pixels
// of its image, over paper and over a see-through or tinted background, whole or in a tile; and
// the memory of a whole page given back is drawn into again.
TEST(PDFPageRendering, PlainPixelsAreTheImagesPixels)
{
    const auto document = PDFDocument::documentWithData(transparentPage());
    ASSERT_TRUE(document);
    const auto list = document->pageAtIndex(0)->displayList();
    ASSERT_TRUE(list);
    const struct {
        PDFRGBA background;
        QRect tile;
    } cases[] = {{PDFRGBA{}, QRect()},
                 {PDFRGBA{0, 0, 0, 0}, QRect()},
                 {PDFRGBA{255, 128, 0, 128}, QRect()},
                 {PDFRGBA{}, QRect(100, 50, 120, 90)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background.alpha);
        PDFRenderRequest request;
        request.scale = 2.0;
        request.background = c.background;
        request.tile = c.tile;
        const QImage image = list->render(request);
        const PDFPixelBuffer pixels = list->renderPixels(request);
        ASSERT_FALSE(image.isNull());
        ASSERT_FALSE(pixels.isNull());
        ASSERT_EQ(QSize(pixels.width, pixels.height), image.size());
        EXPECT_EQ(list->renderedArea(request).size(), image.size());
        int differing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differing += pixels.pixels()[size_t(y) * size_t(pixels.width) + size_t(x)]
                             != reinterpret_cast<const quint32*>(image.constScanLine(y))[x];
        EXPECT_EQ(differing, 0);
    }

    // Memory still held is never drawn into, whatever memory the allocator hands out (whether the
    // memory given back is used again is a matter of speed, which the benchmarks measure).
    PDFRenderRequest whole;
    whole.scale = 150.0 / 72.0;
    PDFPixelBuffer first = list->renderPixels(whole);
    ASSERT_FALSE(first.isNull());
    const std::vector<quint32> drawn(first.pixels().begin(), first.pixels().end());
    first = {};
    const PDFPixelBuffer second = list->renderPixels(whole);
    const PDFPixelBuffer third = list->renderPixels(whole);
    ASSERT_FALSE(second.isNull());
    ASSERT_FALSE(third.isNull());
    EXPECT_NE(third.memory.get(), second.memory.get()) << "memory still held is never drawn into";
    for (const PDFPixelBuffer* again : {&second, &third})
        EXPECT_TRUE(std::ranges::equal(drawn, again->pixels()));
}

// A page's contents are recorded without loading its links and annotations, so whether MuPDF
// draws the page inside a transparency group of its own is decided apart from its loader; it
// shows with Difference, which over white paper turns red cyan, while inside the page's own group
// red stays red. Each page also links to the next, as manuals do.
TEST(PDFPageRendering, PagesThatBlendGetTheirGroupAsMuPDFsLoaderGivesIt)
{
    const QByteArray difference = "/ExtGState << /D << /BM /Difference >> >>";
    struct Case {
        const char* name;
        QByteArray pageResources; // the page draws "/Form Do" when it has one
        QByteArray formResources; // the form draws itself again when it is among them
    };
    const std::vector<Case> cases{
        {"blend mode on the page", difference, ""},
        {"blend mode inside a form", "/XObject << /Form 5 0 R >>", difference},
        {"no blending, form drawing itself", "/XObject << /Form 5 0 R >>", "/XObject << /Again 5 0 R >>"},
        {"Normal is no blending", "/ExtGState << /D << /BM /Normal >> >>", ""},
    };
    const QByteArray link = "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /Dest [4 0 R /Fit] >>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray draw = "q /D gs 1 0 0 rg 20 20 60 60 re f Q";
        const QByteArray pdf = zvtest::assemblePDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R /Annots [7 0 R]"
            " /Resources << "
                + c.pageResources + " >> >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
            streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << " + c.formResources + " >>",
                         c.formResources.contains("Again") ? "1 0 0 rg 20 20 60 60 re f /Again Do" : draw),
            streamObject("", c.pageResources.contains("XObject") ? "/Form Do" : draw),
            link,
        });
        const auto dir = pdftest::tempDir();
        QString path;
        const QImage expected = writeAndDrawWithMutool(*dir, pdf, 72, &path);
        ASSERT_FALSE(expected.isNull());

        const auto document = PDFDocument::documentWithFile(path);
        ASSERT_TRUE(document);
        const auto list = document->pageAtIndex(0)->displayList(false);
        ASSERT_TRUE(list);
        const QImage image = list->render(PDFRenderRequest{});
        ASSERT_EQ(image.size(), expected.size());
        EXPECT_EQ(QColor(image.pixel(50, 50)).name(), QColor(Qt::red).name());
        EXPECT_EQ(differingPixels(image, expected), 0) << "drawn as mutool draws it";
    }
}

// A damaged annotation (here a form field that is its own parent's parent) cannot be drawn; the
// page's contents still are.
TEST(PDFPageRendering, APageWhoseAnnotationsCannotBeDrawnStillShowsItsContents)
{
    const QByteArray contents = "0 0 1 rg 10 10 50 50 re f";
    const auto document = PDFDocument::documentWithData(zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Annots [5 0 R] >>",
        streamObject("", contents),
        "<< /Type /Annot /Subtype /Widget /Rect [0 0 20 20] /Parent 6 0 R /FT /Tx >>",
        "<< /Parent 5 0 R /Kids [5 0 R] >>",
    }));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    for (const bool withAnnotations : {true, false}) {
        SCOPED_TRACE(withAnnotations);
        const auto list = page->displayList(withAnnotations);
        ASSERT_TRUE(list);
        const QImage image = list->render(PDFRenderRequest{});
        EXPECT_EQ(QColor(image.pixel(30, 70)).name(), QColor(Qt::blue).name());
    }
    EXPECT_FALSE(page->thumbnailOfSize(QSize(50, 50), kPDFDisplayBoxCropBox).isNull());
}

TEST(PDFPageRendering, PagingThroughALongDocumentKeepsOnlyRecentDisplayLists)
{
    constexpr int kPages = 120;
    const QByteArray contents = "0 0 0 rg 10 10 50 50 re f";
    std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    QByteArray kids;
    for (int i = 0; i < kPages; ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents "
                          + QByteArray::number(3 + kPages) + " 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(kPages) + " >>";
    objects.push_back(streamObject("", contents));
    const auto dir = pdftest::tempDir();
    const QString path = dir->filePath("long.pdf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zvtest::assemblePDF(objects));
    }
    const auto document = PDFDocument::documentWithFile(path);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), kPages);

    std::vector<std::weak_ptr<const PDFDisplayList>> recorded;
    for (int i = 0; i < kPages; ++i)
        recorded.push_back(document->pageAtIndex(i)->displayListForView());
    const auto alive =
        std::count_if(recorded.begin(), recorded.end(), [](const auto& list) { return !list.expired(); });
    EXPECT_LT(alive, kPages / 2) << "lists of pages paged past are let go";
    EXPECT_GT(alive, 0);
    EXPECT_FALSE(recorded.back().expired()) << "the latest pages keep theirs";
    EXPECT_TRUE(recorded.front().expired());
    // A page whose list went records it again when drawn.
    const auto again = document->pageAtIndex(0)->displayListForView();
    ASSERT_TRUE(again);
    PDFRenderRequest request;
    EXPECT_EQ(QColor(again->render(request).pixel(20, 80)), QColor(Qt::black));
}

// Whole pages and print bands are large images with memory of their own, which a released image
// hands on to the next one of about its size; memory an image still holds, even through a copy,
// must never be drawn into for another.
TEST(PDFPageRendering, LargeImagesReuseReleasedMemoryButNeverMemoryStillHeld)
{
    const QByteArray red = "1 0 0 rg 0 0 612 792 re f", blue = "0 0 1 rg 0 0 612 792 re f";
    const auto document = PDFDocument::documentWithData(zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
        streamObject("", red),
        streamObject("", blue),
    }));
    ASSERT_TRUE(document);
    // 150 dpi: a letter page is 7.7 MB of pixels.
    auto render = [&](int index, qreal scale = 150.0 / 72.0) {
        PDFRenderRequest request;
        request.scale = scale;
        return document->pageAtIndex(index)->displayList(true)->render(request);
    };
    auto colourAt = [](const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); };

    QImage first = render(0);
    ASSERT_EQ(first.size(), QSize(1275, 1650));
    const uchar* firstMemory = first.constBits();
    first = QImage();
    QImage second = render(1);
    EXPECT_EQ(second.constBits(), firstMemory) << "released memory is drawn into again";
    EXPECT_EQ(colourAt(second, 1000, 1600), QColor(Qt::blue));

    const QImage copy = second;
    second = QImage();
    const QImage third = render(0);
    EXPECT_NE(third.constBits(), copy.constBits());
    EXPECT_EQ(colourAt(copy, 0, 0), QColor(Qt::blue)) << "an image held through a copy keeps its pixels";
    EXPECT_EQ(colourAt(third, 1274, 1649), QColor(Qt::red));

    // A far larger image does not make do with a smaller spare, and every image is writable.
    QImage large = render(1, 300.0 / 72.0);
    ASSERT_EQ(large.size(), QSize(2550, 3300));
    EXPECT_EQ(colourAt(large, 2549, 3299), QColor(Qt::blue));
    large.setPixel(0, 0, qRgb(0, 255, 0));
    EXPECT_EQ(colourAt(large, 0, 0), QColor(Qt::green));
    EXPECT_EQ(colourAt(copy, 0, 0), QColor(Qt::blue));
}

// A worker recording a dense page gives the document's lock to the main thread when it asks,
// instead of keeping it for the whole page, and still records the page whole in the end.
TEST(PDFPageRendering, RecordingADensePageGivesWayToTheMainThreadAndStillCompletes)
{
    QByteArray dense;
    dense.reserve(4'000'000);
    for (int i = 0; i < 300'000; ++i)
        dense += "0 0 1 rg " + QByteArray::number(i % 500) + " 10 1 1 re f\n";
    dense += "1 0 0 rg 550 700 40 40 re f\n"; // drawn last: missing if the recording was cut short
    const QByteArray plain = "0 g 10 10 10 10 re f";
    const auto document = PDFDocument::documentWithData(zvtest::assemblePDF({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>",
        streamObject("", dense),
        streamObject("", plain),
    }));
    ASSERT_TRUE(document);
    const auto densePage = document->pageAtIndex(0);

    std::atomic<bool> recording{false}, recorded{false};
    std::shared_ptr<const PDFDisplayList> list;
    std::thread worker([&] {
        recording = true;
        list = densePage->displayList(false);
        recorded = true;
    });
    while (!recording)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Making the second page's object takes the document's lock.
    const auto other = document->pageAtIndex(1);
    const bool workerStillRecording = !recorded;
    worker.join();
    ASSERT_TRUE(other);
    EXPECT_TRUE(workerStillRecording) << "the main thread had to wait for the whole recording";
    ASSERT_TRUE(list);
    PDFRenderRequest request;
    const QImage image = list->render(request);
    EXPECT_EQ(QColor(image.pixel(570, 792 - 720)), QColor(Qt::red)) << "the recording is whole";
}

} // namespace
