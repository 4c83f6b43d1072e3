// The image plugins loaded on the warm-up's thread serve the main thread's reads afterwards.
#include "TestSupport.h"

#include "desktop/ImageFormatsWarmUp.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>

#include <gtest/gtest.h>

TEST(ImageFormatsWarmUp, LoadsThePluginsAndTheMainThreadReadsWithThem)
{
    // Asking Qt which formats it reads would load the plugins itself: the file is looked for.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqjpeg.so")))
        GTEST_SKIP() << "no JPEG plugin installed";
    if (zvtest::isMappedInThisProcess("imageformats/libqjpeg"))
        GTEST_SKIP() << "an earlier test loaded the plugins";
    {
        ImageFormatsWarmUp warmUp;
        warmUp.wait();
        EXPECT_TRUE(zvtest::isMappedInThisProcess("imageformats/libqjpeg")) << "the plugin was not loaded";
    }
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&out, "JPG"));
    // Read by content, as the program reads a dropped image: every plugin is asked again.
    QImage read;
    ASSERT_TRUE(read.loadFromData(bytes));
    EXPECT_EQ(read.size(), QSize(8, 8));
    EXPECT_GT(qRed(read.pixel(4, 4)), 200);
}
