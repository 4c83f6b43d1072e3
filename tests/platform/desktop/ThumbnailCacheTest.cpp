/*
 * Checks a thumbnail cache laid out as the freedesktop folder that desktop programs share: where
 * its files lie, when a stored picture still counts, and how failures are remembered. The tests
 * write a document into a temporary folder, store a picture or a failure note for it, change the
 * document and ask again. An answer depends on the document's URI, modification time and size, so
 * the helpers can change time and content separately. Damaged cache files and an unusable root
 * have to give an empty answer, not an error.
 */
#include "desktop/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <gtest/gtest.h>

#ifdef ZV_HAVE_GLIB
#include <glib.h>
#endif

#include "TestSupport.h"

namespace {

class ThumbnailCacheTest : public ::testing::Test {
protected:
    // Creates missing parent folders and replaces an existing file, so it also serves to rewrite a
    // document or plant a file inside the cache.
    QString file(const QString& name, const QByteArray& bytes = "%PDF-1.4 stand-in\n")
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static QImage picture(const QSize& size, const QColor& color)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }

    static void setModified(const QString& path, const QDateTime& time)
    {
        // Setting the time needs an open file. ReadWrite keeps the content, where WriteOnly would
        // empty it and change the size too.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/thumbs-XXXXXX"};
    // The folder is not created here, so storing has to make it.
    QString root() const { return dir.filePath("cache/thumbnails"); }
};

TEST_F(ThumbnailCacheTest, TheRootIsTheDesktopsThumbnailFolder)
{
    EXPECT_EQ(ThumbnailCache::defaultRoot(), qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails");
}

TEST_F(ThumbnailCacheTest, FileNamesAreTheMD5OfTheURIAsTheDesktopWritesIt)
{
    // A space, non-ASCII letters and reserved characters: programs differ in which of these they
    // escape, and one different escape gives another hash and so another file.
    const QStringList names = {"plain.pdf", "with space.pdf", QString::fromUtf8("žluťoučký kůň.pdf"),
                               "odd #%&'()+,;=@[]!~$.pdf"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = file(name);
        const QByteArray uri = ThumbnailCache::fileURI(path);
#ifdef ZV_HAVE_GLIB
        // GLib's own conversion serves as the reference. The string it returns belongs to the
        // caller and is freed below.
        gchar* expected = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
        ASSERT_TRUE(expected);
        EXPECT_EQ(uri, QByteArray(expected));
        g_free(expected);
#endif
        // Holds without GLib too: whatever is escaped has to decode back to the same path.
        EXPECT_EQ(QUrl::fromEncoded(uri).toLocalFile(), path);
        const ThumbnailCache cache(root());
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex());
        EXPECT_EQ(cache.thumbnailPath(path, ThumbnailCache::Size::normal), root() + "/normal/" + md5 + ".png");
        EXPECT_EQ(cache.thumbnailPath(path, ThumbnailCache::Size::large), root() + "/large/" + md5 + ".png");
        EXPECT_EQ(cache.failurePath(path), root() + "/fail/zelvado/" + md5 + ".png");
    }
}

TEST_F(ThumbnailCacheTest, AStoredThumbnailIsAnsweredUntilTheFileChanges)
{
    const ThumbnailCache cache(root());
    const QString path = file("doc.pdf");
    EXPECT_TRUE(cache.thumbnail(path, ThumbnailCache::Size::large).isNull());

    ASSERT_TRUE(cache.store(path, ThumbnailCache::Size::large, picture({400, 600}, Qt::red)));
    const QImage kept = cache.thumbnail(path, ThumbnailCache::Size::large);
    ASSERT_FALSE(kept.isNull());
    // 400 by 600 fits a 256 square by its height: 256 * 400 / 600 gives 170, so the result is 170
    // by 256.
    EXPECT_EQ(kept.size(), QSize(400, 600).scaled(256, 256, Qt::KeepAspectRatio)) << "scaled into the size class";
    // A point near the middle, away from edges that scaling might blend.
    EXPECT_EQ(kept.pixelColor(80, 120), QColor(Qt::red));
    EXPECT_EQ(kept.text("Thumb::URI"), QString::fromUtf8(ThumbnailCache::fileURI(path)));
    // Whole seconds, so a change of time within the same second would not show in this key.
    EXPECT_EQ(kept.text("Thumb::MTime").toLongLong(), QFileInfo(path).lastModified().toSecsSinceEpoch());
    EXPECT_EQ(kept.text("Thumb::Size").toLongLong(), QFileInfo(path).size());
    EXPECT_TRUE(cache.thumbnail(path, ThumbnailCache::Size::normal).isNull()) << "each size class is its own";

    // Private folders and files, as other programs make them.
    for (const QString& folder : {root(), root() + "/large"})
        EXPECT_EQ(
            QFile(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0)
            << qPrintable(folder);
    EXPECT_EQ(QFile(cache.thumbnailPath(path, ThumbnailCache::Size::large)).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              0);

    // Touched or rewritten: stale.
    setModified(path, QDateTime::currentDateTimeUtc().addSecs(120));
    EXPECT_TRUE(cache.thumbnail(path, ThumbnailCache::Size::large).isNull());
    // Storing again replaces the stale picture and records the new time.
    ASSERT_TRUE(cache.store(path, ThumbnailCache::Size::large, picture({100, 100}, Qt::blue)));
    EXPECT_FALSE(cache.thumbnail(path, ThumbnailCache::Size::large).isNull());
    // The old time is put back after the rewrite, so the size alone, 18 bytes before and 39 now,
    // tells the versions apart.
    const QDateTime same = QFileInfo(path).lastModified();
    file("doc.pdf", "%PDF-1.4 a longer stand-in than before\n");
    setModified(path, same);
    EXPECT_TRUE(cache.thumbnail(path, ThumbnailCache::Size::large).isNull()) << "the size differs";

    // Gone: nothing.
    QFile::remove(path);
    EXPECT_TRUE(cache.thumbnail(path, ThumbnailCache::Size::large).isNull());
    // Without the file there is no time or size to record, so storing is refused.
    EXPECT_FALSE(cache.store(path, ThumbnailCache::Size::large, picture({10, 10}, Qt::red)));
}

TEST_F(ThumbnailCacheTest, FailuresAreNotedPerFileVersion)
{
    const ThumbnailCache cache(root());
    const QString path = file("broken.pdf");
    EXPECT_FALSE(cache.hasFailed(path));
    ASSERT_TRUE(cache.noteFailure(path));
    EXPECT_TRUE(cache.hasFailed(path));
    // A failure note is kept apart from the pictures and is not answered as one.
    EXPECT_TRUE(cache.thumbnail(path, ThumbnailCache::Size::large).isNull());
    // Moves the time by a full minute, well beyond the one-second grain of the record.
    setModified(path, QDateTime::currentDateTimeUtc().addSecs(60));
    EXPECT_FALSE(cache.hasFailed(path)) << "a changed file is tried again";
}

TEST_F(ThumbnailCacheTest, DamagedOrForeignCacheFilesAndUnwritableFoldersMeanNoThumbnail)
{
    const ThumbnailCache cache(root());
    const QString path = file("doc.pdf");
    const QString png = cache.thumbnailPath(path, ThumbnailCache::Size::large);
    // Nothing has been stored yet, so the size folder has to be made before the cases can save
    // into it.
    QDir().mkpath(QFileInfo(png).absolutePath());
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const std::vector<Case> cases = {
        {"not a PNG", [&] { file(QDir(dir.path()).relativeFilePath(png), "garbage"); }},
        {"a PNG without the keys",
         [&] {
             ASSERT_TRUE(picture({10, 10}, Qt::green).save(png, "png"));
         }},
        {"a PNG of another file",
         [&] {
             QImage other = picture({10, 10}, Qt::green);
             other.setText("Thumb::URI", "file:///somewhere/else.pdf");
             // The time is the right one, which leaves the URI as the key that contradicts the
             // request.
             other.setText("Thumb::MTime", QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
             ASSERT_TRUE(other.save(png, "png"));
         }},
        {"a huge PNG",
         [&] {
             // 3000 pixels is far beyond the 256 of this size class.
             ASSERT_TRUE(picture({3000, 10}, Qt::green).save(png, "png"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same path, the one the cache looks up for the document.
        c.write();
        EXPECT_TRUE(cache.thumbnail(path, ThumbnailCache::Size::large).isNull());
    }

    // A root that is a file: storing fails quietly.
    const QString blocked = file("blocked");
    // The root's parent is a regular file, so creating the folder fails even for root, whom
    // permissions would not stop.
    const ThumbnailCache unusable(blocked + "/thumbnails");
    EXPECT_FALSE(unusable.store(path, ThumbnailCache::Size::large, picture({10, 10}, Qt::red)));
    EXPECT_FALSE(unusable.noteFailure(path));
    EXPECT_TRUE(unusable.thumbnail(path, ThumbnailCache::Size::large).isNull());
}

} // namespace
