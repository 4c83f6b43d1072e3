/*
 * Checks when FileThumbnails asks its provider for a page and when it answers without drawing. The
 * fixture makes two small files and a folder in a temporary directory and sets a provider that
 * counts its calls, so a count that rises means a fresh draw and one that stands still means a
 * cached or refused answer. GoogleTest builds a new fixture for each test, so the counts start at
 * zero and the expected totals add up within one test.
 */
#include "desktop/FileThumbnails.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>
#include <utime.h>

#include "TestSupport.h"

namespace {

class FileThumbnailsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        write("a.pdf", "%PDF-1.4 a");
        write("b.pdf", "%PDF-1.4 b");
        QDir(dir.path()).mkdir("folder");
        // A stand-in for the PDF renderer: a page of A4's shape, twice as large as asked, so
        // the fitting is visible; "bad" files cannot be drawn.
        thumbnails.setProvider([this](const QString& path, const QSize& size) {
            ++calls;
            lastPath = path;
            if (path.contains("bad"))
                return QImage();
            // Asked for 140 by 180, this gives a page of 280 by 395. Height is the tighter side:
            // fitted to 180 high the page is about 128 wide, so the first test expects the exact
            // height but only an upper bound for the width.
            QImage page(QSize(size.width() * 2, int(size.width() * 2 * 1.414)), QImage::Format_RGB32);
            page.fill(Qt::white);
            return page;
        });
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QUrl file(const QString& name) const { return QUrl::fromLocalFile(dir.filePath(name)); }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/thumbs-XXXXXX"};
    FileThumbnails thumbnails;
    std::atomic<int> calls{0};
    QString lastPath;
    const QSize size{140, 180};
};

TEST_F(FileThumbnailsTest, FitsTheRequestedSizeAndKeepsThePageShape)
{
    const QImage image = thumbnails.thumbnail(file("a.pdf"), size);
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), size.width());
    EXPECT_EQ(image.height(), size.height());
    EXPECT_NEAR(double(image.height()) / image.width(), 1.414, 0.02);
    EXPECT_EQ(lastPath, dir.filePath("a.pdf"));
}

TEST_F(FileThumbnailsTest, DrawsEachVersionOfAFileOnce)
{
    thumbnails.thumbnail(file("a.pdf"), size);
    thumbnails.thumbnail(file("a.pdf"), size);
    EXPECT_EQ(calls, 1);
    thumbnails.thumbnail(file("b.pdf"), size);
    thumbnails.thumbnail(file("a.pdf"), QSize(70, 90));
    EXPECT_EQ(calls, 3) << "another file or another size is drawn anew";

    // The file was saved again: same path, new content and time.
    write("a.pdf", "%PDF-1.4 a, changed");
    // The time is set by hand because a rewrite right after the first one could fall within the
    // same clock tick and leave the file's time as it was.
    struct utimbuf later {
        1700000000, 1700000000
    };
    ASSERT_EQ(::utime(QFile::encodeName(dir.filePath("a.pdf")).constData(), &later), 0);
    thumbnails.thumbnail(file("a.pdf"), size);
    EXPECT_EQ(calls, 4);

    thumbnails.clear();
    thumbnails.thumbnail(file("a.pdf"), size);
    EXPECT_EQ(calls, 5);
}

TEST_F(FileThumbnailsTest, NothingIsDrawnForWhatIsNoReadableDocument)
{
    write("bad.pdf", "not a pdf");
    struct Case {
        const char* name;
        QUrl url;
        QSize size;
    };
    const Case cases[] = {
        {"missing file", file("missing.pdf"), size},        {"directory", file("folder"), size},
        {"device", QUrl::fromLocalFile("/dev/zero"), size}, {"web address", QUrl("https://example.com/a.pdf"), size},
        {"empty size", file("a.pdf"), QSize(0, 180)},       {"huge size", file("a.pdf"), QSize(100000, 100000)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(thumbnails.thumbnail(c.url, c.size).isNull()) << c.name;
    // The provider draws any path without "bad" in it, so a count of zero shows that these six
    // requests were refused before it was asked.
    EXPECT_EQ(calls, 0);

    EXPECT_TRUE(thumbnails.thumbnail(file("bad.pdf"), size).isNull());
    EXPECT_TRUE(thumbnails.thumbnail(file("bad.pdf"), size).isNull());
    EXPECT_EQ(calls, 1) << "a file that cannot be drawn is not tried again until it changes";
}

TEST_F(FileThumbnailsTest, WithoutAProviderThereAreNoThumbnails)
{
    FileThumbnails bare;
    EXPECT_FALSE(bare.hasProvider());
    EXPECT_TRUE(bare.thumbnail(file("a.pdf"), size).isNull());
}

TEST_F(FileThumbnailsTest, CacheStaysWithinItsLimit)
{
    const QImage one = thumbnails.thumbnail(file("a.pdf"), size);
    // Both files give images of the same size, so a limit one byte above a single image has room
    // for one but not for two. The draws are then a, b and a again, which makes 3.
    thumbnails.setCacheLimit(one.sizeInBytes() + 1);
    thumbnails.thumbnail(file("b.pdf"), size); // pushes a.pdf out
    thumbnails.thumbnail(file("a.pdf"), size);
    EXPECT_EQ(calls, 3);
}

} // namespace
