#include "pdfview/ZVPDFView.h"

#include "ZVPDFViewTestSupport.h"

#include "theme/ZVThemeProvider.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// A real document shown through the application's view: the page is drawn (white paper with
// dark text) on the theme's background. With ZV_SCREENSHOT_DIR set the picture is kept there.
TEST(ZVPDFViewDisplay, ACorpusDocumentIsDrawnOnTheThemeBackground)
{
    const QString path = zvtest::corpusPath("pdfjs-tracemonkey.pdf");
    std::unique_ptr<ZVPDFView> view(ZVPDFView::createStandalone(QUrl::fromLocalFile(path)));
    view->resize(700, 900);
    view->show();
    ASSERT_TRUE(view->document());
    EXPECT_EQ(view->title(), "pdfjs-tracemonkey");
    view->waitForRendering();
    zvtest::drainEvents();
    const QImage shot = view->grab().toImage();
    if (const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QDir(dir).filePath("zvpdfview-tracemonkey.png"));

    const QRectF pageRect = view->pageRectInView(view->document()->pageAtIndex(0).get());
    ASSERT_FALSE(pageRect.isEmpty());
    int dark = 0;
    int light = 0;
    const QRect inside = pageRect.toAlignedRect().intersected(shot.rect()).adjusted(10, 10, -10, -10);
    for (int y = inside.top(); y < inside.bottom(); y += 3) {
        for (int x = inside.left(); x < inside.right(); x += 3) {
            const int grey = qGray(shot.pixel(x, y));
            dark += grey < 100;
            light += grey > 230;
        }
    }
    EXPECT_GT(light, dark * 5) << "mostly paper";
    EXPECT_GT(dark, 200) << "with text on it";
    // Outside the page: the view's background.
    const QColor background = ZVThemeProvider::current()->contentViewBackgroundColor();
    if (pageRect.left() > 4) {
        EXPECT_EQ(shot.pixelColor(2, int(pageRect.center().y())).rgb(), background.rgb());
    }
}

} // namespace
