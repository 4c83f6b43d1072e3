// Data copied for other programs waits in a private file, not in memory: it is read back whole
// when asked for, by this program or another, and the file goes once something else is copied.
#include "desktop/FileBackedMimeData.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kType = QStringLiteral("application/pdf");

// Bytes no two runs share, large enough that the X server hands them over in parts.
QByteArray someBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

TEST(FileBackedMimeDataTest, TheBytesAreServedFromAPrivateFileThatGoesWithTheData)
{
    const QByteArray bytes = someBytes(1 << 20);
    auto* data = new FileBackedMimeData(kType, FileBackedMimeData::spool(bytes));
    data->setData(QStringLiteral("application/x-marker"), QByteArrayLiteral("marker"));
    const QString path = data->filePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), bytes.size());
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_TRUE(data->hasFormat(kType));
    EXPECT_TRUE(data->formats().contains(QStringLiteral("application/x-marker")));
    // Asked twice: each request reads the file from its start.
    EXPECT_EQ(data->data(kType), bytes);
    EXPECT_EQ(data->data(kType), bytes);
    EXPECT_EQ(data->data(QStringLiteral("application/x-marker")), "marker");
    EXPECT_FALSE(data->hasFormat(QStringLiteral("text/plain")));
    delete data;
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(FileBackedMimeDataTest, RealWindowAnotherProgramGetsTheBytesAndTheFileGoesWhenSomethingElseIsCopied)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    ASSERT_FALSE(xclip.isEmpty()) << "xclip is needed (scripts/bootstrap)";
    const QByteArray bytes = someBytes(3 << 20);
    QPointer<FileBackedMimeData> data = new FileBackedMimeData(kType, FileBackedMimeData::spool(bytes));
    const QString path = data->filePath();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);

    // The other program is answered by this one's event loop.
    QProcess other;
    other.start(xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), kType,
                        QStringLiteral("-o")});
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += other.readAllStandardOutput();
            return other.state() == QProcess::NotRunning;
        },
        30000));
    received += other.readAllStandardOutput();
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
    EXPECT_TRUE(QFileInfo::exists(path));

    clipboard->setText(QStringLiteral("something else"));
    EXPECT_TRUE(data.isNull());
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
