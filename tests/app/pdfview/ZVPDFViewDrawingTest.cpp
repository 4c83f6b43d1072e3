#include "OverlayTestSupport.h"

#include "graphics/ZVStartupImages.h"
#include "pdfview/ZVPageTint.h"
#include "pdfview/ZVToolCursors.h"
#include "theme/ZVThemeProvider.h"

#include "pdfkit/core/PDFDestination.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

using namespace overlaytest;

namespace {

class ZVPDFViewDrawingTest : public testing::Test {
protected:
    void SetUp() override { ZVThemeProvider::setCurrent(ZVThemeProvider::blue()); }
    void TearDown() override { ZVThemeProvider::setCurrent(ZVThemeProvider::blue()); }
};

// The darkest pixel of a picture: a stroke of the page's text.
QPoint darkest(const QImage& image, const QRect& area)
{
    QPoint found;
    int best = 256;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            if (grey < best) {
                best = grey;
                found = QPoint(x, y);
            }
        }
    }
    return found;
}

} // namespace

TEST_F(ZVPDFViewDrawingTest, TintsTurnPaperAndInkAsEachThemeWants)
{
    const struct {
        ZVPageTint tint;
        QRgb white, black, grey;
    } cases[] = {
        {ZVPageTint::None, qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)},
        {ZVPageTint::Sunset, qRgb(242, 236, 212), qRgb(0, 0, 0), qRgb(121, 118, 106)},
        {ZVPageTint::Night, qRgb(41, 41, 41), qRgb(255, 255, 255), qRgb(148, 148, 148)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tint));
        QImage image(3, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(255, 255, 255));
        image.setPixel(1, 0, qRgb(0, 0, 0));
        image.setPixel(2, 0, qRgb(128, 128, 128));
        {
            QPainter painter(&image);
            ZVTintPage(painter, QRectF(0, 0, 3, 1), c.tint);
            EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
        }
        EXPECT_TRUE(near(image.pixel(0, 0), c.white, 6)) << std::hex << image.pixel(0, 0);
        EXPECT_TRUE(near(image.pixel(1, 0), c.black, 6)) << std::hex << image.pixel(1, 0);
        EXPECT_TRUE(near(image.pixel(2, 0), c.grey, 9)) << std::hex << image.pixel(2, 0);
    }
    EXPECT_EQ(ZVPageTintFor(ZVThemeProvider::night()), ZVPageTint::Night);
    EXPECT_EQ(ZVPageTintFor(ZVThemeProvider::sunset()), ZVPageTint::Sunset);
    for (ZVTheme* plain :
         {ZVThemeProvider::red(), ZVThemeProvider::green(), ZVThemeProvider::blue(), (ZVTheme*)nullptr})
        EXPECT_EQ(ZVPageTintFor(plain), ZVPageTint::None);
}

// A look over a tinted page shows as on the page's own paper. A highlight: its colour, the ink
// under it dark, whatever the tint did to them, a translucent one covering as fully as an opaque
// one, only lighter. A form field's dark text with no background: on a patch of white paper at
// night, dark on the sand at sunset. Where a look does not reach, the page keeps its tint.
TEST_F(ZVPDFViewDrawingTest, LooksShowAsOnPaperOverEveryTint)
{
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    const struct {
        const char* name;
        ZVPageTint tint;
        QRgb look;                        // unpremultiplied, over the first two pixels
        QRgb lookAtGrey;                  // over the third
        bool multiplies;                  // else a field's, on the paper of those three pixels
        QRgb paper, ink, grey, uncovered; // the page's white, black and grey under it, and beside it
    } cases[] = {
        {"highlight at sunset", ZVPageTint::Sunset, qRgba(255, 255, 0, 255), qRgba(255, 255, 0, 255), true,
         qRgb(242, 236, 0), black, qRgb(121, 118, 0), qRgb(242, 236, 212)},
        {"highlight at night", ZVPageTint::Night, qRgba(255, 255, 0, 255), qRgba(255, 255, 0, 255), true,
         qRgb(255, 255, 0), black, qRgb(128, 128, 0), qRgb(41, 41, 41)},
        {"translucent highlight at night", ZVPageTint::Night, qRgba(255, 255, 0, 102), qRgba(255, 255, 0, 102), true,
         qRgb(255, 255, 153), black, qRgb(128, 128, 77), qRgb(41, 41, 41)},
        // The field's own text, black, over the grey.
        {"field at night", ZVPageTint::Night, qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 255), false, white, black, black,
         qRgb(41, 41, 41)},
        {"field at sunset", ZVPageTint::Sunset, qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 255), false, qRgb(242, 236, 212),
         black, black, qRgb(242, 236, 212)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage page(4, 1, QImage::Format_RGB32);
        page.setPixel(0, 0, white);
        page.setPixel(1, 0, black);
        page.setPixel(2, 0, qRgb(128, 128, 128));
        page.setPixel(3, 0, white);
        QImage look(4, 1, QImage::Format_ARGB32_Premultiplied);
        look.fill(Qt::transparent);
        look.setPixel(0, 0, qPremultiply(c.look));
        look.setPixel(1, 0, qPremultiply(c.look));
        look.setPixel(2, 0, qPremultiply(c.lookAtGrey));
        const QRect paper = c.multiplies ? QRect() : QRect(0, 0, 3, 1);
        {
            QPainter painter(&page);
            ZVTintPage(painter, QRectF(0, 0, 4, 1), c.tint);
            ZVDrawLookOnPaper(painter, QPoint(0, 0), ZVMakeLookOnPaper(look, c.tint, c.multiplies, paper));
            EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
        }
        EXPECT_TRUE(near(page.pixel(0, 0), c.paper, 9)) << std::hex << page.pixel(0, 0);
        EXPECT_TRUE(near(page.pixel(1, 0), c.ink, 9)) << std::hex << page.pixel(1, 0);
        EXPECT_TRUE(near(page.pixel(2, 0), c.grey, 12)) << std::hex << page.pixel(2, 0);
        EXPECT_TRUE(near(page.pixel(3, 0), c.uncovered, 6)) << std::hex << page.pixel(3, 0);
    }
}

TEST_F(ZVPDFViewDrawingTest, PagesAreTintedInTheSunsetAndNightThemesOnly)
{
    ShownCopy shown("text.pdf", 1.0, QSize(700, 900));
    const QTransform toPixels = shown.overlay()->pageTransform();
    const QPoint paper = toPixels.map(QPointF(400, 300)).toPoint();
    const QRect title = toPixels.mapRect(QRectF(72, 695, 250, 25)).toRect();

    const QImage plain = shown.shownPage();
    const QPoint ink = darkest(plain, title);
    ASSERT_LT(qGray(plain.pixel(ink)), 60);
    EXPECT_EQ(plain.pixel(paper), qRgb(255, 255, 255));

    const struct {
        ZVTheme* theme;
        QRgb paper;
        bool inkLight;
    } cases[] = {
        {ZVThemeProvider::sunset(), qRgb(242, 236, 212), false},
        {ZVThemeProvider::night(), qRgb(41, 41, 41), true},
        {ZVThemeProvider::red(), qRgb(255, 255, 255), false},
        {ZVThemeProvider::green(), qRgb(255, 255, 255), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme->id());
        ZVThemeProvider::setCurrent(c.theme);
        const QImage tinted = shown.shownPage();
        EXPECT_TRUE(near(tinted.pixel(paper), c.paper, 6)) << std::hex << tinted.pixel(paper);
        if (c.inkLight)
            EXPECT_GT(qGray(tinted.pixel(ink)), 200);
        else
            EXPECT_LT(qGray(tinted.pixel(ink)), 60);
    }
}

TEST_F(ZVPDFViewDrawingTest, JumpsInTheTintedThemesHoldThePaintingForAMoment)
{
    ShownCopy shown("text.pdf", 1.0, QSize(700, 500));
    ZVPDFView& view = *shown.view;
    auto waitForRelease = [&] {
        QElapsedTimer timer;
        timer.start();
        while (view.isHoldingScreenUpdates() && timer.elapsed() < 5000)
            QTest::qWait(5);
    };

    // Blue: the jump happens and nothing is held.
    view.goToPage(shown.page(2));
    EXPECT_EQ(view.currentPageIndex(), 2);
    EXPECT_FALSE(view.isHoldingScreenUpdates());
    EXPECT_TRUE(view.updatesEnabled());

    for (ZVTheme* theme : {ZVThemeProvider::night(), ZVThemeProvider::sunset()}) {
        SCOPED_TRACE(theme->id());
        ZVThemeProvider::setCurrent(theme);
        view.goToPage(shown.page(0));
        EXPECT_EQ(view.currentPageIndex(), 0);
        EXPECT_TRUE(view.isHoldingScreenUpdates());
        EXPECT_FALSE(view.updatesEnabled());
        EXPECT_FALSE(view.viewport()->updatesEnabled());
        // Overlapping jumps of every kind end together.
        view.goToDestination(PDFDestination(shown.page(1), QPointF(0, 400)));
        view.goToRect(QRectF(72, 600, 100, 100), shown.page(2));
        view.goToSelection(shown.page(1)->selectionForRange(0, 5));
        EXPECT_EQ(view.currentPageIndex(), 1);
        EXPECT_TRUE(view.isHoldingScreenUpdates());
        waitForRelease();
        EXPECT_FALSE(view.isHoldingScreenUpdates());
        EXPECT_TRUE(view.updatesEnabled());
        EXPECT_TRUE(view.viewport()->updatesEnabled());
    }

    // A view that goes away while held leaves nothing behind to fire at it.
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    view.goToPage(shown.page(3));
    shown.view.reset();
    QTest::qWait(150);
}

TEST_F(ZVPDFViewDrawingTest, TheViewShowsEachToolsCursor)
{
    ZVRegisterStartupImages();
    ShownCopy shown("text.pdf", 1.0, QSize(400, 400));
    // The stamp tool (121) is left to the cursor tests, which need it not made yet.
    for (int mode : {0, 1, 2, 3, 5, 101, 102, 103, 104, 105, 110, 111, 112, 120}) {
        SCOPED_TRACE(mode);
        const QCursor shownCursor = shown.view->cursorForToolMode(PDFToolMode(mode));
        const QCursor& expected = ZVToolCursors::cursorForToolMode(mode);
        EXPECT_EQ(shownCursor.shape(), expected.shape());
        EXPECT_EQ(shownCursor.hotSpot(), expected.hotSpot());
        EXPECT_EQ(shownCursor.pixmap().toImage(), expected.pixmap().toImage());
        // Annotation tools have a picture of their own; the others the arrow.
        EXPECT_EQ(shownCursor.shape() == Qt::BitmapCursor, mode > 100 && mode < 200);
    }

    // With ZV_SCREENSHOT_DIR set, the pictures of every tool at both densities, on grey.
    if (const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !dir.isEmpty()) {
        const int modes[] = {101, 102, 103, 104, 105, 110, 111, 112, 120};
        QImage sheet(QSize(100 * std::size(modes), 160), QImage::Format_RGB32);
        sheet.fill(QColor(200, 200, 200));
        QPainter painter(&sheet);
        for (size_t i = 0; i < std::size(modes); ++i) {
            const ZVCursorImage picture = ZVToolCursors::cursorImageForToolMode(modes[i]);
            const QImage one = picture.image.representation(1.0);
            const QImage two = picture.image.representation(2.0);
            painter.drawImage(QPointF(100.0 * i + 10, 10), one.convertToFormat(QImage::Format_ARGB32));
            QImage twoAtOne = two;
            twoAtOne.setDevicePixelRatio(1.0);
            painter.drawImage(QPointF(100.0 * i + 10, 70), twoAtOne);
            // The hot spot, as a red dot on the 1x picture.
            painter.fillRect(QRectF(100.0 * i + 10 + picture.hotSpot.x(), 10 + picture.hotSpot.y(), 1, 1), Qt::red);
        }
        painter.end();
        sheet.save(QDir(dir).filePath("overlay-cursors.png"));
    }
}

TEST_F(ZVPDFViewDrawingTest, TheScrollBarsAndTheirCornerFollowTheThemeBothWays)
{
    // Zoomed in on a small view: both bars are up, and the square where they meet.
    ShownCopy shown("text.pdf", 3.0, QSize(400, 400));
    ZVPDFView& view = *shown.view;
    QScrollBar* horizontal = view.horizontalScrollBar();
    QScrollBar* vertical = view.verticalScrollBar();
    ASSERT_TRUE(horizontal->isVisible() && vertical->isVisible());
    const QPoint corner = QPoint(vertical->mapTo(&view, QPoint()).x(), horizontal->mapTo(&view, QPoint()).y())
                          + QPoint(vertical->width() / 2, horizontal->height() / 2);
    const auto greys = [&] {
        shown.settle();
        const auto meanGrey = [](const QImage& image) {
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qGray(image.pixel(x, y));
            return int(sum / (qint64(image.width()) * image.height()));
        };
        return std::array<int, 3>{meanGrey(horizontal->grab().toImage()), meanGrey(vertical->grab().toImage()),
                                  qGray(view.grab().toImage().pixel(corner))};
    };

    const std::array<int, 3> light = greys();
    for (int grey : light)
        EXPECT_GT(grey, 180);
    ZVThemeProvider::setCurrent(ZVThemeProvider::night());
    for (int grey : greys())
        EXPECT_LT(grey, 110);
    ZVThemeProvider::setCurrent(ZVThemeProvider::blue());
    EXPECT_EQ(greys(), light);
}
