#include "tabwin/DroppedFiles.h"

#include "foundation/FileNames.h"

#include <QMimeData>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A drag names its files in a URI list whose bytes are percent-encoded; a name that is not
// UTF-8 comes out of it as the same file, and a folder or a missing file as none.
TEST(DroppedFiles, NamesThatAreNotUtf8ComeThroughAsTheSameFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = FileNames::bytesFromFileName(dir.path());
    const QList<QByteArray> files = {folder + "/we\nird \xff\xfe name.pdf", folder + "/caf\xe9.pdf",
                                     folder + "/plain.pdf"};
    for (const QByteArray& file : files) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir((folder + "/folder \xff").constData(), 0700), 0);

    QByteArray list;
    for (const QByteArray& file : files)
        list += "file://" + file.toPercentEncoding("/") + "\r\n";
    list += "file://" + (folder + "/folder \xff").toPercentEncoding("/") + "\r\n";
    list += "file://" + (folder + "/missing \xff.pdf").toPercentEncoding("/") + "\r\n";
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), list);

    const QList<QUrl> dropped = droppedFileURLs(&data);
    ASSERT_EQ(dropped.size(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileNames::bytesFromFileName(FileNames::pathFromFileURL(dropped[i])), files[i]);
}

} // namespace
