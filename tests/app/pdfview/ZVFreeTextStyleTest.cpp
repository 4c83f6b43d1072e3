// A text box set in bold, italic or bold italic shows that face on screen and in the saved file,
// where other readers draw it in that face and the default style names it.
#include "OverlayTestSupport.h"
#include "app/SaveThroughService.h"
#include "QpdfObjects.h"

#include "annotations/ZVAnnotationClasses.h"
#include "graphics/ZVStartupImages.h"
#include "theme/ZVThemeProvider.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace overlaytest;
using annottest::QpdfObjects;

namespace {

class FreeTextStyleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ZVRegisterStartupImages();
        ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    }
};

int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += image.valid(x, y) && qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

struct Drawn {
    int screenInk = 0; // dark pixels of the box on screen
    int fileInk = 0;   // dark pixels of the box in poppler's render of the saved file
    QString fonts;     // what pdffonts lists for the saved file
    QString defaultStyle;
};

// A box of words in 20-point Helvetica of the given face, shown, saved and read back.
Drawn drawnBox(bool bold, bool italic)
{
    Drawn drawn;
    ShownCopy shown(QStringLiteral("text.pdf"), 1.0);
    const QRectF bounds(100, 300, 300, 40);
    auto box = std::make_shared<ZVAnnotationFreeText>(bounds);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSizeF(20);
    font.setBold(bold);
    font.setItalic(italic);
    box->setFont(font);
    box->setFontColor(Qt::black);
    box->setContents(QStringLiteral("Heavy words here"));
    shown.add(box);
    const QImage screen = shown.shownPage();
    const QRect onScreen =
        QRectF(shown.overlay()->pageTransform().mapRect(bounds).topLeft() * screen.devicePixelRatio(),
               shown.overlay()->pageTransform().mapRect(bounds).size() * screen.devicePixelRatio())
            .toAlignedRect();
    drawn.screenInk = darkPixels(screen, onScreen);
    if (!zvtest::saveThroughService(shown.view->zvDocument()))
        return drawn;

    const QString stem = shown.dir.filePath(QStringLiteral("render"));
    if (zvtest::runTool(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"),
                         QStringLiteral("-png"), shown.path, stem})
        == 0) {
        const QImage file = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        drawn.fileInk = darkPixels(file, QRect(100, 792 - 340, 300, 40));
    }
    zvtest::runTool(QStringLiteral("pdffonts"), {shown.path}, &drawn.fonts);
    const QpdfObjects pdf(shown.path);
    const auto boxes = pdf.annotations(0, QStringLiteral("/FreeText"));
    if (boxes.size() == 1)
        drawn.defaultStyle = boxes[0].value(QStringLiteral("/DS")).toString();
    return drawn;
}

TEST_F(FreeTextStyleTest, EachFaceShowsOnScreenAndInOtherReaders)
{
    const Drawn regular = drawnBox(false, false);
    ASSERT_GT(regular.screenInk, 100);
    ASSERT_GT(regular.fileInk, 100);
    EXPECT_FALSE(regular.fonts.contains(QStringLiteral("Bold"))) << regular.fonts.toStdString();
    EXPECT_TRUE(regular.defaultStyle.contains(QStringLiteral("font-weight: normal")))
        << regular.defaultStyle.toStdString();

    const struct {
        const char* name;
        bool bold, italic;
    } faces[] = {{"bold", true, false}, {"italic", false, true}, {"bold italic", true, true}};
    for (const auto& face : faces) {
        SCOPED_TRACE(face.name);
        const Drawn drawn = drawnBox(face.bold, face.italic);
        if (face.bold) {
            // Bold strokes: clearly more ink, on screen and in poppler's picture of the file.
            EXPECT_GT(drawn.screenInk, regular.screenInk * 6 / 5) << drawn.screenInk << " vs " << regular.screenInk;
            EXPECT_GT(drawn.fileInk, regular.fileInk * 6 / 5) << drawn.fileInk << " vs " << regular.fileInk;
            EXPECT_TRUE(drawn.fonts.contains(QStringLiteral("Bold"))) << drawn.fonts.toStdString();
            EXPECT_TRUE(drawn.defaultStyle.contains(QStringLiteral("font-weight: bold")))
                << drawn.defaultStyle.toStdString();
        }
        if (face.italic) {
            EXPECT_TRUE(drawn.fonts.contains(QStringLiteral("Oblique"))
                        || drawn.fonts.contains(QStringLiteral("Italic")))
                << drawn.fonts.toStdString();
            EXPECT_TRUE(drawn.defaultStyle.contains(QStringLiteral("font-style: italic")))
                << drawn.defaultStyle.toStdString();
        }
    }
}

} // namespace
