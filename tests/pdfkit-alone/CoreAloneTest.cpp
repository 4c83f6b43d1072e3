// The PDF core as a program that links it alone uses it: documents are opened, drawn into plain
// memory and written without QtGui, which is never loaded into the process. This file is built
// without QtGui's headers, so a public header that needs them fails its build.
#include "pdfkit/core/PDFDisplayList.h"
#include "pdfkit/core/PDFDocument.h"
#include "pdfkit/core/PDFPage.h"
#include "pdfkit/core/PDFSelection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <link.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QString corpus(const char* name)
{
    // ZV_CORPUS_DIR must be a string literal given by the build, since it is joined to "/" at
    // compile time.
    return QStringLiteral(ZV_CORPUS_DIR "/") + QString::fromUtf8(name);
}

// Asks the dynamic linker what is in the process at this moment, so libraries opened while running
// are listed as well as those linked at start.
std::vector<std::string> loadedObjects()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // A null name becomes an empty string, because building a std::string from a null
            // pointer is undefined.
            static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name ? info->dlpi_name : "");
            // Zero asks for the next object; any other value would end the walk early and make a
            // loaded library look absent.
            return 0;
        },
        &names);
    return names;
}

// A failure at any step, from opening to the display list, comes back as a null buffer, so callers
// assert on isNull() before they read pixels. The default background is expected to give opaque
// paper; clear margins need an explicit alpha of 0.
PDFPixelBuffer drawFirstPage(const QString& path, PDFRGBA background = {})
{
    auto document = PDFDocument::documentWithFile(path);
    const auto page = document ? document->pageAtIndex(0) : nullptr;
    const auto list = page ? page->displayList(true) : nullptr;
    if (!list)
        return {};
    PDFRenderRequest request;
    // A PDF point is 1/72 inch, so this draws at 150 dpi: a page of 612 x 792 points becomes 1275
    // x 1650 pixels.
    request.scale = 150.0 / 72.0;
    request.background = background;
    return list->renderPixels(request);
}

int countInk(const PDFPixelBuffer& pixels)
{
    int dark = 0;
    // Takes the green byte as the measure of darkness. A fully clear pixel is 0 and would count as
    // ink, so the count means something only over opaque paper.
    for (quint32 p : pixels.pixels())
        dark += ((p >> 8) & 0xff) < 128;
    return dark;
}

TEST(PDFCoreAlone, DrawsAPaperAndAManualIntoPlainMemory)
{
    const struct {
        const char* file;
        int width, height; // page 1 at 150 dpi
    } cases[] = {{"pdfjs-tracemonkey.pdf", 1275, 1650}, {"R-intro.pdf", 1275, 1650}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const PDFPixelBuffer pixels = drawFirstPage(corpus(c.file));
        ASSERT_FALSE(pixels.isNull());
        EXPECT_EQ(pixels.width, c.width);
        EXPECT_EQ(pixels.height, c.height);
        // Rows follow each other without padding, so the pixel count is exactly width times
        // height.
        ASSERT_EQ(pixels.pixels().size(), size_t(pixels.width) * size_t(pixels.height));
        EXPECT_GT(countInk(pixels), 1000) << "the page's text is drawn";
        for (quint32 p : pixels.pixels())
            ASSERT_EQ(p >> 24, 0xffu) << "over paper every pixel is opaque";
    }
}

TEST(PDFCoreAlone, SeeThroughBackgroundLeavesTheMarginsClear)
{
    const PDFPixelBuffer pixels = drawFirstPage(corpus("R-intro.pdf"), PDFRGBA{0, 0, 0, 0});
    ASSERT_FALSE(pixels.isNull());
    // The first and last pixels are page corners, outside the text, and keep the requested
    // background with all four bytes 0.
    EXPECT_EQ(pixels.pixels().front(), 0u);
    EXPECT_EQ(pixels.pixels().back(), 0u);
}

TEST(PDFCoreAlone, BadRequestsDrawNothing)
{
    auto document = PDFDocument::documentWithFile(corpus("R-intro.pdf"));
    ASSERT_TRUE(document);
    const auto list = document->pageAtIndex(0)->displayList(false);
    ASSERT_TRUE(list);
    const struct {
        qreal scale;
        QRect tile;
    } cases[] = {{0, {}}, {-1, {}}, {1, QRect(0, 0, 20000, 10)}, {1, QRect(0, 0, 12000, 12000)}};
    for (const auto& c : cases) {
        PDFRenderRequest request;
        request.scale = c.scale;
        request.tile = c.tile;
        EXPECT_TRUE(list->renderedArea(request).isEmpty()) << c.scale;
        EXPECT_TRUE(list->renderPixels(request).isNull()) << c.scale;
    }
    // The flag is set before drawing starts, and the answer must be a null buffer rather than a
    // partly drawn page.
    const std::atomic<bool> cancelled{true};
    PDFRenderRequest request;
    EXPECT_TRUE(list->renderPixels(request, &cancelled).isNull());
}

TEST(PDFCoreAlone, ReadsTextAndSelectsIt)
{
    auto document = PDFDocument::documentWithFile(corpus("pdfjs-tracemonkey.pdf"));
    ASSERT_TRUE(document);
    const auto page = document->pageAtIndex(0);
    EXPECT_TRUE(page->string().contains(QStringLiteral("Trace-based Just-in-Time")));
    const PDFSelection word = page->selectionForRange(0, 5);
    const auto quads = word.quadPointsForPage(page.get());
    // Five characters on one line give a single quad, whose first corner lies left of its second.
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_LT(quads[0][0].x(), quads[0][1].x());
}

// Without the annotation model a write leaves the file's annotations as they were.
TEST(PDFCoreAlone, WritesADocumentWithItsAnnotations)
{
    const QString source = corpus("pdfjs-annotation-highlight.pdf");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
    {
        // The inner block lets go of this document before both files are opened again, so the
        // comparison rests on what is on disk.
        auto document = PDFDocument::documentWithFile(source);
        ASSERT_TRUE(document);
        ASSERT_TRUE(document->pageAtIndex(0)->displayList(true));
        ASSERT_TRUE(document->writeToFile(copy));
    }
    const PDFPixelBuffer before = drawFirstPage(source);
    const PDFPixelBuffer after = drawFirstPage(copy);
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    // Both pages are drawn with the same request, so a changed or lost annotation appearance would
    // show as a differing pixel.
    EXPECT_TRUE(std::ranges::equal(after.pixels(), before.pixels()));
}

// Matches part of the path, so folders and version suffixes do not matter; "libGL" therefore also
// finds names such as libGLX. The answer covers the whole process, including what earlier tests
// loaded.
bool isLoaded(const char* library)
{
    const auto names = loadedObjects();
    return std::ranges::any_of(names,
                               [library](const std::string& name) { return name.find(library) != std::string::npos; });
}

// An unencrypted file is packed into object streams without qpdf, which is loaded only by the
// first write that packs an encrypted file, never at start.
TEST(PDFCoreAlone, PacksAnUnencryptedFileWithoutQpdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
    auto document = PDFDocument::documentWithFile(corpus("pdfjs-tracemonkey.pdf"));
    ASSERT_TRUE(document);
    const int pages = document->pageCount();
    // Checked before the write too, so that a failure afterwards can be put down to the write
    // itself.
    EXPECT_FALSE(isLoaded("libqpdf"));
    ASSERT_TRUE(document->removePageAtIndex(0));
    ASSERT_TRUE(document->writeToFile(copy));
    EXPECT_FALSE(isLoaded("libqpdf"));

    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A plain search works because an object stream's own dictionary is stored uncompressed:
    // streams cannot be packed inside other streams.
    EXPECT_TRUE(file.readAll().contains("/ObjStm")) << "the whole file is written packed";
    auto reopened = PDFDocument::documentWithFile(copy);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->pageCount(), pages - 1);
}

TEST(PDFCoreAlone, LoadsNoGuiLibrary)
{
    // Done after the others have drawn and written, in the same process.
    ASSERT_FALSE(drawFirstPage(corpus("R-intro.pdf")).isNull());
    for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libQt6DBus", "libX11", "libxcb", "libEGL", "libGL"})
        EXPECT_FALSE(isLoaded(gui)) << gui;
}

} // namespace

int main(int argc, char** argv)
{
    // A QGuiApplication here would bring QtGui into the process and defeat LoadsNoGuiLibrary.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
