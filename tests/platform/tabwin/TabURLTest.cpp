#include "tabwin/TabURL.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TabURL, NamesOfOneFileMatch)
{
    QTemporaryDir dir(zvtest::xattrCapableTempRoot() + "/urls-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("doc.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("sub");
    ASSERT_TRUE(QFile::link(path, dir.filePath("link.pdf")));
    const QString tab = QUrl::fromLocalFile(path).toString();

    struct Case {
        QUrl wanted;
        bool matches;
    };
    const QList<Case> cases = {
        {QUrl::fromLocalFile(path), true},
        {QUrl::fromLocalFile(dir.filePath("sub/../doc.pdf")), true},
        {QUrl::fromLocalFile(dir.filePath("link.pdf")), true},
        {QUrl(QUrl::fromLocalFile(path).toString() + "#12"), true},
        {QUrl::fromLocalFile(dir.filePath("other.pdf")), false},
        {QUrl::fromLocalFile(dir.filePath("DOC.pdf")), false},
        {QUrl(), false},
        {QUrl("https://example.org" + path), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tabURLMatches(tab, c.wanted), c.matches) << c.wanted.toString().toStdString();
}

TEST(TabURL, MissingFilesAndRemoteAddressesCompareByName)
{
    EXPECT_TRUE(tabURLMatches("file:///nowhere/a/../b.pdf", QUrl("file:///nowhere/b.pdf")));
    EXPECT_FALSE(tabURLMatches("file:///nowhere/b.pdf", QUrl("file:///nowhere/c.pdf")));
    EXPECT_TRUE(tabURLMatches("https://example.org/x.pdf", QUrl("https://example.org/x.pdf#page=2")));
    EXPECT_FALSE(tabURLMatches("https://example.org/x.pdf", QUrl("https://example.org/y.pdf")));
}

TEST(TabURL, ATabWithoutAURLMatchesNothing)
{
    EXPECT_FALSE(tabURLMatches(QString(), QUrl("file:///nowhere/b.pdf")));
    EXPECT_FALSE(tabURLMatches(QString(""), QUrl()));
    EXPECT_FALSE(tabURLMatches(QString(), QUrl()));
}

} // namespace
