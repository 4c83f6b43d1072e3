// Sharpness on a screen of twice the density. Qt fixes the pixel ratio when the application
// starts, so the check runs in a child process of this test binary started with
// QT_SCALE_FACTOR=2.

#include "ViewFixture.h"

#include "pdfkit/view/PDFTileCache.h"

#include <QCoreApplication>
#include <QProcess>

namespace pdfviewtest {
namespace {

constexpr char kChildVariable[] = "ZV_PDFVIEW_HIDPI_CHILD";

class PDFViewHiDPIChild : public ViewFixture {};

TEST_F(PDFViewHiDPIChild, TilesAreDrawnAtDevicePixels)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs in the child process of PDFViewHiDPIParent";
    ASSERT_EQ(viewport()->devicePixelRatioF(), 2.0);
    std::vector<Page> pages = letterPages(2);
    pages[0].text.push_back({QPointF(72, 640), QStringLiteral("MMMM"), 48});
    show(pages);
    view->waitForRendering();
    ASSERT_TRUE(view->isSharp());
    const auto first = document->pageAtIndex(0);
    // The first tile holds 512 device pixels, that is 256 points at scale 1 on this screen.
    const QImage tile =
        view->tileCache()->find({view->tileSerialForPage(first.get()), quint32(first->displayGeneration()),
                                 PDFTileCache::scaleKeyFor(2.0), 0, 0});
    ASSERT_FALSE(tile.isNull());
    EXPECT_EQ(tile.size(), QSize(512, 512));

    const QImage grab = viewport()->grab().toImage();
    EXPECT_EQ(grab.devicePixelRatio(), 2.0);
    EXPECT_EQ(grab.size(), viewport()->size() * 2);
    // Glyph edges are sharp at device resolution: along a row through the "M"s, dark and
    // light pixels alternate within a device pixel or two, never through a long grey ramp.
    const QPointF ink = view->convertPointFromPage(QPointF(72, 655), first.get()) * 2.0;
    int dark = 0, light = 0, grey = 0;
    for (int x = int(ink.x()); x < int(ink.x()) + 400 && x < grab.width(); ++x) {
        const int g = qGray(grab.pixel(x, int(ink.y())));
        (g < 64 ? dark : g > 192 ? light : grey)++;
    }
    EXPECT_GT(dark, 40);
    EXPECT_GT(light, 40);
    EXPECT_LT(grey, dark);
}

TEST(PDFViewHiDPIParent, RunsTheDenseScreenCheck)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "this is the child";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, "1");
    env.insert("QT_SCALE_FACTOR", "2");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PDFViewHiDPIChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
} // namespace pdfviewtest
