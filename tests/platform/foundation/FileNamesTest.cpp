#include "foundation/FileNames.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace FileNames;

namespace {

// Every byte value, alone and between text, comes back as it went in.
TEST(FileNames, EveryByteValueComesBackUnchanged)
{
    for (int value = 1; value < 256; ++value) {
        const QByteArray alone(1, char(value));
        EXPECT_EQ(bytesFromFileName(fileNameFromBytes(alone)), alone) << value;
        const QByteArray between = QByteArray("a") + char(value) + "é" + char(value) + char(value) + "z";
        EXPECT_EQ(bytesFromFileName(fileNameFromBytes(between)), between) << value;
    }
    QByteArray all;
    for (int value = 0; value < 256; ++value)
        all += char(value);
    EXPECT_EQ(bytesFromFileName(fileNameFromBytes(all)), all);
}

struct NameCase {
    const char* what;
    QByteArray bytes;
    bool raw;
    QString shown;
};

// Valid UTF-8 reads as Qt reads it; what is not UTF-8 (a stray byte, a cut sequence, an overlong
// form, an encoded surrogate) is kept byte for byte and shown as U+FFFD.
TEST(FileNames, NamesReadAsTextWhereTheyAreUtf8AndAsBytesWhereNot)
{
    const QString r(QChar::ReplacementCharacter);
    const std::vector<NameCase> cases = {
        {"plain", "plain.pdf", false, QStringLiteral("plain.pdf")},
        {"non-ASCII", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80.pdf", false,
         QString::fromUtf8("caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80.pdf")},
        {"newline", "we\nird.pdf", false, QStringLiteral("we\nird.pdf")},
        // Characters past U+FFFF whose second UTF-16 half is one a raw byte is kept as.
        {"past U+FFFF", "\xf0\x9f\x92\x80 \xf0\x90\x82\x80 \xf4\x8f\xb3\xbf.pdf", false,
         QString::fromUtf8("\xf0\x9f\x92\x80 \xf0\x90\x82\x80 \xf4\x8f\xb3\xbf.pdf")},
        {"a raw byte after one", "\xf0\x9f\x92\x80\xff", true, QString::fromUtf8("\xf0\x9f\x92\x80") + r},
        {"stray bytes", "we\nird \xff\xfe name.pdf", true,
         QStringLiteral("we\nird ") + r + r + QStringLiteral(" name.pdf")},
        {"Latin-1", "caf\xe9.pdf", true, QStringLiteral("caf") + r + QStringLiteral(".pdf")},
        {"cut sequence", "a\xe6\x97", true, QStringLiteral("a") + r + r},
        {"overlong slash", "\xc0\xaf", true, r + r},
        {"encoded surrogate", "\xed\xb3\xbf", true, r + r + r},
        {"past U+10FFFF", "\xf4\x90\x80\x80", true, r + r + r + r},
    };
    for (const NameCase& c : cases) {
        const QString name = fileNameFromBytes(c.bytes);
        EXPECT_EQ(holdsRawBytes(name), c.raw) << c.what;
        EXPECT_EQ(displayedFileName(name), c.shown) << c.what;
        EXPECT_EQ(bytesFromFileName(name), c.bytes) << c.what;
        if (!c.raw) {
            EXPECT_EQ(name, QString::fromUtf8(c.bytes)) << c.what;
        }
    }
}

// A file URL carries the path's bytes, survives being written as text and read back (as the
// recent list, the window list and the hand-over keep it), and is the URL Qt makes for a
// UTF-8 path.
TEST(FileNames, FileURLsKeepThePathsBytes)
{
    const std::vector<QByteArray> paths = {"/tmp/plain.pdf", "/tmp/caf\xc3\xa9 x%25.pdf", "/tmp/we\nird.pdf",
                                           "/tmp/x/we\nird \xff\xfe name.pdf", "/tmp/\xe9t\xe9/a#b?c.pdf"};
    for (const QByteArray& bytes : paths) {
        const QString path = fileNameFromBytes(bytes);
        const QUrl url = fileURLFromPath(path);
        ASSERT_TRUE(url.isValid()) << bytes.constData();
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(bytesFromFileName(pathFromFileURL(url)), bytes);
        EXPECT_EQ(QUrl(url.toString()), url);
        EXPECT_EQ(QUrl::fromEncoded(url.toEncoded()), url);
        EXPECT_EQ(bytesFromFileName(pathFromFileURL(QUrl(url.toString()))), bytes);
        if (!holdsRawBytes(path)) {
            EXPECT_EQ(url, QUrl::fromLocalFile(path));
            EXPECT_EQ(pathFromFileURL(url), url.toLocalFile());
        }
    }
    EXPECT_EQ(bytesFromFileName(pathFromFileURL(QUrl::fromEncoded("file://localhost/tmp/%FF"))), "/tmp/\xff");
    EXPECT_TRUE(pathFromFileURL(QUrl(QStringLiteral("https://example.com/a.pdf"))).isEmpty());
    EXPECT_TRUE(fileURLFromPath(QString()).isEmpty());
    const QUrl relative = fileURLFromPath(fileNameFromBytes("dir/caf\xe9.pdf"));
    EXPECT_TRUE(relative.host().isEmpty());
    EXPECT_EQ(bytesFromFileName(pathFromFileURL(relative)), "dir/caf\xe9.pdf");
}

TEST(FileNames, TheCurrentDirectoryKeepsItsBytes)
{
    const QByteArray folder = QDir::tempPath().toUtf8() + "/file-names-\xff-" + QByteArray::number(::getpid());
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString before = currentDirectory();
    ASSERT_EQ(::chdir(folder.constData()), 0);
    const QString inside = currentDirectory();
    ASSERT_EQ(::chdir(bytesFromFileName(before).constData()), 0);
    ::rmdir(folder.constData());
    EXPECT_EQ(bytesFromFileName(inside), folder);
}

// What Qt's own file dialog answers for a name it could not read (U+FFFD for each such byte)
// leads back to the file, in a folder whose name it could not read either; where two names
// show alike, nothing is guessed.
TEST(FileNames, APathQtReadLeadsBackToTheFileWhereOnlyOneShowsSo)
{
    const QByteArray root = QDir::tempPath().toUtf8() + "/file-names-shown-" + QByteArray::number(::getpid());
    const QByteArray folder = root + "/dir \xe9";
    ASSERT_EQ(::mkdir(root.constData(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QList<QByteArray> files = {folder + "/we\nird \xff\xfe name.pdf", folder + "/twin \xff.pdf",
                                     folder + "/twin \xfe.pdf", folder + "/plain.pdf"};
    for (const QByteArray& file : files)
        ::close(::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));

    const auto shownByQt = [](const QByteArray& bytes) { return QFile::decodeName(bytes); };
    EXPECT_EQ(bytesFromFileName(pathForShownPath(shownByQt(files[0]))), files[0]);
    EXPECT_EQ(bytesFromFileName(pathForShownPath(shownByQt(files[1]))), folder + "/twin \xef\xbf\xbd.pdf")
        << "two names show alike: the folder is found, the name stays as shown";
    EXPECT_EQ(bytesFromFileName(pathForShownPath(fileNameFromBytes(files[3]))), files[3]);
    EXPECT_EQ(bytesFromFileName(pathForShownPath(shownByQt(files[3]))), files[3]);
    EXPECT_EQ(bytesFromFileName(pathForShownPath(shownByQt(folder + "/new \xff.pdf"))),
              folder + "/new \xef\xbf\xbd.pdf")
        << "a new name in a folder Qt could not read";
    EXPECT_EQ(pathForShownPath(QStringLiteral("/tmp/plain-missing.pdf")), QStringLiteral("/tmp/plain-missing.pdf"));

    for (const QByteArray& file : files)
        ::unlink(file.constData());
    ::rmdir(folder.constData());
    ::rmdir(root.constData());
}

} // namespace
