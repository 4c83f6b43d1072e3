#include "support/ZVXAttr.h"

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/xattr.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

class XAttrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("doc.pdf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        url = QUrl::fromLocalFile(path);
        const ZVXAttrResult probe = ZVSetXAttr(url, "zelvado.probe", "1");
        if (probe.status == ZVXAttrStatus::NotSupported)
            GTEST_SKIP() << "the test folder's file system keeps no user. attributes";
        ASSERT_TRUE(probe.ok()) << probe.message().toStdString();
        ZVRemoveXAttr(url, "zelvado.probe");
    }

    QTemporaryDir dir{zvtest::xattrCapableTempRoot() + "/xattr-XXXXXX"};
    QString path;
    QUrl url;
};

const QString kPosition = QStringLiteral("com.Morvantide.PDFView.LastPosition");

} // namespace

TEST_F(XAttrTest, SetGetRemoveRoundTrip)
{
    ZVXAttrResult status;
    EXPECT_FALSE(ZVGetXAttr(url, kPosition, &status));
    EXPECT_EQ(status.status, ZVXAttrStatus::NoSuchAttribute);

    ASSERT_TRUE(ZVSetXAttr(url, kPosition, QByteArray("\x01\x00\xff", 3)).ok());
    EXPECT_EQ(ZVGetXAttr(url, kPosition), QByteArray("\x01\x00\xff", 3));

    // The attribute lives in the user. namespace, where other tools see it.
    char buffer[8];
    EXPECT_EQ(::getxattr(QFile::encodeName(path).constData(), "user.com.Morvantide.PDFView.LastPosition", buffer,
                         sizeof buffer),
              3);
    // A name given with its namespace means the same attribute.
    EXPECT_EQ(ZVGetXAttr(url, "user." + kPosition), QByteArray("\x01\x00\xff", 3));

    // Replacing with a longer and then a shorter value.
    const QByteArray big(3000, 'x'); // ext4 keeps values up to about one block
    ASSERT_TRUE(ZVSetXAttr(url, kPosition, big).ok());
    EXPECT_EQ(ZVGetXAttr(url, kPosition), big);
    ASSERT_TRUE(ZVSetXAttr(url, kPosition, "ab").ok());
    EXPECT_EQ(ZVGetXAttr(url, kPosition), QByteArray("ab"));

    // Beyond what the file system has room for: a clear status, and the old value stays.
    const ZVXAttrResult huge = ZVSetXAttr(url, kPosition, QByteArray(60000, 'y'));
    EXPECT_TRUE(huge.ok() || huge.status == ZVXAttrStatus::ValueTooLarge) << huge.message().toStdString();
    if (!huge.ok()) {
        EXPECT_EQ(ZVGetXAttr(url, kPosition), QByteArray("ab"));
    }

    EXPECT_TRUE(ZVRemoveXAttr(url, kPosition, &status));
    EXPECT_TRUE(status.ok());
    EXPECT_FALSE(ZVGetXAttr(url, kPosition));
    // Removing what is not there is no failure.
    EXPECT_TRUE(ZVRemoveXAttr(url, kPosition, &status));
    EXPECT_EQ(status.status, ZVXAttrStatus::NoSuchAttribute);
}

TEST_F(XAttrTest, EmptyValueReadsAsNone)
{
    ASSERT_TRUE(ZVSetXAttr(url, "zelvado.empty", QByteArray()).ok());
    ZVXAttrResult status{ZVXAttrStatus::Failed, 0};
    EXPECT_FALSE(ZVGetXAttr(url, "zelvado.empty", &status));
    EXPECT_TRUE(status.ok()); // there, but empty
}

TEST_F(XAttrTest, FollowsSymbolicLinks)
{
    const QString link = dir.filePath("link.pdf");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(ZVSetXAttr(QUrl::fromLocalFile(link), "zelvado.linked", "v").ok());
    EXPECT_EQ(ZVGetXAttr(url, "zelvado.linked"), QByteArray("v"));
}

TEST_F(XAttrTest, FailuresAreToldApart)
{
    const QUrl missing = QUrl::fromLocalFile(dir.filePath("missing.pdf"));
    const struct {
        const char* what;
        QUrl url;
        QString name;
        QByteArray value;
        ZVXAttrStatus expected;
    } cases[] = {
        {"missing file", missing, "a", "v", ZVXAttrStatus::NoSuchFile},
        {"web URL", QUrl("https://example.com/a.pdf"), "a", "v", ZVXAttrStatus::NotAFileURL},
        {"empty URL", QUrl(), "a", "v", ZVXAttrStatus::NotAFileURL},
        {"empty name", url, "", "v", ZVXAttrStatus::InvalidName},
        {"name over the kernel limit", url, QString(251, u'n'), "v", ZVXAttrStatus::InvalidName},
        {"value over 64 KiB", url, "big", QByteArray(65537, 'x'), ZVXAttrStatus::ValueTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ZVXAttrResult set = ZVSetXAttr(c.url, c.name, c.value);
        EXPECT_EQ(set.status, c.expected);
        EXPECT_FALSE(set.message().isEmpty());
        if (c.expected == ZVXAttrStatus::ValueTooLarge)
            continue; // reading and removing a name that is fine are not failures
        ZVXAttrResult status;
        EXPECT_FALSE(ZVGetXAttr(c.url, c.name, &status));
        EXPECT_EQ(status.status, c.expected);
        EXPECT_FALSE(ZVRemoveXAttr(c.url, c.name, &status));
        EXPECT_EQ(status.status, c.expected);
    }
    // 250 bytes plus "user." is exactly the kernel's limit and is allowed by our check.
    EXPECT_NE(ZVSetXAttr(url, QString(250, u'n'), "v").status, ZVXAttrStatus::InvalidName);
}

TEST_F(XAttrTest, ReadOnlyFileCannotBeChangedByOthers)
{
    ASSERT_TRUE(ZVSetXAttr(url, "zelvado.keep", "v").ok());
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // Root may change any file: run as root, the tests try it as an ordinary user, who must be
    // able to reach the file for the refusal to be the file's own.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                      | QFileDevice::ExeOther));
    {
        zvtest::AsOrdinaryUser other;
        EXPECT_EQ(ZVSetXAttr(url, "zelvado.keep", "w").status, ZVXAttrStatus::PermissionDenied);
        ZVXAttrResult status;
        EXPECT_FALSE(ZVRemoveXAttr(url, "zelvado.keep", &status));
        EXPECT_EQ(status.status, ZVXAttrStatus::PermissionDenied);
    }
    EXPECT_EQ(ZVGetXAttr(url, "zelvado.keep"), QByteArray("v"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(XAttr, FileSystemWithoutUserAttributesIsReported)
{
    // /proc keeps no user attributes; the status must say so rather than "missing attribute".
    const QUrl url = QUrl::fromLocalFile("/proc/self/status");
    const ZVXAttrResult set = ZVSetXAttr(url, "zelvado.test", "v");
    if (set.status == ZVXAttrStatus::PermissionDenied)
        GTEST_SKIP() << "the kernel refuses with EPERM here";
    EXPECT_EQ(set.status, ZVXAttrStatus::NotSupported) << set.message().toStdString();
    EXPECT_FALSE(set.ok());
}
